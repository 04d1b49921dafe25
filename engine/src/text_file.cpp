#include "tolvan/engine/text_file.hpp"

#include "tolvan/engine/errors.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

namespace tolvan::engine {

std::string reportName(const std::filesystem::path& path)
{
    return path.filename().string();
}

std::vector<std::string> readTextLines(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        throw InputError(reportName(path), 0, "the file does not exist");
    if (std::filesystem::is_directory(path, ec))
        throw InputError(reportName(path), 0, "cannot be read: it is a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw InputError(reportName(path), 0, "cannot be opened for reading");
    std::ostringstream whole;
    whole << in.rdbuf();
    if (in.bad())
        throw InputError(reportName(path), 0, "cannot be read");
    const std::string text = whole.str();

    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool terminated = end != std::string::npos;
        if (!terminated)
            end = text.size();
        std::size_t stop = end;
        if (stop > start && text[stop - 1] == '\r')
            --stop;
        lines.emplace_back(text, start, stop - start);
        start = terminated ? end + 1 : end;
    }
    return lines;
}

}  // namespace tolvan::engine
