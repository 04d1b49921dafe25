#include "tolvan/dose/run_directory.hpp"

#include "tolvan/exchange/quoted_bytes.hpp"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

namespace tolvan::dose {

std::filesystem::path temporaryFolder()
{
    const char* variable = std::getenv("TMPDIR");
    return variable != nullptr && *variable != '\0' ? std::filesystem::path(variable) : std::filesystem::path("/tmp");
}

std::string temporaryFolderText()
{
    const char* variable = std::getenv("TMPDIR");
    const std::string folder = tolvan::exchange::escapedForMessage(temporaryFolder().string());
    if (variable != nullptr && *variable != '\0')
        return "the temporary folder " + folder + " (TMPDIR)";
    return "the temporary folder " + folder + " (set TMPDIR to choose another)";
}

void checkTemporaryFolder()
{
    const std::filesystem::path folder = temporaryFolder();
    struct stat standing { };
    if (::stat(folder.c_str(), &standing) != 0)
        throw std::runtime_error(temporaryFolderText() + " cannot be used: " + std::strerror(errno));
    if (!S_ISDIR(standing.st_mode))
        throw std::runtime_error(temporaryFolderText() + " cannot be used: not a folder");
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw std::runtime_error(temporaryFolderText() + " takes no working directory: " + std::strerror(errno));
}

RunDirectory::RunDirectory(bool keep) : keep_(keep)
{
    checkTemporaryFolder();
    std::string pattern = (temporaryFolder() / "tolvan-batch-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error(temporaryFolderText() +
                                 " takes no working directory: " + std::string(std::strerror(errno)));
    }
    path_ = pattern;
}

RunDirectory::~RunDirectory()
{
    if (keep_) {
        std::cerr << "tolvan-batch: kept " << tolvan::exchange::withoutControlBytes(path_.string()) << "\n";
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string glandularFileName(int glandIndex)
{
    return "Glandular_" + std::to_string(10 * glandIndex) + ".dat";
}

void RunDirectory::stageEngineData(const std::filesystem::path& dataDirectory, int glandIndex) const
{
    stageFiles(dataDirectory, {"MUs3.dat", "Breast_Muen.dat", glandularFileName(glandIndex)});
}

void RunDirectory::stageFiles(const std::filesystem::path& dataDirectory, const std::vector<std::string>& names) const
{
    for (const std::string& name : names) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(dataDirectory / name, error) ||
            ::access((dataDirectory / name).c_str(), R_OK) != 0) {
            throw std::runtime_error("the supplied data file " + (dataDirectory / name).string() +
                                     " cannot be read; see --data-dir");
        }
        std::filesystem::copy_file(dataDirectory / name, path_ / name, error);
        if (error) {
            // The source is readable, so the temporary folder is what failed (full, or closed).
            throw std::runtime_error(temporaryFolderText() + " takes no copy of " + name + ": " + error.message());
        }
    }
}

void RunDirectory::writeFile(const std::string& name, std::string_view content) const
{
    const std::string path = (path_ / name).string();
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    const auto fail = [&](int reason) {
        return std::runtime_error(name + ": cannot be written (" + std::strerror(reason) + ")");
    };
    if (file < 0)
        throw fail(errno);
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t count = ::write(file, content.data() + written, content.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            const int reason = count < 0 ? errno : ENOSPC;
            ::close(file);
            throw fail(reason);
        }
        written += static_cast<std::size_t>(count);
    }
    if (::close(file) != 0)
        throw fail(errno);
}

}  // namespace tolvan::dose
