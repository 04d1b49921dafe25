#include "tolvan/format/whole_file.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

namespace tolvan::format {

namespace {

std::string FileName(const std::filesystem::path& file)
{
    return file.filename().string();
}

}  // namespace

std::string ReadWholeFile(const std::filesystem::path& file)
{
    std::error_code ignored;
    if (std::filesystem::is_directory(file, ignored))
        throw FileError(FileName(file) + ": is a folder, not a file");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw FileError(FileName(file) + ": cannot be opened for reading");
    try {
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad())
            throw FileError(FileName(file) + ": cannot be read");
        return content;
    } catch (const std::ios_base::failure&) {
        // The file buffer reports a failed read (an I/O error) by throwing.
        throw FileError(FileName(file) + ": cannot be read");
    }
}

}  // namespace tolvan::format
