// `inbreed mate`: the expected inbreeding of the offspring of candidate sires with candidate
// dams, half the additive relationship of the two: every pair, or the sires giving the lowest
// values for each dam; and each sire's mean relationship with the dams.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "batch/AnimalList.h"
#include "batch/BatchCommands.h"
#include "batch/Calculations.h"
#include "batch/JsonText.h"
#include "batch/PedigreeJob.h"
#include "batch/TableFiles.h"
#include "batch/engine/Matings.h"
#include "batch/Progress.h"

namespace inbreed::batch {

namespace {

struct MateOptions {
  PedigreeOptions options;
  std::string sires, dams;
  std::size_t best = 0;  // 0: every pair
  bool meanKinship = false;
  std::string meanKinshipFile;  // empty: named after -o
  std::string format = "csv";
};

// The matings as CSV lines, or as the objects of a JSON list, which the mean kinship of the
// sires may follow in the same object.
class MatingWriter {
 public:
  MatingWriter(PedigreeRun& run, bool json) : run_(run), json_(json) {}

  void Heading() {
    if (json_) Text("{\n  \"matings\": [");
    else run_.csv.Line({"sire", "dam", "F_offspring"});
  }
  void Mating(std::string_view sire, std::string_view dam, double f) {
    if (!json_) {
      run_.csv.Field(sire);
      run_.csv.Field(dam);
      run_.csv.Number(f);
      run_.csv.EndLine();
      return;
    }
    Text(std::string(first_ ? "\n" : ",\n") + "    {\"sire\": " + JsonText(sire) + ", \"dam\": " + JsonText(dam) +
         ", \"F_offspring\": " + JsonNumber(f, run_.options.digits) + "}");
    first_ = false;
  }
  // Ends the list of matings; the mean kinship follows in JSON only.
  void EndMatings() {
    if (json_) Text(first_ ? "],\n" : "\n  ],\n");
    first_ = true;
  }
  void MeanKinship(CsvWriter* table, std::string_view sire, double meanRelationship) {
    if (json_) {
      Text(std::string(first_ ? "  \"mean_kinship\": [\n" : ",\n") + "    {\"sire\": " + JsonText(sire) +
           ", \"mean_relationship\": " + JsonNumber(meanRelationship, run_.options.digits) +
           ", \"mean_kinship\": " + JsonNumber(0.5 * meanRelationship, run_.options.digits) + "}");
      first_ = false;
      return;
    }
    table->Field(sire);
    table->Number(meanRelationship);
    table->Number(0.5 * meanRelationship);
    table->EndLine();
  }
  void End(bool meanKinship) {
    if (!json_) return;
    if (meanKinship) Text(first_ ? "  \"mean_kinship\": []\n" : "\n  ]\n");
    else Text("  \"mean_kinship\": null\n");
    Text("}\n");
  }

 private:
  // JSON goes through the CSV writer's buffer, which writes it in large blocks.
  void Text(const std::string& text) {
    run_.csv.Flush();
    run_.output.Write(text);
  }

  PedigreeRun& run_;
  bool json_;
  bool first_ = true;
};

struct Candidates {
  std::vector<AnimalNumber> sires, dams;
};

void WriteMatings(PedigreeRun& run, const MateOptions& job, const Candidates& c, MatingWriter& writer,
                  TableFiles& tables) {
  CsvWriter& out = run.csv;
  const auto& name = run.table.name;
  std::vector<double> relationshipSum(c.sires.size(), 0.0);
  const auto progress = [&](double done) { run.progress.Show("computing relationships", done); };
  if (job.best == 0) {
    ForEachMating(
        run.table.parents, run.inbreeding, c.sires, c.dams, run.pool,
        [&](std::size_t s, std::size_t d, double a) {
          relationshipSum[s] += a;
          if (out.Stopped()) return;
          writer.Mating(name[c.sires[s]], name[c.dams[d]], 0.5 * a);
        },
        progress);
  } else {
    const auto chosen = BestSires(run.table.parents, run.inbreeding, c.sires, c.dams, run.pool, job.best,
                                  relationshipSum, progress);
    for (std::size_t d = 0; d < c.dams.size() && !out.Stopped(); ++d)
      for (const auto& [a, s] : chosen[d]) writer.Mating(name[c.sires[s]], name[c.dams[d]], 0.5 * a);
  }
  writer.EndMatings();
  const bool meanKinship = job.meanKinship || !job.meanKinshipFile.empty();
  if (meanKinship) {
    std::unique_ptr<CsvWriter> table;
    if (OutputFile* file = tables.File("mean-kinship")) {
      table = std::make_unique<CsvWriter>(*file, job.options.digits);
      table->Line({"sire", "mean_relationship", "mean_kinship"});
    }
    for (std::size_t s = 0; s < c.sires.size(); ++s)
      writer.MeanKinship(table.get(), name[c.sires[s]], relationshipSum[s] / static_cast<double>(c.dams.size()));
    if (table) table->Flush();
  }
  writer.End(meanKinship);
}

Outcome RunMate(const MateOptions& job) {
  if (job.format != "csv" && job.format != "json")
    return Outcome::UsageError("--format is csv or json, not \"" + job.format + "\"");
  const bool json = job.format == "json";
  if (json && !job.meanKinshipFile.empty())
    return Outcome::UsageError("--format json holds the mean kinship; --mean-kinship-file is for csv");
  const bool toStandardOutput = job.options.output.empty() || job.options.output == "-";
  if (!json && job.meanKinship && job.meanKinshipFile.empty() && toStandardOutput)
    return Outcome::UsageError("the mean kinship is a table of its own: give -o FILE (it then goes to "
                               "FILE-mean-kinship.csv) or --mean-kinship-file FILE");
  auto candidates = std::make_shared<Candidates>();
  auto tables = std::make_shared<TableFiles>();
  if (!json && (job.meanKinship || !job.meanKinshipFile.empty()))
    tables->Add("mean-kinship", "the mean kinship of the sires", job.meanKinshipFile);
  JobSteps steps;
  steps.namesAnimals = true;  // the side files name animals
  steps.otherInputs = {job.sires, job.dams};
  steps.openOutputs = [&job, tables](PedigreeRun& run, const std::vector<std::string>& inputs) {
    return tables->Open(run.outputs, job.options.output, inputs);
  };
  steps.prepare = [&job, candidates](PedigreeRun& run) {
    if (Outcome read = ReadAnimalListOrRefuse(job.sires, run.table, candidates->sires); !read.IsDone()) return read;
    if (Outcome read = ReadAnimalListOrRefuse(job.dams, run.table, candidates->dams); !read.IsDone()) return read;
    if (candidates->sires.empty() || candidates->dams.empty())
      return Outcome::UsageError("no " + std::string(candidates->sires.empty() ? "sires in " + job.sires
                                                                               : "dams in " + job.dams));
    if (!run.options.quiet) {
      // Slips in the lists are warned of; the calculation goes on as asked.
      std::string warnings;
      for (const std::string& line : api::CandidateWarnings(run.table, candidates->sires, candidates->dams, job.sires,
                                                            job.dams, MessagesPerProblem))
        warnings += line + "\n";
      if (!warnings.empty()) WriteMessage(warnings);
    }
    return Outcome::Done();
  };
  auto writer = std::make_shared<std::optional<MatingWriter>>();
  steps.heading = [writer, json](PedigreeRun& run) {
    writer->emplace(run, json);
    (*writer)->Heading();
    return Outcome::Done();
  };
  steps.write = [&job, candidates, writer, tables](PedigreeRun& run) {
    WriteMatings(run, job, *candidates, **writer, *tables);
    return Outcome::Done();
  };
  steps.done = [&job, tables](PedigreeRun&) { tables->List(job.options.output, "the matings", job.options.quiet); };
  return RunPedigreeJob(job.options, steps);
}

}  // namespace

CommandRun SetUpMate(CLI::App& app) {
  auto job = std::make_shared<MateOptions>();
  AddPedigreeOptions(app, job->options);
  app.add_option("--sires", job->sires, "File of candidate sires, one a line")->required()->type_name("FILE");
  app.add_option("--dams", job->dams, "File of candidate dams, one a line")->required()->type_name("FILE");
  app.add_option("--best", job->best, "For each dam only the K sires giving the lowest F, lowest first")
      ->type_name("K")
      ->check(CLI::Range(std::size_t{1}, std::size_t{1000000}));
  app.add_flag("--mean-kinship", job->meanKinship,
               "Also write a table of each sire's mean relationship (and half of it, the mean kinship) with the "
               "dams, beside -o as FILE-mean-kinship.csv");
  app.add_option("--mean-kinship-file", job->meanKinshipFile, "Write that table to FILE (implies --mean-kinship)")
      ->type_name("FILE");
  app.add_option("--format", job->format, "csv (one table a file) or json (every table in one object)")
      ->type_name("csv|json")
      ->capture_default_str();
  return [job] { return RunMate(*job); };
}

}  // namespace inbreed::batch
