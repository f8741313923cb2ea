// Reading only what a pruned pedigree keeps: the chosen animals' lines and those of their
// ancestors are found by scanning the text from its end (where offspring come after their
// parents, one scan finds every ancestor), and only they are read into the table, at their
// own line numbers, so that a few animals out of millions cost a scan rather than a table of
// every name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/Outcome.h"
#include "batch/PedigreeOptions.h"
#include "batch/PedigreeTable.h"
#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

// Whether the pedigree may be scanned: it is not standard input or a pedigree file (.INB), and
// no columns are kept.
bool CanScanForPruning(const PedigreeOptions& options);

// Reads into `table`, sorted parents first, the lines of `chosen` and of their ancestors up
// to `generations` back, each parent cut off written as the first unknown-parent code; the
// pedigree's findings among these lines are printed as the whole pedigree's would be. Chosen
// names that are no animal of the pedigree (neither on a line nor as a parent) go to `missing`.
// A pedigree file of records is not scanned: `records` is set and nothing is read. The order
// is searched on `pool`'s threads.
Outcome ReadPrunedPedigree(const PedigreeOptions& options, const std::vector<std::string>& chosen,
                           std::uint32_t generations, PedigreeTable& table, std::vector<std::string>& missing,
                           bool& records, WorkerPool& pool);

}  // namespace inbreed::batch
