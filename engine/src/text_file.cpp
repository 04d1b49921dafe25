#include "tolvan/engine/text_file.hpp"

#include "tolvan/engine/errors.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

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

void writeFileAtomically(const std::filesystem::path& path, const std::string& content)
{
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::string temporaryName(1, '.');
    temporaryName.append(reportName(path));
    temporaryName.append(".tmp");
    temporaryName.append(std::to_string(::getpid()));
    const std::filesystem::path temporary = folder / temporaryName;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            throw OutputError(reportName(path) + ": cannot be written (the folder refuses a new file)");
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            throw OutputError(reportName(path) + ": cannot be written (disk full or write refused)");
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::remove(temporary.c_str());
        throw OutputError(reportName(path) + ": cannot be replaced (" + ec.message() + ")");
    }
}

}  // namespace tolvan::engine
