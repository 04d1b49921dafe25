#pragma once
// The evaluation's reading of an exchange file: its first numbers in free format
// (separated by blanks, tabs, commas or line ends, whatever the line structure).

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace frontend {

// The first `count` numbers of `text`, which came from `file`; what follows them is not
// looked at. Throws tolvan::format::FileError naming `file` when the text ends early or an item
// is not a number.
std::vector<double> ParseFreeFormatNumbers(std::string text, std::size_t count, const std::filesystem::path& file);

// The first `count` numbers of `file`, which is opened, read whole and closed.
std::vector<double> ReadFreeFormatNumbers(const std::filesystem::path& file, std::size_t count);

}  // namespace frontend
