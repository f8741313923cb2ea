// `inbreed check`: every error and warning of the pedigree with its line, then a summary of
// animals, base animals, generations and inbreeding.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "batch/AnimalTraits.h"
#include "batch/BaseInbreeding.h"
#include "batch/BatchCommands.h"
#include "batch/CheckSummary.h"
#include "batch/PedigreeJob.h"
#include "batch/PopulationCommandLine.h"

namespace inbreed::batch {

namespace {

struct CheckOptions {
  PedigreeOptions options;
  std::size_t messagesPerProblem = MessagesPerProblem;
  int maxInterval = 30;  // years between a parent's birth and its offspring's
};

// Parts from the common path at the reading: the findings are the report, and a pedigree with
// errors is reported rather than refused.
Outcome RunCheck(const CheckOptions& job) {
  const PedigreeOptions& options = job.options;
  PedigreeRun run(options);
  if (Outcome opened = run.OpenOutputs(options.Inputs()); !opened.IsDone()) return opened;
  if (run.outputs.Stopped()) return run.outputs.Abandon();
  PedigreeTable& table = run.table;
  Findings findings(job.messagesPerProblem);
  if (Outcome read = run.Read(findings); !read.IsDone()) return read;
  const bool sorted = SortByAncestry(table, findings, &run.pool);
  AnimalTraits traits;
  if (Outcome read = ReadAnimalTraits(options, table, traits, findings); !read.IsDone()) return read;
  CheckAnimalTraits(table, traits, job.maxInterval, findings);
  std::vector<double> known(table.Count() + 1, 0.0);
  Findings baseFindings(job.messagesPerProblem);
  if (!options.baseInbreeding.empty())
    if (Outcome read = ReadBaseInbreeding(options.baseInbreeding, table, known, baseFindings); !read.IsDone())
      return read;

  std::string report = options.quiet ? std::string() : ReadingNote(table);
  report += findings.Text(table.source, table.lineWord, !options.quiet);
  report += baseFindings.Text(options.baseInbreeding, "line", !options.quiet);
  if (!options.quiet) report += findings.WarningSummary(table.source);

  const bool errors = findings.HasErrors() || baseFindings.HasErrors();
  if (errors) {
    report += CheckSummary(table, sorted, nullptr);
  } else {
    table.ReleaseNameIndex();  // the side files are read
    run.ComputeInbreeding(std::move(known));
    report += CheckSummary(table, sorted, &run.inbreeding);
  }
  report += '\n';
  run.output.Write(report);
  if (Outcome written = run.Commit(); !written.IsDone()) return written;
  return errors ? Outcome::PedigreeError(table.source + " has errors") : Outcome::Done();
}

}  // namespace

CommandRun SetUpCheck(CLI::App& app) {
  auto job = std::make_shared<CheckOptions>();
  AddPedigreeOptions(app, job->options, Calculation | BirthAndSex);
  app.add_option("--limit", job->messagesPerProblem, "Messages shown of each kind (0: all)")->capture_default_str();
  AddMaxIntervalOption(app, job->maxInterval);
  return [job] { return RunCheck(*job); };
}

}  // namespace inbreed::batch
