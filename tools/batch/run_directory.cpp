#include "run_directory.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include <stdlib.h>

namespace batch {

RunDirectory::RunDirectory(bool keep) : keep_(keep) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolvan-batch-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary working directory: " + std::string(std::strerror(errno)));
    }
    path_ = pattern;
}

RunDirectory::~RunDirectory() {
    if (keep_) {
        std::cerr << "tolvan-batch: kept " << path_.string() << "\n";
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string GlandularFileName(int glandIndex) { return "Glandular_" + std::to_string(10 * glandIndex) + ".dat"; }

void RunDirectory::StageEngineData(const std::filesystem::path& dataDirectory, int glandIndex) const {
    StageFiles(dataDirectory, {"MUs3.dat", "Breast_Muen.dat", GlandularFileName(glandIndex)});
}

void RunDirectory::StageFiles(const std::filesystem::path& dataDirectory, const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
        std::error_code error;
        std::filesystem::copy_file(dataDirectory / name, path_ / name, error);
        if (error) {
            throw std::runtime_error("the supplied data file " + (dataDirectory / name).string() +
                                     " cannot be copied (" + error.message() + "); see --data-dir");
        }
    }
}

}  // namespace batch
