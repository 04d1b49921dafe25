#include "tolvan/audit/file_discovery.hpp"

#include <algorithm>
#include <stdexcept>

namespace tolvan::audit {

namespace {

namespace fs = std::filesystem;

// Every regular file under `folder`, and every folder under it that cannot be listed: that
// one is read as a file, so that the reader names it ("cannot be read (Permission denied)")
// instead of leaving its exams out unseen.
void collect(const fs::path& folder, const fs::path& root, std::vector<FoundFile>& here)
{
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) {
        here.push_back({folder, fs::relative(folder, root).string()});
        return;
    }
    for (const fs::directory_entry& entry : entries) {
        std::error_code kind;
        if (entry.is_directory(kind) && !entry.is_symlink(kind))
            collect(entry.path(), root, here);
        else if (entry.is_regular_file(kind))
            here.push_back({entry.path(), fs::relative(entry.path(), root).string()});
    }
}

}  // namespace

std::vector<FoundFile> discoverFiles(const std::vector<std::filesystem::path>& roots)
{
    std::vector<FoundFile> found;
    for (const fs::path& root : roots) {
        std::error_code error;
        const fs::file_status status = fs::status(root, error);
        if (error || !fs::exists(status))
            throw std::runtime_error(root.string() + ": no such file or folder");
        if (fs::is_regular_file(status)) {
            found.push_back({root, root.filename().string()});
            continue;
        }
        if (!fs::is_directory(status))
            throw std::runtime_error(root.string() +
                                     ": neither a file nor a folder (a FIFO or a device is not audited)");
        std::vector<FoundFile> here;
        collect(root, root, here);
        std::sort(here.begin(), here.end(), [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });
        found.insert(found.end(), here.begin(), here.end());
    }
    return found;
}

}  // namespace tolvan::audit
