// Reading, refusing, computing and writing, in the order that lets an impossible output fail
// before the work, shows nothing on standard output before the pedigree is accepted, and
// leaves nothing half-written when an output fails.
#include "batch/PedigreeJob.h"

#include <cstdio>

#include "batch/BaseInbreeding.h"
#include "batch/Calculations.h"
#include "batch/Progress.h"

namespace inbreed::batch {

unsigned JobThreads(const PedigreeOptions& options) {
  return options.threads != 0 ? options.threads : WorkerPool::MachineCores();
}

void PrintFindings(const Findings& findings, std::string_view source, std::string_view lineWord, bool quiet) {
  std::string text = findings.Text(source, lineWord, !quiet);
  if (!quiet) text += findings.WarningSummary(source);
  if (!text.empty()) WriteMessage(text);
}

PedigreeRun::PedigreeRun(const PedigreeOptions& options)
    : options(options), pool(JobThreads(options)), progress(pool.Threads()), csv(output, options.digits) {}

Outcome PedigreeRun::OpenOutputs(const std::vector<std::string>& inputs, const std::vector<std::string>& sideOutputs) {
  if (Outcome opened = outputs.Open(output, options.output, inputs); !opened.IsDone()) return opened;
  for (const std::string& target : sideOutputs)
    if (Outcome opened = outputs.Open(side.emplace_back(), target, inputs); !opened.IsDone()) return opened;
  return Outcome::Done();
}

Outcome PedigreeRun::Read(Findings& findings) {
  ReadOptions reading = options.read;
  reading.pool = &pool;
  return ReadPedigree(options.path, reading, table, findings, [&](double done) { progress.Show("reading", done); });
}

Outcome PedigreeRun::ReadAndSort() {
  Findings findings(MessagesPerProblem);
  if (Outcome read = Read(findings); !read.IsDone()) return read;
  if (!keepNameIndex) table.ReleaseNameIndex();
  if (!findings.HasErrors()) SortByAncestry(table, findings, &pool);
  if (!options.quiet) WriteMessage(ReadingNote(table));
  PrintFindings(findings, table.source, table.lineWord, options.quiet);
  if (findings.HasErrors())
    return Outcome::PedigreeError(table.source + " has errors; run \"inbreed check\" for a full report");
  return Outcome::Done();
}

Outcome PedigreeRun::ReadBaseInbreedingFile(std::vector<double>& known) {
  known.assign(table.Count() + 1, 0.0);
  if (options.baseInbreeding.empty()) return Outcome::Done();
  Findings findings(MessagesPerProblem);
  if (Outcome read = ReadBaseInbreeding(options.baseInbreeding, table, known, findings); !read.IsDone()) return read;
  PrintFindings(findings, options.baseInbreeding, "line", options.quiet);
  if (findings.HasErrors()) return Outcome::PedigreeError(options.baseInbreeding + " has errors");
  return Outcome::Done();
}

void PedigreeRun::ComputeInbreeding(std::vector<double> known, const std::vector<AnimalNumber>* of) {
  inbreeding = api::ComputeInbreeding(
      table.parents, std::move(known),
      {.pool = pool, .progress = [&](double done) { progress.Show("computing inbreeding", done); }, .checkpoint = {}}, of);
}

Outcome PedigreeRun::Commit() {
  csv.Flush();
  return outputs.Commit();
}

Outcome RunPedigreeJob(const PedigreeOptions& options, const JobSteps& steps) {
  PedigreeRun run(options);
  run.keepNameIndex = steps.namesAnimals || !options.baseInbreeding.empty();
  std::vector<std::string> inputs = options.Inputs();
  inputs.insert(inputs.end(), steps.otherInputs.begin(), steps.otherInputs.end());
  if (Outcome opened = run.OpenOutputs(inputs, steps.sideOutputs); !opened.IsDone()) return opened;
  if (steps.openOutputs)
    if (Outcome opened = steps.openOutputs(run, inputs); !opened.IsDone()) return opened;
  if (run.outputs.Stopped()) return run.outputs.Abandon();
  if (Outcome read = run.ReadAndSort(); !read.IsDone()) return read;
  std::vector<double> known;
  if (steps.needsInbreeding)
    if (Outcome read = run.ReadBaseInbreedingFile(known); !read.IsDone()) return read;
  if (steps.prepare)
    if (Outcome prepared = steps.prepare(run); !prepared.IsDone()) return prepared;
  run.table.ReleaseNameIndex();  // the side files are read
  if (steps.releaseLineDetails) run.table.ReleaseLineDetails();
  if (!steps.fixedHeading.empty() || steps.heading) {
    run.csv.Flush();
    run.output.Write(steps.fixedHeading);
    if (steps.heading)
      if (Outcome headed = steps.heading(run); !headed.IsDone()) return headed;
    run.csv.Flush();
    if (run.outputs.Stopped()) return run.outputs.Abandon();
  }
  if (steps.needsInbreeding) {
    if (steps.computeInbreeding) {
      steps.computeInbreeding(run, std::move(known));
    } else if (steps.inbreedingOf) {
      const std::vector<AnimalNumber> of = steps.inbreedingOf();
      run.ComputeInbreeding(std::move(known), &of);
    } else {
      run.ComputeInbreeding(std::move(known));
    }
  }
  if (steps.write)
    if (Outcome written = steps.write(run); !written.IsDone()) return written;
  if (Outcome committed = run.Commit(); !committed.IsDone()) return committed;
  if (steps.done) steps.done(run);
  return Outcome::Done();
}

}  // namespace inbreed::batch
