#pragma once
// The files an audit reads: every regular file under the given files and folders
// (recursively, links to files followed, links to folders not), in a stable order, and
// every folder under them that cannot be listed (read as a file, it is named unreadable).

#include <filesystem>
#include <string>
#include <vector>

namespace tolvan::audit {

struct FoundFile {
    std::filesystem::path path;
    std::string relativePath;  // to the file or folder given on the command line
};

// Throws std::runtime_error naming a path that does not exist or is neither a file nor a folder.
std::vector<FoundFile> discoverFiles(const std::vector<std::filesystem::path>& roots);

}  // namespace tolvan::audit
