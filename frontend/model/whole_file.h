#pragma once
// Reading and writing a file in one piece.

#include <filesystem>
#include <string>
#include <string_view>

namespace frontend {

// Writes `bytes` to a temporary file in the folder of `file` and renames it over
// `file`, so that a reader never sees half a file and a failed write leaves the old
// file as it was. Throws ExchangeFileError when the folder cannot be written.
void WriteWholeFile(const std::filesystem::path& file, std::string_view bytes);

// The whole content of `file`. Throws ExchangeFileError when it is missing or unreadable.
std::string ReadWholeFile(const std::filesystem::path& file);

}  // namespace frontend
