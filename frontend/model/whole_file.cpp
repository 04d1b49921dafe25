/*
 * Reads and writes exchange files whole. WriteWholeFile fills a temporary file beside the target,
 * closes it and only then renames it, so that a failure on the way leaves the target alone and
 * ends in an ExchangeFileError. ReadWholeFile takes the bytes unchanged, line ends included.
 */
#include "frontend/model/whole_file.h"

#include "frontend/model/exchange_file_error.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

namespace frontend {
namespace {

std::string SystemReason() { return std::strerror(errno); }

// Writes all of `bytes` to `fd`, going on after short writes and interrupts.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

void WriteWholeFile(const std::filesystem::path& file, std::string_view bytes) {
    // A bare name such as HIST.dat has no parent, so the current folder is used. The temporary
    // file must share the target's folder because rename cannot cross file systems.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    std::string name = ".";
    name += file.filename().string();
    name += ".XXXXXX";
    std::string temporary = (folder / name).string();
    // mkstemp replaces the six X in place, so `temporary` holds the real name from here on.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) throw ExchangeFileError(file, "cannot be written (" + SystemReason() + ")");

    const bool written = WriteAll(fd, bytes);
    // Taken at once, since the calls below may change errno.
    const std::string writeReason = written ? "" : SystemReason();
    // mkstemp creates the file for its owner only; an exchange file is an ordinary file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    // Some write errors come up only at close, so its result counts as well.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temporary.c_str());
        throw ExchangeFileError(file, "cannot be written (" + (written ? SystemReason() : writeReason) + ")");
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        // Kept before unlink, which may overwrite errno.
        const std::string reason = SystemReason();
        ::unlink(temporary.c_str());
        throw ExchangeFileError(file, "cannot be replaced (" + reason + ")");
    }
}

std::string ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ExchangeFileError(file, "cannot be opened (" + SystemReason() + ")");
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) throw ExchangeFileError(file, "cannot be read");
    return content.str();
}

}  // namespace frontend
