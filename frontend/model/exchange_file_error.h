#pragma once
// The one error type of the front-end model's file readers and writers: its
// message names the file and what is wrong with it, ready to show to the user.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace frontend {

class ExchangeFileError : public std::runtime_error {
public:
    // The message reads "<file name>: <what>", the file name without its folder.
    ExchangeFileError(const std::filesystem::path& file, const std::string& what);
    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
};

}  // namespace frontend
