// Loading, refusing and computing, with every problem reported on standard error.
#include "batch/PedigreeJob.h"

#include <sys/stat.h>

#include <cstdio>

#include "batch/BaseInbreeding.h"
#include "batch/engine/Inbreeding.h"

namespace inbreed::batch {

void ReportProblem(const std::string& message) { std::fprintf(stderr, "inbreed: %s\n", message.c_str()); }

namespace {
bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}
}  // namespace

int OpenOutput(const PedigreeOptions& options, CsvWriter& out) {
  if (!options.output.empty() && options.output != "-") {
    for (const std::string& input : {options.path, options.baseInbreeding}) {
      if (!input.empty() && SameFile(options.output, input)) {
        ReportProblem("the output " + options.output + " would overwrite the input " + input);
        return UsageError;
      }
    }
  }
  std::string error;
  if (!out.Open(options.output, error)) {
    ReportProblem(error);
    return UsageError;
  }
  return Success;
}

int LoadPedigree(const PedigreeOptions& options, PedigreeTable& table, Progress& progress) {
  Findings findings(MessagesPerProblem);
  std::string error;
  if (!ReadPedigree(options.path, options.read, table, findings, error,
                    [&](double done) { progress.Show("reading", done); })) {
    ReportProblem(error);
    return UsageError;
  }
  if (!findings.HasErrors()) SortByAncestry(table, findings);
  if (findings.HasErrors()) {
    findings.Print(stderr, table.source, table.lineWord, false);
    ReportProblem(table.source + " has errors; run \"inbreed check\" for a full report");
    return PedigreeError;
  }
  return Success;
}

int ComputeTableInbreeding(const PedigreeOptions& options, const PedigreeTable& table, Progress& progress,
                           std::vector<double>& inbreeding) {
  std::vector<double> known(table.Count() + 1, 0.0);
  if (!options.baseInbreeding.empty()) {
    Findings findings(MessagesPerProblem);
    std::string error;
    if (!ReadBaseInbreeding(options.baseInbreeding, table, known, findings, error)) {
      ReportProblem(error);
      return UsageError;
    }
    if (findings.HasErrors()) {
      findings.Print(stderr, options.baseInbreeding, "line", false);
      return PedigreeError;
    }
  }
  inbreeding = ComputeInbreeding(table.parents, std::move(known),
                                 {.progress = [&](double done) { progress.Show("computing inbreeding", done); }});
  return Success;
}

}  // namespace inbreed::batch
