// Loading, refusing and computing, with every problem reported on standard error.
#include "batch/PedigreeJob.h"

#include <cstdio>

#include "batch/BaseInbreeding.h"
#include "batch/engine/Inbreeding.h"

namespace inbreed::batch {

void ReportProblem(const std::string& message) { std::fprintf(stderr, "inbreed: %s\n", message.c_str()); }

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
                                 [&](double done) { progress.Show("computing inbreeding", done); });
  return Success;
}

}  // namespace inbreed::batch
