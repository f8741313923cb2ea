// `inbreed check`: every error and warning of the pedigree with its line, then a summary of
// animals, base animals, generations and inbreeding.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "batch/BaseInbreeding.h"
#include "batch/BatchCommands.h"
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

struct CheckJob {
  PedigreeOptions options;
  std::size_t messagesPerProblem = MessagesPerProblem;
};

Outcome RunCheck(const CheckJob& job) {
  const PedigreeOptions& options = job.options;
  OutputFile output;
  if (Outcome opened = output.Open(options.output, options.Inputs()); !opened.IsDone()) return opened;
  Progress progress;
  PedigreeTable table;
  Findings findings(job.messagesPerProblem);
  if (Outcome read = ReadPedigree(options.path, options.read, table, findings,
                                  [&](double done) { progress.Show("reading", done); });
      !read.IsDone())
    return read;
  const bool sorted = SortByAncestry(table, findings);
  std::vector<double> known(table.Count() + 1, 0.0);
  Findings baseFindings(job.messagesPerProblem);
  if (!options.baseInbreeding.empty())
    if (Outcome read = ReadBaseInbreeding(options.baseInbreeding, table, known, baseFindings); !read.IsDone())
      return read;

  std::string report = findings.Text(table.source, table.lineWord, !options.quiet);
  report += baseFindings.Text(options.baseInbreeding, "line", !options.quiet);
  if (!options.quiet) report += findings.WarningSummary(table.source);

  AnimalNumber withoutLine = 0, base = 0;
  for (AnimalNumber a = 1; a <= table.Count(); ++a) {
    if (!table.HasOwnLine(a)) ++withoutLine;
    if (table.parents.sire[a] == UnknownParent && table.parents.dam[a] == UnknownParent) ++base;
  }
  report += "summary: " + std::to_string(table.Count()) + " animals (" + std::to_string(withoutLine) +
            " without a line of their own), " + std::to_string(base) + " base animals, ";
  report += sorted ? std::to_string(Generations(table.parents)) + " generations, " : "generations unknown (loops), ";
  const bool errors = findings.HasErrors() || baseFindings.HasErrors();
  if (errors) {
    report += "inbreeding not computed until the errors are fixed";
  } else {
    const std::vector<double> inbreeding = ComputeInbreeding(
        table.parents, std::move(known),
        {.threads = options.Threads(), .progress = [&](double done) { progress.Show("computing inbreeding", done); }});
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
    report += figures;
  }
  report += '\n';
  output.Write(report);
  if (Outcome written = output.Commit(); !written.IsDone()) return written;
  return errors ? Outcome::PedigreeError(table.source + " has errors") : Outcome::Done();
}

}  // namespace

CommandRun SetUpCheck(CLI::App& app) {
  auto job = std::make_shared<CheckJob>();
  AddPedigreeOptions(app, job->options);
  app.add_option("--limit", job->messagesPerProblem, "Messages shown of each kind (0: all)")->capture_default_str();
  return [job] { return RunCheck(*job); };
}

}  // namespace inbreed::batch
