// Reading a pedigree from a pedigree file (.INB records) or from delimited text into a
// PedigreeTable, noting on the way every line a breeder must fix or know about.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "batch/Findings.h"
#include "batch/PedigreeTable.h"

namespace inbreed::batch {

struct ReadOptions {
  std::string columns;    // "animal,sire,dam" column names of the header, or 1-based numbers
  std::string delimiter;  // ",", ";", "tab" or "space"; empty: judged from the first line
  bool noHeader = false;  // the first line is data even if it looks like a header
};

// An empty field, "0", "NA" or "." in a parent column of delimited text: an unknown parent.
bool IsUnknownParent(std::string_view field);

// Reads the pedigree; problems of its lines go to `findings`. False, with `error` set, when
// the file cannot be read or the options do not fit it (a usage error, not a pedigree one).
// `progress`, when set, is told the share of the file read so far.
bool ReadPedigree(const std::string& path, const ReadOptions& options, PedigreeTable& table, Findings& findings,
                  std::string& error, const std::function<void(double)>& progress = {});

}  // namespace inbreed::batch
