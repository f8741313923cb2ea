// Temporary files beside the target: an unnamed one (O_TMPFILE) where the file system allows
// it, so that not even a kill can leave it behind, else a hidden named one that a signal
// handler removes. Either is given the target's name by rename, which replaces atomically,
// once every byte has been written. A file that replaces an earlier one is forced to the disk
// first (fsync), so that not even a crash of the whole system can leave the name holding less
// than the earlier file or the new one; a new name is not forced, since a crash can then lose
// only the output being written, and forcing it costs about a tenth of a large job's time.
// A named temporary carries the number of the process that made it, so that a later run for
// the same target can tell one left by a killed process and remove it.
#include "batch/OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

#include "batch/Progress.h"

namespace inbreed::batch {

namespace {

// Named temporary files that exist right now, removed by the handler of a fatal signal.
// Fixed storage, because the handler may use nothing that allocates.
constexpr std::size_t MaxPending = 4;
std::array<std::array<char, PATH_MAX>, MaxPending> pendingNames{};
std::array<std::atomic<bool>, MaxPending> pendingUsed{};

void RemovePendingAndDie(int signalNumber) {
  RemoveUncommittedOutputs();
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

void InstallCleanupOnSignals() {
  static const bool installed = [] {
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      struct sigaction action {};
      action.sa_handler = RemovePendingAndDie;
      sigemptyset(&action.sa_mask);
      struct sigaction previous {};
      // A signal the caller chose to ignore stays ignored.
      if (sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
      sigaction(signalNumber, &action, nullptr);
    }
    return true;
  }();
  (void)installed;
}

void RemoveOnSignal(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
  InstallCleanupOnSignals();
  for (std::size_t i = 0; i < MaxPending; ++i) {
    if (pendingUsed[i].load()) continue;
    std::memcpy(pendingNames[i].data(), path.c_str(), path.size() + 1);
    pendingUsed[i].store(true);
    return;
  }
}

void KeepOnSignal(const std::string& path) {
  for (std::size_t i = 0; i < MaxPending; ++i)
    if (pendingUsed[i].load() && path == pendingNames[i].data()) pendingUsed[i].store(false);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name in `folder` for a temporary file of `target`, unlikely to be taken:
// ".TARGET.PROCESS-RANDOM.part".
std::string TemporaryName(const std::string& folder, const std::string& target) {
  static std::mt19937_64 random{std::random_device{}()};
  return folder + "/." + BaseNameOf(target) + "." + std::to_string(::getpid()) + "-" +
         std::to_string(random() % 1000000000) + ".part";
}

// Removes the temporary files of `target` in `folder` whose process no longer runs: a kill
// (SIGKILL, a power cut) between naming the temporary and the rename leaves one behind.
void RemoveStaleTemporaries(const std::string& folder, const std::string& target) {
  const std::string prefix = "." + BaseNameOf(target) + ".", suffix = ".part";
  DIR* entries = ::opendir(folder.c_str());
  if (entries == nullptr) return;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) continue;
    const std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == middle.size()) continue;
    const auto digits = [](std::string_view text) {
      return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(middle.substr(0, dash)) || !digits(middle.substr(dash + 1)) || dash > 9) continue;
    const pid_t process = static_cast<pid_t>(std::stol(std::string(middle.substr(0, dash))));
    if (process <= 0 || process == ::getpid()) continue;
    if (::kill(process, 0) != 0 && errno == ESRCH) ::unlinkat(::dirfd(entries), entry->d_name, 0);
  }
  ::closedir(entries);
}

// For a symbolic link whose file does not exist yet, the path it points to (through every
// link of a chain), so that the new file is made there and the link stays; else `path`.
std::string DanglingLinkTarget(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string pointed(PATH_MAX, '\0');
    const ssize_t size = ::readlink(path.c_str(), pointed.data(), pointed.size());
    if (size <= 0 || static_cast<std::size_t>(size) >= pointed.size()) return path;
    pointed.resize(static_cast<std::size_t>(size));
    const std::size_t slash = path.rfind('/');
    if (pointed.front() != '/' && slash != std::string::npos) pointed = path.substr(0, slash + 1) + pointed;
    path = std::move(pointed);
  }
  return path;
}

// The absolute path a file not made yet would have: the folders that exist resolved through
// their links, the rest of the name taken as written ("./a", "b/../a" and "a" are one file).
std::string PathToBe(const std::string& path) {
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::weakly_canonical(std::filesystem::absolute(path), error);
  return error ? path : whole.lexically_normal().string();
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

}  // namespace

void RemoveUncommittedOutputs() {
  for (std::size_t i = 0; i < MaxPending; ++i)
    if (pendingUsed[i].load()) ::unlink(pendingNames[i].data());
}

OutputFile::~OutputFile() { Discard(); }

Outcome OutputFile::Open(const std::string& target, const std::vector<std::string>& inputs,
                         const std::vector<std::string>& otherOutputs) {
  // Standard input can be read once: a second input named "-" would read it empty.
  if (std::count(inputs.begin(), inputs.end(), "-") > 1)
    return Outcome::UsageError("standard input (-) can be only one of the inputs; give the others as files");
  name_ = target.empty() ? "-" : target;
  if (name_ == "-") {
    fd_ = STDOUT_FILENO;
    Probe();
    return Outcome::Done();
  }
  struct stat info {};
  const bool exists = ::stat(name_.c_str(), &info) == 0;
  if (exists) {
    for (const std::string& input : inputs) {
      struct stat read {};
      if (input.empty() || input == "-" || ::stat(input.c_str(), &read) != 0) continue;
      if (read.st_dev == info.st_dev && read.st_ino == info.st_ino)
        return Outcome::UsageError("the output " + name_ + " is the input " + input + "; choose another output");
    }
    for (const std::string& other : otherOutputs) {
      struct stat written {};
      if (::stat(other.c_str(), &written) == 0 && written.st_dev == info.st_dev && written.st_ino == info.st_ino)
        return Outcome::UsageError("the output " + name_ + " and " + other + " would be one file; choose another output");
    }
    if (S_ISDIR(info.st_mode)) return Outcome::Failure("cannot write " + name_ + ": it is a folder");
    if (!S_ISREG(info.st_mode)) {
      fd_ = ::open(name_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd_ < 0) return Outcome::Failure("cannot write " + name_ + ": " + std::strerror(errno));
      ownsFd_ = true;
      Probe();
      return Outcome::Done();
    }
    // A symbolic link is followed: the file it points to is replaced, the link stays.
    char* resolved = ::realpath(name_.c_str(), nullptr);
    target_ = resolved != nullptr ? resolved : name_;
    std::free(resolved);
    if (Outcome held = HoldTarget(); !held.IsDone()) return held;
  } else {
    target_ = DanglingLinkTarget(name_);
    // Another output of the same command (or an input) that is not made yet either would be
    // this file under another spelling of its name.
    const std::string toBe = PathToBe(target_);
    for (const auto* names : {&inputs, &otherOutputs})
      for (const std::string& other : *names) {
        struct stat read {};
        if (other.empty() || other == "-" || ::stat(other.c_str(), &read) == 0) continue;
        if (PathToBe(DanglingLinkTarget(other)) == toBe)
          return Outcome::UsageError("the output " + name_ + " and " + other + " would be one file; choose another output");
      }
  }
  folder_ = FolderOf(target_);
  struct stat folderInfo {};
  if (::stat(folder_.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
    return Outcome::Failure("cannot write " + name_ + ": the folder " + folder_ + " does not exist");
  RemoveStaleTemporaries(folder_, target_);

  const mode_t mode = exists ? (info.st_mode & 07777) : (0666 & ~CurrentUmask());
  fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd_ >= 0 && ::access("/proc/self/fd", X_OK) != 0) {
    ::close(fd_);  // it could not be given a name at the end
    fd_ = -1;
  }
  if (fd_ < 0) {
    if (errno == EACCES || errno == EROFS || errno == EPERM)
      return Outcome::Failure("cannot write " + name_ + ": the folder " + folder_ + ": " + std::strerror(errno));
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      temporary_ = TemporaryName(folder_, target_);
      RemoveOnSignal(temporary_);
      fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd_ < 0) {
        KeepOnSignal(temporary_);
        temporary_.clear();
        if (errno != EEXIST) break;
      }
    }
    if (fd_ < 0)
      return Outcome::Failure("cannot write " + name_ + ": the folder " + folder_ + ": " + std::strerror(errno));
  }
  ownsFd_ = true;
  ::fchmod(fd_, mode);
  Probe();
  return Outcome::Done();
}

void OutputFile::Touch() {
  if (fd_ >= 0 && !target_.empty()) ::futimens(fd_, nullptr);
}

void OutputFile::Probe() {
  // A write of no bytes fails on a device that takes nothing (/dev/full) and stores nothing.
  if (::write(fd_, "", 0) < 0 && errno != EINTR && errno != EAGAIN) {
    if (errno == EPIPE) readerGone_ = true;
    else error_ = errno;
    return;
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
    // The writing end of a pipe whose reader has gone reports an error condition.
    pollfd poll{.fd = fd_, .events = 0, .revents = 0};
    if (::poll(&poll, 1, 0) == 1 && (poll.revents & POLLERR) != 0) readerGone_ = true;
  } else if (S_ISREG(info.st_mode)) {
    struct statvfs space {};
    // Root may use the blocks the file system keeps back from others.
    if (::fstatvfs(fd_, &space) == 0 && (::geteuid() == 0 ? space.f_bfree : space.f_bavail) == 0) error_ = ENOSPC;
  }
}

void OutputFile::Write(std::string_view bytes) {
  assert(fd_ >= 0);
  // Output to the terminal starts on a line of its own, not after a progress line.
  if (fd_ == STDOUT_FILENO) ClearProgressLine();
  while (!bytes.empty() && !readerGone_ && error_ == 0) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno == EPIPE) {
      readerGone_ = true;
    } else if (errno != EINTR) {
      error_ = errno;
    }
  }
}

std::uint64_t OutputFile::FreeSpace() const {
  struct statvfs space {};
  if (target_.empty() || ::statvfs(folder_.c_str(), &space) != 0) return UINT64_MAX;
  return static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
}

Outcome OutputFile::WriteFailure(int error) const {
  return Outcome::Failure("cannot write " + (name_ == "-" ? std::string("standard output") : name_) + ": " +
                          std::strerror(error));
}

Outcome OutputFile::Complete() {
  assert(fd_ >= 0);
  if (error_ != 0) {
    const int error = error_;
    Discard();
    return WriteFailure(error);
  }
  if (target_.empty() || readerGone_) return Outcome::Done();
  if (Outcome held = HoldTarget(); !held.IsDone()) {
    Discard();
    return held;
  }
  // The empty file the hold made for a new name is no earlier file.
  struct stat earlier {};
  if (!MadeTarget() && ::stat(target_.c_str(), &earlier) == 0 && ::fsync(fd_) != 0) {
    const int error = errno;
    Discard();
    return WriteFailure(error);
  }
  if (temporary_.empty()) {
    // The unnamed file gets a temporary name first, since a link cannot replace a file.
    const std::string procName = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 100 && temporary_.empty(); ++attempt) {
      std::string name = TemporaryName(folder_, target_);
      RemoveOnSignal(name);
      if (::linkat(AT_FDCWD, procName.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temporary_ = std::move(name);
      } else {
        KeepOnSignal(name);
        if (errno != EEXIST) break;
      }
    }
    if (temporary_.empty()) {
      const int error = errno;
      Discard();
      return WriteFailure(error);
    }
  }
  return Outcome::Done();
}

Outcome OutputFile::PutInPlace() {
  assert(fd_ >= 0);
  if (readerGone_) {
    Discard();
    return Outcome::Done();
  }
  if (!target_.empty()) {
    assert(!temporary_.empty());  // Complete has run
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
      const int error = errno;
      Discard();
      return WriteFailure(error);
    }
    KeepOnSignal(temporary_);
    temporary_.clear();
  }
  hold_.Release();
  const int fd = std::exchange(fd_, -1);
  if (ownsFd_ && ::close(fd) != 0) return WriteFailure(errno);
  return Outcome::Done();
}

Outcome OutputFile::Commit() {
  if (Outcome completed = Complete(); !completed.IsDone() || fd_ < 0) return completed;
  return PutInPlace();
}

Outcome OutputFile::HoldTarget() {
  if (target_.empty() || hold_.Held()) return Outcome::Done();
  // A file this user may replace but not read cannot be opened to be held; it is replaced
  // as before.
  if (::access(target_.c_str(), F_OK) == 0 && ::access(target_.c_str(), R_OK) != 0) return Outcome::Done();
  return hold_.Take(target_, name_);
}

void OutputFile::Discard() {
  hold_.Release();
  if (fd_ >= 0 && ownsFd_) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    KeepOnSignal(temporary_);
    temporary_.clear();
  }
}

}  // namespace inbreed::batch
