#include "tolvan/format/whole_file.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include <unistd.h>

namespace tolvan::format {

namespace {

std::string FileName(const std::filesystem::path& file) { return file.filename().string(); }

// Same folder as the target, so the rename never crosses file systems; the process id
// keeps two writers of one folder apart.
std::filesystem::path TemporaryFileFor(const std::filesystem::path& file) {
  std::filesystem::path temporary = file;
  temporary += ".tmp" + std::to_string(::getpid());
  return temporary;
}

}  // namespace

std::string ReadWholeFile(const std::filesystem::path& file) {
  std::error_code ignored;
  if (std::filesystem::is_directory(file, ignored)) throw FileError(FileName(file) + ": is a folder, not a file");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw FileError(FileName(file) + ": cannot be opened for reading");
  try {
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw FileError(FileName(file) + ": cannot be read");
    return content;
  } catch (const std::ios_base::failure&) {
    // The file buffer reports a failed read (an I/O error) by throwing.
    throw FileError(FileName(file) + ": cannot be read");
  }
}

void CheckWholeFileWritable(const std::filesystem::path& file) {
  std::error_code ignored;
  if (std::filesystem::is_directory(file, ignored)) throw FileError(FileName(file) + ": is a folder, not a file");
  const std::filesystem::path temporary = TemporaryFileFor(file);
  if (!std::ofstream(temporary, std::ios::binary | std::ios::trunc)) throw FileError(FileName(file) + ": cannot be created");
  std::filesystem::remove(temporary, ignored);
}

void WriteWholeFile(const std::filesystem::path& file, std::string_view content) {
  const std::filesystem::path temporary = TemporaryFileFor(file);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) throw FileError(FileName(file) + ": cannot be created");
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      throw FileError(FileName(file) + ": cannot be written");
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, file, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw FileError(FileName(file) + ": cannot be replaced (" + ec.message() + ")");
  }
}

}  // namespace tolvan::format
