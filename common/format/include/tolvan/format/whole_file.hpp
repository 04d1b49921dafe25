#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tolvan::format {

// A file that cannot be read or written; what() names the file.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the whole file as bytes; throws FileError naming the file when it is
// missing or unreadable.
std::string ReadWholeFile(const std::filesystem::path& file);

// Writes `content` to a temporary file in the target's folder and renames it
// over the target, so a reader never sees half a file and a failed write
// leaves the old file intact. Throws FileError naming the file on failure
// (the temporary file is removed).
void WriteWholeFile(const std::filesystem::path& file, std::string_view content);

// Throws the FileError that WriteWholeFile would throw for a folder in the file's place
// or a temporary file that cannot be created, without touching the file: for a program
// that writes it only at the end of a long computation.
void CheckWholeFileWritable(const std::filesystem::path& file);

}  // namespace tolvan::format
