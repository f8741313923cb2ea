// Rebuilding a pedigree file through the work file TEMP: the new contents are written to TEMP,
// flushed to disk and renamed over the pedigree file in one atomic step, so that at every moment
// the pedigree's name holds either the old file or the new one, whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pedigree_files/PedigreeFields.h"

namespace inbreed {

struct Program;

class PedigreeRebuild {
 public:
  // Starts a rebuild of the pedigree file open as file 1 (with `pedigree` its fields) for the
  // routine named `routine`: a TEMP left by an earlier run is removed, then a new, empty TEMP is
  // opened as file 2. Failures name the routine and the step.
  PedigreeRebuild(Program& program, const PedigreeFields& pedigree, std::string routine);

  // The number of whole records of the pedigree file; a partial record at its end does not count.
  std::int64_t RecordLimit();
  // Reads the pedigree file's record at `position` into file 1's buffer.
  void ReadPedigreeRecord(std::int64_t position);
  // Writes the names as the next record of TEMP, its number field holding its position.
  void WriteRecord(std::string_view animal, std::string_view sire, std::string_view dam);
  // Writes the names of the record last read from the pedigree file as the next record of TEMP.
  void CopyPedigreeRecord();
  // Flushes TEMP to disk, closes both files and renames TEMP over the pedigree file.
  void ReplacePedigreeFile();

 private:
  template <typename Step>
  void At(const std::string& step, Step&& run);

  Program& program_;
  PedigreeFields pedigree_;
  PedigreeFields work_;
  std::string routine_;
  float outputCount_ = 0;
};

}  // namespace inbreed
