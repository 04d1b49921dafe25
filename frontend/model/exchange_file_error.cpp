/*
 * Puts only the bare file name in the message and keeps the whole path for File().
 */
#include "frontend/model/exchange_file_error.h"

namespace frontend {

ExchangeFileError::ExchangeFileError(const std::filesystem::path& file, const std::string& what)
    : std::runtime_error(file.filename().string() + ": " + what), file_(file) {}

}  // namespace frontend
