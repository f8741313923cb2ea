// The one way a batch command writes a file. Before any work it checks that the target can be
// written and is none of the command's inputs; it then writes into a temporary file beside the
// target and puts it in the target's place only when the output is complete, so that a full
// disk, a signal or a kill leaves an earlier file of that name whole. Standard output ("-")
// and targets that are not regular files (a terminal, a pipe, a device) are written directly;
// for them the opening checks, without writing a byte, that they can take the output.
// A regular file that is replaced is held as the interactive program holds its pedigree files
// while it changes them (an exclusive flock), from the opening on, and a new name from just
// before the output takes it: a file that another program holds is refused, and none is
// replaced while a program is amid changing it.
//
// Thread safety: an output file is written by one thread. The names of the temporaries that
// exist are also kept, in fixed storage, for a handler of SIGINT, SIGTERM, SIGHUP and SIGQUIT
// that removes them before the process dies; that registry is safe against the handler.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "batch/FileLocks.h"
#include "batch/Outcome.h"

namespace inbreed::batch {

// Removes the named temporary files of the outputs not committed yet; safe in a signal
// handler (unnamed temporary files vanish with the process by themselves).
void RemoveUncommittedOutputs();

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // discards an output that was not committed

  // Prepares writing `target` ("-" or empty: standard output). Refuses (a usage error) a
  // target that is one of `inputs` through any link, and fails (an input/output failure) when
  // the target's folder is missing or cannot be written. Writes nothing: an output that cannot
  // take anything (a full disk or device, a pipe whose reader has gone) is found by a probe and
  // shows as Stopped. Removes the temporaries of this target that killed runs left behind.
  // `otherOutputs` are the command's outputs opened before, which this one may not be either.
  Outcome Open(const std::string& target, const std::vector<std::string>& inputs,
               const std::vector<std::string>& otherOutputs = {});

  // Appends bytes. After a failure, or once the reader of a pipe has gone, writing stops.
  void Write(std::string_view bytes);

  // Whether writing has stopped: a write failed (Commit reports it), or the reader of a pipe
  // went away (the command then ends quietly with the data it has written).
  bool Stopped() const { return readerGone_ || error_ != 0; }

  // Free bytes on the target's file system; UINT64_MAX when not known (standard output, devices).
  std::uint64_t FreeSpace() const;

  // Completes the output: puts it, written in full (and on the disk, when it replaces an
  // earlier file), in the target's place. Complete then PutInPlace.
  Outcome Commit();

  // The two halves of Commit, for outputs put in place together (OutputSet): Complete reports
  // a failed write (and drops the output) or makes the output ready to take its name, which
  // PutInPlace then gives it. After a failure of either, the output is dropped.
  Outcome Complete();
  Outcome PutInPlace();

  // Sets the modification time of a file being written to now.
  void Touch();

  // Drops the output: an earlier file of the target's name stays as it was.
  void Discard();

  // Holds the regular file the output is to replace, made empty when the name is not taken
  // yet (Complete does this when it has not been done); nothing for other targets. Fails (an
  // input/output failure) when another program holds the file.
  Outcome HoldTarget();
  // Whether HoldTarget made the file it holds, its name being free until then.
  bool MadeTarget() const { return hold_.Made(); }

  const std::string& Name() const { return name_; }

 private:
  Outcome WriteFailure(int error) const;
  void Probe();

  std::string name_;        // as the user gave it, for messages
  std::string target_;      // the regular file to replace; empty when written directly
  std::string folder_;      // the target's folder
  std::string temporary_;   // a named temporary file, when an unnamed one was not possible
  int fd_ = -1;
  bool ownsFd_ = false;
  bool readerGone_ = false;
  int error_ = 0;           // errno of the first failed write
  ReplacementHold hold_;    // of target_
};

}  // namespace inbreed::batch
