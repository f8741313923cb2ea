// The steps the calculating commands share: read the pedigree, refuse it when it has errors,
// sort it, take the known inbreeding and compute every animal's inbreeding.
#pragma once

#include <string>
#include <vector>

#include "batch/Commands.h"
#include "batch/CsvWriter.h"
#include "batch/PedigreeTable.h"
#include "batch/Progress.h"

namespace inbreed::batch {

// Error messages of each kind that are printed before the rest are only counted.
constexpr std::size_t MessagesPerProblem = 20;

// Reads and sorts the pedigree. On a problem prints it to standard error and returns the
// exit status; Success otherwise.
int LoadPedigree(const PedigreeOptions& options, PedigreeTable& table, Progress& progress);

// The inbreeding of every animal of the sorted table, with the known inbreeding of
// `options.baseInbreeding`. Returns the exit status as LoadPedigree does.
int ComputeTableInbreeding(const PedigreeOptions& options, const PedigreeTable& table, Progress& progress,
                           std::vector<double>& inbreeding);

// Opens the output of a command (options.output, or standard output), refusing to write over
// the pedigree or known-inbreeding file it reads. Returns the exit status.
int OpenOutput(const PedigreeOptions& options, CsvWriter& out);

// Prints "inbreed: message" to standard error.
void ReportProblem(const std::string& message);

}  // namespace inbreed::batch
