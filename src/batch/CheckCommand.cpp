// `inbreed check`: every error and warning of the pedigree with its line, then a summary of
// animals, base animals, generations and inbreeding.
#include <algorithm>
#include <cstdio>

#include "batch/BaseInbreeding.h"
#include "batch/Commands.h"
#include "batch/PedigreeJob.h"
#include "batch/engine/Inbreeding.h"

namespace inbreed::batch {

namespace {

// Generations counted along the longest line of descent: a base animal is in generation 1.
std::uint32_t Generations(const SortedPedigree& pedigree) {
  std::vector<std::uint32_t> generation(pedigree.Count() + 1, 0);
  std::uint32_t deepest = 0;
  for (AnimalNumber a = 1; a <= pedigree.Count(); ++a) {
    generation[a] = 1 + std::max(generation[pedigree.sire[a]], generation[pedigree.dam[a]]);
    deepest = std::max(deepest, generation[a]);
  }
  return deepest;
}

}  // namespace

int RunCheck(const PedigreeOptions& options, std::size_t messagesPerProblem) {
  Progress progress;
  PedigreeTable table;
  Findings findings(messagesPerProblem);
  std::string error;
  if (!ReadPedigree(options.path, options.read, table, findings, error,
                    [&](double done) { progress.Show("reading", done); })) {
    ReportProblem(error);
    return UsageError;
  }
  const bool sorted = SortByAncestry(table, findings);
  std::vector<double> known(table.Count() + 1, 0.0);
  Findings baseFindings(messagesPerProblem);
  if (!options.baseInbreeding.empty() &&
      !ReadBaseInbreeding(options.baseInbreeding, table, known, baseFindings, error)) {
    ReportProblem(error);
    return UsageError;
  }

  std::fflush(stdout);
  findings.Print(stdout, table.source, table.lineWord, true);
  baseFindings.Print(stdout, options.baseInbreeding, "line", true);

  AnimalNumber withoutLine = 0, base = 0;
  for (AnimalNumber a = 1; a <= table.Count(); ++a) {
    if (!table.HasOwnLine(a)) ++withoutLine;
    if (table.parents.sire[a] == UnknownParent && table.parents.dam[a] == UnknownParent) ++base;
  }
  std::string summary = "summary: " + std::to_string(table.Count()) + " animals (" + std::to_string(withoutLine) +
                        " without a line of their own), " + std::to_string(base) + " base animals, ";
  summary += sorted ? std::to_string(Generations(table.parents)) + " generations, " : "generations unknown (loops), ";
  const bool errors = findings.HasErrors() || baseFindings.HasErrors();
  if (errors) {
    summary += "inbreeding not computed until the errors are fixed";
  } else {
    const std::vector<double> inbreeding = ComputeInbreeding(
        table.parents, std::move(known), {.progress = [&](double done) { progress.Show("computing inbreeding", done); }});
    std::size_t inbred = 0;
    double total = 0, highest = 0;
    for (AnimalNumber a = 1; a <= table.Count(); ++a) {
      if (inbreeding[a] > 0) ++inbred;
      total += inbreeding[a];
      highest = std::max(highest, inbreeding[a]);
    }
    char figures[128];
    std::snprintf(figures, sizeof figures, "%zu inbred animals, mean F %.6f, maximum F %.6f", inbred,
                  table.Count() != 0 ? total / table.Count() : 0.0, highest);
    summary += figures;
  }
  std::printf("%s\n", summary.c_str());
  return errors ? PedigreeError : Success;
}

}  // namespace inbreed::batch
