#include "tolvan/exchange/generator_state_lock.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvan::exchange {

namespace {

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

std::filesystem::path LockFileFor(const std::filesystem::path& stateFile) {
  std::filesystem::path lock = stateFile;
  lock += ".lock";
  return lock;
}

GeneratorStateLock::GeneratorStateLock(const std::filesystem::path& stateFile) : lockFile_(LockFileFor(stateFile)) {
  const std::string name = lockFile_.filename().string();
  // O_NONBLOCK: a FIFO planted at the name must not hang the open; O_NOFOLLOW: a
  // link is refused instead of followed.
  const int flags = O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  descriptor_ = ::open(lockFile_.c_str(), O_RDWR | flags, 0666);
  if (descriptor_ < 0 && errno == EACCES) descriptor_ = ::open(lockFile_.c_str(), O_RDONLY | flags, 0666);
  if (descriptor_ < 0) {
    const int error = errno;
    if (error == ELOOP) throw FileError(name + ": a link stands at the name of the generator state's lock; remove it");
    if (error == EISDIR) {
      throw FileError(name + ": a folder stands at the name of the generator state's lock; remove it");
    }
    throw FileError(name + ": the generator state's lock cannot be opened (" + Reason(error) + ")");
  }
  struct stat opened {};
  if (::fstat(descriptor_, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(descriptor_);
    descriptor_ = -1;
    throw FileError(name + ": something other than a file stands at the name of the generator state's lock; remove it");
  }
}

GeneratorStateLock::~GeneratorStateLock() {
  if (descriptor_ >= 0) ::close(descriptor_);  // closing releases the lock
}

bool GeneratorStateLock::TryTake() {
  while (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return false;
    if (errno != EINTR) {
      throw FileError(lockFile_.filename().string() + ": the generator state's lock cannot be taken (" +
                      Reason(errno) + ")");
    }
  }
  return true;
}

void GeneratorStateLock::Take() {
  while (::flock(descriptor_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      throw FileError(lockFile_.filename().string() + ": the generator state's lock cannot be taken (" +
                      Reason(errno) + ")");
    }
  }
}

void GeneratorStateLock::Release() { ::flock(descriptor_, LOCK_UN); }

}  // namespace tolvan::exchange
