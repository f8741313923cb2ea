// The one path of every command that reads a pedigree: settle the threads and start the job's
// one worker pool, open and check every output (writing nothing), read and sort the pedigree
// (printing its warnings), let the command prepare, write the heading, compute every animal's
// inbreeding when the command needs it, write the rest, and put the outputs in place together.
// A command that must part from this path (one that reports a pedigree's errors rather than
// refusing it, or reads only part of it) uses the steps of PedigreeRun itself, in this order.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "batch/CsvWriter.h"
#include "batch/Outcome.h"
#include "batch/OutputFile.h"
#include "batch/OutputSet.h"
#include "batch/PedigreeCommandLine.h"
#include "batch/PedigreeTable.h"
#include "batch/Progress.h"
#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

// The threads of a job: --threads, or every core the process may use.
unsigned JobThreads(const PedigreeOptions& options);

// What the steps of a job work on.
//
// Thread safety: a run belongs to the thread that runs the command. Its pool's threads run
// only the work the steps hand them (reading pieces, inbreeding rounds, blocks of lines), and
// each call on the pool returns when that work is done, so nothing else of the run is used by
// two threads at once.
struct PedigreeRun {
  explicit PedigreeRun(const PedigreeOptions& options);
  PedigreeRun(const PedigreeRun&) = delete;
  PedigreeRun& operator=(const PedigreeRun&) = delete;

  // Opens the output and then `sideOutputs` (in `side`, in that order), none of which may be
  // one of `inputs` or another of them. Nothing is written; an output that cannot take
  // anything shows as Stopped.
  Outcome OpenOutputs(const std::vector<std::string>& inputs, const std::vector<std::string>& sideOutputs = {});

  // Reads the pedigree on the job's threads, its findings to `findings`; nothing is printed.
  Outcome Read(Findings& findings);

  // Reads the pedigree and sorts it parents first, printing its findings on standard error
  // (warnings unless `options.quiet`). A pedigree with errors is refused. The reader's name
  // index is kept for the side files when `keepNameIndex` is set, else freed before the sort.
  Outcome ReadAndSort();

  // The known inbreeding of `options.baseInbreeding` (n + 1 entries, 0 where nothing is
  // known); its findings are printed and errors refuse it.
  Outcome ReadBaseInbreedingFile(std::vector<double>& known);

  // Every animal's inbreeding (into `inbreeding`), from the known inbreeding `known`; when
  // `of` is given, only theirs and their ancestors' (every other entry 0).
  void ComputeInbreeding(std::vector<double> known, const std::vector<AnimalNumber>* of = nullptr);

  // Hands what the CSV writer holds to the output and puts every output in place, or none.
  Outcome Commit();

  const PedigreeOptions& options;
  bool keepNameIndex = true;
  WorkerPool pool;  // the job's threads, for reading, computing and writing
  Progress progress;
  OutputFile output;
  std::deque<OutputFile> side;  // the side outputs, as OpenOutputs was given them
  OutputSet outputs;            // the output and the side outputs
  CsvWriter csv;                // into `output`
  PedigreeTable table;
  std::vector<double> inbreeding;  // n + 1 entries once computed
};

struct JobSteps {
  bool needsInbreeding = true;
  // Line numbers and role flags are released once the pedigree is read and prepared, when
  // the writing does not use them (they take room the calculation can use).
  bool releaseLineDetails = false;
  std::vector<std::string> otherInputs;  // files besides the pedigree that no output may replace
  std::vector<std::string> sideOutputs;  // outputs besides -o, in PedigreeRun::side
  // Whether `prepare` reads files that name animals (the known inbreeding is counted anyway):
  // the reader's name index then serves them.
  bool namesAnimals = false;
  // When set, opens further outputs into run.outputs (after the output and the side outputs,
  // before the reading); none may be one of `inputs`.
  std::function<Outcome(PedigreeRun&, const std::vector<std::string>& inputs)> openOutputs;
  // The output's first line when the pedigree does not change it.
  std::string_view fixedHeading;
  // When set, the animals whose inbreeding is needed: only theirs and their ancestors' is
  // computed, every other animal's stays 0. Called after `prepare`.
  std::function<std::vector<AnimalNumber>()> inbreedingOf;
  // When set, computes run.inbreeding from the known inbreeding in place of the usual
  // calculation (and whatever else the writing needs from the same pass).
  std::function<void(PedigreeRun&, std::vector<double> known)> computeInbreeding;
  // Each step may be left empty. `prepare` runs after reading, before anything is computed
  // (to read more inputs, or to refuse the job); `heading` writes first lines that depend on
  // the pedigree, flushed at once so that an output that takes nothing fails before the
  // computation; `write` writes the rest; `done` runs once the outputs are in place.
  std::function<Outcome(PedigreeRun&)> prepare, heading, write;
  std::function<void(PedigreeRun&)> done;
};

Outcome RunPedigreeJob(const PedigreeOptions& options, const JobSteps& steps);

// Prints findings on standard error: errors, and warnings with their summary unless `quiet`.
void PrintFindings(const Findings& findings, std::string_view source, std::string_view lineWord, bool quiet);

}  // namespace inbreed::batch
