// flock without blocking: EWOULDBLOCK means another program holds the file.
#include "batch/FileLocks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>

namespace inbreed::batch {

namespace {

bool NamesOpenFile(const std::string& path, int fd) {
  struct stat named {}, open {};
  return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

}  // namespace

LockResult LockOpenFile(int fd, const std::string& path, bool exclusive) {
  while (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return LockResult::InUse;
    if (errno != EINTR) return LockResult::Held;  // a file system without locks (ENOLCK, EINVAL)
  }
  return path.empty() || NamesOpenFile(path, fd) ? LockResult::Held : LockResult::Replaced;
}

void ReplacementHold::Release() {
  if (fd_ < 0) return;
  struct stat info {};
  if (made_ && ::fstat(fd_, &info) == 0 && info.st_size == 0 && NamesOpenFile(path_, fd_)) ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
  made_ = false;
}

Outcome ReplacementHold::Take(const std::string& path, const std::string& shownAs) {
  assert(fd_ < 0);
  const std::string& shown = shownAs.empty() ? path : shownAs;
  // A name that keeps changing hands counts as in use, as in the interactive program.
  for (int attempt = 0; attempt < 100; ++attempt) {
    bool made = true;
    int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
      made = false;
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 && errno == ENOENT) {  // a link to a file not made yet
        made = true;
        fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
      }
    }
    if (fd < 0) return Outcome::Failure("cannot write " + shown + ": " + std::strerror(errno));
    const LockResult locked = LockOpenFile(fd, path, true);
    if (locked == LockResult::Held) {
      path_ = path;
      fd_ = fd;
      made_ = made;
      return Outcome::Done();
    }
    ::close(fd);
    if (locked == LockResult::InUse) break;
  }
  return Outcome::Failure("cannot replace " + shown + ": it is in use by another program");
}

}  // namespace inbreed::batch
