// The locks that keep two programs from changing one file at once, taken as the interactive
// program takes them on its pedigree files: an flock on the file itself, shared while it is
// read, exclusive while it is changed, never waited for. A file another program holds is
// "in use" and refused. A kill frees the locks at once.
#pragma once

#include <string>

#include "batch/Outcome.h"

namespace inbreed::batch {

enum class LockResult {
  Held,      // the lock is had, and `path` still names the open file
  InUse,     // another program holds a lock that excludes this one
  Replaced,  // another file took the name between the open and the lock: open it again
};

// Locks the open file `fd` that was opened as `path` (empty: not by a name, as standard input),
// shared or exclusively. Where the file system has no locks, the file counts as held.
LockResult LockOpenFile(int fd, const std::string& path, bool exclusive);

// An exclusive hold of a file that a command replaces whole, taken before the new file takes
// its name and kept until it has, so that no other program is amid changing the file replaced.
class ReplacementHold {
 public:
  ReplacementHold() = default;
  ReplacementHold(const ReplacementHold&) = delete;
  ReplacementHold& operator=(const ReplacementHold&) = delete;
  ~ReplacementHold() { Release(); }

  // Holds the file `path` names, made empty when there is none. Fails (an input/output
  // failure, naming the file `shownAs`, else `path`) when another program holds it.
  Outcome Take(const std::string& path, const std::string& shownAs = {});
  // Lets the file go; a file made by Take that is still empty and named is removed, since
  // nothing replaced it.
  void Release();
  bool Held() const { return fd_ >= 0; }
  // Whether Take made the file, there being none of that name.
  bool Made() const { return made_; }

 private:
  std::string path_;
  int fd_ = -1;
  bool made_ = false;
};

}  // namespace inbreed::batch
