// `inbreed relationship`: additive relationships and coefficients of relationship of named
// animals with every animal, or of the pairs listed in a file; or the relationship matrix
// among the animals of a file, or its inverse.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <utility>

#include "batch/BatchCommands.h"
#include "batch/BlockFormatting.h"
#include "batch/ListFile.h"
#include "batch/OutputSize.h"
#include "batch/PedigreeJob.h"
#include "batch/RelationshipsAmongJob.h"
#include "batch/Calculations.h"
#include "batch/engine/PairRelationships.h"
#include "batch/engine/RelationshipColumns.h"
#include "batch/Progress.h"

namespace inbreed::batch {

namespace {

using Pair = AnimalPair;

// Reads the pairs file: two animals of the pedigree on each line.
Outcome ReadPairs(const std::string& path, const PedigreeTable& table, bool quiet, std::vector<Pair>& pairs) {
  Findings findings(MessagesPerProblem);
  Outcome read = ReadListFile(path, Problem::UnreadableLine, findings,
                              [&](std::uint32_t number, const std::vector<std::string_view>& fields) {
    if (fields.size() < 2) {
      findings.Add(Problem::UnreadableLine, number, [&] { return std::string("expected two animals"); });
      return;
    }
    const AnimalNumber animal = table.NumberOf(fields[0]), other = table.NumberOf(fields[1]);
    if (animal != UnknownParent && other != UnknownParent) {
      pairs.push_back({animal, other});
      return;
    }
    findings.Add(Problem::UnreadableLine, number, [&] {
      return "animal " + std::string(animal == UnknownParent ? fields[0] : fields[1]) + " is not in the pedigree";
    });
  });
  if (!read.IsDone()) return read;
  WriteMessage(findings.Text(path, "line", !quiet));
  if (findings.HasErrors()) return Outcome::PedigreeError(path + " has errors");
  return Outcome::Done();
}

// The pairs' lines, in the order of the pairs file, formatted on every thread.
void WritePairs(const std::vector<Pair>& pairs, const std::vector<double>& additive, PedigreeRun& run) {
  const PedigreeTable& table = run.table;
  const std::vector<double>& inbreeding = run.inbreeding;
  FormatCsvInBlocks(run.pool, pairs.size(), run.csv, run.progress, [&](std::size_t first, std::size_t end, CsvText& text) {
    for (std::size_t i = first; i < end; ++i) {
      text.Field(table.name[pairs[i].animal]);
      text.Field(table.name[pairs[i].other]);
      text.Number(additive[i]);
      text.Number(CoefficientOfRelationship(additive[i], inbreeding[pairs[i].animal], inbreeding[pairs[i].other]));
      text.EndLine();
    }
  });
}

void WriteRows(const std::vector<AnimalNumber>& animals, const PedigreeTable& table,
               const std::vector<double>& inbreeding, Progress& progress, CsvWriter& out) {
  const std::vector<AnimalNumber> everyone = table.AllAnimals();
  RelationshipColumns columns(table.parents, inbreeding);
  for (std::size_t start = 0; start < animals.size() && !out.Stopped(); start += RelationshipColumns::Lanes) {
    const std::size_t used = std::min<std::size_t>(RelationshipColumns::Lanes, animals.size() - start);
    columns.Compute(std::span<const AnimalNumber>(animals.data() + start, used), table.Count());
    for (std::size_t lane = 0; lane < used; ++lane) {
      const AnimalNumber animal = animals[start + lane];
      for (AnimalNumber other : everyone) {
        const double additive = columns.Relationship(static_cast<int>(lane), other);
        out.Field(table.name[animal]);
        out.Field(table.name[other]);
        out.Number(additive);
        out.Number(CoefficientOfRelationship(additive, inbreeding[animal], inbreeding[other]));
        out.EndLine();
      }
    }
    progress.Show("computing relationships",
                  static_cast<double>(start + used) / static_cast<double>(animals.size()));
  }
}

struct RelationshipOptions {
  PedigreeOptions options;
  std::vector<std::string> animalNames;
  std::string pairsFile;
  AmongJob among;  // its options are set from `options` when --among is given
  std::vector<AnimalNumber> animals;
  std::vector<Pair> pairs;
  std::vector<double> additive;  // the pairs' relationships, once computed
};

Outcome FindAnimals(RelationshipOptions& job, const PedigreeTable& table) {
  for (const std::string& name : job.animalNames) {
    const AnimalNumber animal = table.NumberOf(name);
    if (animal == UnknownParent) return Outcome::UsageError("animal " + name + " is not in " + table.source);
    job.animals.push_back(animal);
  }
  if (job.pairsFile.empty()) return Outcome::Done();
  return ReadPairs(job.pairsFile, table, job.options.quiet, job.pairs);
}

}  // namespace

CommandRun SetUpRelationship(CLI::App& app) {
  auto job = std::make_shared<RelationshipOptions>();
  AddPedigreeOptions(app, job->options);
  app.add_option("ANIMAL", job->animalNames, "Animals whose relationships with every animal are wanted");
  app.add_option("--pairs", job->pairsFile, "File of animal,other lines: one output line per pair")->type_name("FILE");
  AmongJob& among = job->among;
  auto* amongOption = app.add_option("--among", among.listFile,
                                     "File of animals, one a line (the genotyped ones, say): the relationship matrix "
                                     "among them (A22), in the file's order")
                          ->type_name("FILE");
  app.add_flag("--inverse", among.inverse, "With --among: the inverse of that matrix")->needs(amongOption);
  app.add_option("--format", among.format,
                 "With --among: matrix, CSV of the whole square; triplets, \"row col value\" lines of the lower "
                 "triangle with a code file; binary, the lower triangle as doubles with a code file")
      ->check(CLI::IsMember({"matrix", "triplets", "binary"}))
      ->capture_default_str()
      ->needs(amongOption);
  app.add_option("--codes", among.codes, "With --among and triplets or binary: the code file (default: OUTPUT.codes)")
      ->type_name("FILE")
      ->needs(amongOption);
  AddMaxSizeOption(app, among.maxSize, "with --among, an output")->needs(amongOption);
  return [job] {
    const int ways = !job->animalNames.empty() + !job->pairsFile.empty() + !job->among.listFile.empty();
    if (ways != 1) return Outcome::UsageError("name animals, or give --pairs FILE or --among FILE: one of them");
    if (!job->among.listFile.empty()) {
      job->among.options = job->options;
      return RunRelationshipsAmong(job->among);
    }
    JobSteps steps;
    steps.namesAnimals = true;  // the side files name animals
    steps.otherInputs = {job->pairsFile};
    steps.prepare = [job](PedigreeRun& run) { return FindAnimals(*job, run.table); };
    steps.fixedHeading = "animal,other,a,r\n";
    // A row's coefficients of relationship need the inbreeding of every animal; pairs, only
    // that of their own animals, computed with the pairs' relationships.
    if (!job->pairsFile.empty())
      steps.computeInbreeding = [job](PedigreeRun& run, std::vector<double> known) {
        job->additive = api::ComputePairRelationships(
            run.table.parents, std::move(known), job->pairs,
            {.pool = run.pool,
             .progress = [&](double done) { run.progress.Show("computing inbreeding", done); },
             .checkpoint = {}},
            [&](double done) { run.progress.Show("computing relationships", done); }, run.inbreeding);
      };
    steps.write = [job](PedigreeRun& run) {
      if (job->pairsFile.empty())
        WriteRows(job->animals, run.table, run.inbreeding, run.progress, run.csv);
      else
        WritePairs(job->pairs, job->additive, run);
      return Outcome::Done();
    };
    return RunPedigreeJob(job->options, steps);
  };
}

}  // namespace inbreed::batch
