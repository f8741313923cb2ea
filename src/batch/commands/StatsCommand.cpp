// `inbreed stats`: figures by cohort (mean F, equivalent complete generations, the individual
// increase in inbreeding and the realized effective size) and the effective numbers of
// founders and ancestors of a reference population; each animal's figures on request.
#include <CLI/CLI.hpp>
#include <cmath>
#include <functional>
#include <memory>

#include "batch/BatchCommands.h"
#include "batch/DiversityTables.h"
#include "batch/JsonText.h"
#include "batch/PedigreeJob.h"
#include "batch/PopulationCommandLine.h"
#include "batch/PopulationStatistics.h"
#include "batch/TableFiles.h"
#include "batch/Progress.h"

namespace inbreed::batch {

namespace {

struct StatsOptions {
  PedigreeOptions options;
  PopulationOptions population;
  std::string animals;  // the file of each animal's figures; empty: none
  std::string origin;   // the file of the reference population's table; empty: named after -o
  std::string coancestry;   // the file of the coancestry between cohorts; empty: named after -o
  std::string meanKinship;  // the file of each animal's mean kinship; empty: none
  std::string intervals;    // the files of the generation intervals and the rate of inbreeding,
  std::string rate;         // with --born; empty: named after -o
  std::string format = "csv";
  std::uint32_t replicates = 1000;  // of the gene drop for Kalinowski's split
  std::uint64_t seed = 1;
  std::vector<std::string> partialNames;  // founders whose part of each animal's F is wanted
  std::vector<AnimalNumber> partialFounders;
};

// The reference population's figures in one line, for standard error when its table goes to
// no file.
std::string OriginLine(const PopulationFigures& figures, int digits) {
  const GeneOrigin& o = figures.origin;
  auto text = [&](double value) {
    if (!std::isfinite(value)) return FigureText(value);
    CsvText number(digits);
    number.Number(value);
    return number.Text();
  };
  return "reference population " + Escaped(figures.reference) + ": animals " + std::to_string(o.referenceAnimals) +
         ", founders " + std::to_string(o.founders) + ", fe " + text(o.effectiveFounders) + ", ancestors " +
         std::to_string(o.ancestors) + ", fa " + text(o.effectiveAncestors) + (o.ancestorsComplete ? "" : " (an upper bound)") +
         ", genes explained " + text(o.explained) + ", mean coancestry " +
         text(figures.coancestry.referenceCoancestry) + ", fg " + text(figures.coancestry.founderGenomeEquivalents) +
         " (-o FILE or --origin FILE writes them as a table)\n";
}

std::string Json(const PopulationFigures& figures, bool withBirthYears, bool withSexes, int digits) {
  std::string json = "{\n  \"cohorts\": [";
  bool first = true;
  for (const CohortRow& row : figures.cohorts) {
    const CohortFigures& f = row.figures;
    json += first ? "\n" : ",\n";
    first = false;
    json += "    {\"cohort\": " + JsonText(row.label) + ", \"animals\": " + std::to_string(f.animals) +
            ", \"mean_F\": " + JsonNumber(f.meanInbreeding, digits) +
            ", \"mean_equivalent_generations\": " + JsonNumber(f.meanEquivalentGenerations, digits) +
            ", \"mean_delta_F\": " + JsonNumber(f.meanIncrease, digits) +
            ", \"delta_F_animals\": " + std::to_string(f.increaseAnimals) +
            ", \"Ne\": " + JsonNumber(f.effectiveSize, digits) +
            ", \"Ne_standard_error\": " + JsonNumber(f.effectiveSizeError, digits) + ", \"completeness\": [";
    for (int g = 0; g < CompletenessGenerations; ++g)
      json += (g ? ", " : "") + JsonNumber(f.meanCompleteness[g], digits);
    json += "]" + CohortDiversityJson(row, digits) + "}";
  }
  const GeneOrigin& o = figures.origin;
  json += "\n  ],\n  \"reference\": {\"population\": " + JsonText(figures.reference) +
          ", \"animals\": " + std::to_string(o.referenceAnimals) + ", \"founders\": " + std::to_string(o.founders) +
          ", \"fe\": " + JsonNumber(o.effectiveFounders, digits) + ", \"ancestors\": " + std::to_string(o.ancestors) +
          ", \"fa\": " + JsonNumber(o.effectiveAncestors, digits) +
          ", \"genes_explained\": " + JsonNumber(o.explained, digits) +
          ", \"fa_complete\": " + (o.ancestorsComplete ? "true" : "false") +
          ", \"mean_coancestry\": " + JsonNumber(figures.coancestry.referenceCoancestry, digits) +
          ", \"fg\": " + JsonNumber(figures.coancestry.founderGenomeEquivalents, digits) + "}" +
          DiversityJson(figures, withBirthYears, withSexes, digits) + "\n}\n";
  return json;
}

void WriteAnimals(OutputFile& file, PedigreeRun& run, const PopulationFigures& figures, const StatsOptions& job) {
  const api::AncestralFigures ancestral = api::ComputeAncestralFigures(
      run.table.parents, run.inbreeding, {.replicates = job.replicates, .seed = job.seed, .founders = job.partialFounders},
      run.pool, [&run](std::string_view stage, double share) { run.progress.Show(stage, share); });
  const std::vector<double>& ballou = ancestral.ballou;
  const GeneDropCounts& drop = ancestral.drop;
  const PartialInbreeding& partial = ancestral.partial;

  CsvWriter out(file, run.options.digits);
  for (std::string_view column :
       {"animal", "F", "maximum_generations", "complete_generations", "equivalent_generations", "delta_F",
        "completeness_1", "completeness_2", "completeness_3", "completeness_4", "completeness_5", "F_ballou", "F_new",
        "F_a_kalinowski", "F_new_standard_error", "F_a_kalinowski_standard_error"})
    out.Field(column);
  for (AnimalNumber founder : job.partialFounders) out.Field("F_partial_" + std::string(run.table.name[founder]));
  out.EndLine();
  const PedigreeDepth& depth = figures.depth;
  for (AnimalNumber a : run.table.AllAnimals()) {
    if (out.Stopped()) break;
    out.Field(run.table.name[a]);
    out.Number(run.inbreeding[a]);
    out.Field(std::to_string(depth.maximumGenerations[a]));
    out.Field(std::to_string(depth.completeGenerations[a]));
    out.Number(depth.equivalentGenerations[a]);
    WriteFigure(out, IndividualIncrease(run.inbreeding[a], depth.equivalentGenerations[a]));
    for (int g = 1; g <= CompletenessGenerations; ++g) out.Number(depth.Completeness(a, g));
    out.Number(ballou[a]);
    const std::uint32_t fresh = drop.autozygous[a] - drop.ancestral[a];
    out.Number(drop.Share(fresh));
    out.Number(drop.Share(drop.ancestral[a]));
    out.Number(drop.StandardError(fresh));
    out.Number(drop.StandardError(drop.ancestral[a]));
    for (std::size_t j = 0; j < partial.founders; ++j) out.Number(partial.Of(a, j));
    out.EndLine();
  }
  out.Flush();
}

Outcome RunStats(StatsOptions& job) {
  if (job.format != "csv" && job.format != "json")
    return Outcome::UsageError("--format is csv or json, not \"" + job.format + "\"");
  const bool toStandardOutput = job.options.output.empty() || job.options.output == "-";
  if (job.animals.empty() && !job.partialNames.empty())
    return Outcome::UsageError("--partial adds columns to the --animals file: give --animals FILE too");
  if (!job.animals.empty() && !toStandardOutput && job.animals == job.options.output)
    return Outcome::UsageError("the --animals file and the output would be one file");
  KeepCohortColumn(job.options, job.population);
  auto input = std::make_shared<PopulationInput>();
  const bool withBirthYears = !job.options.born.empty();
  if (!withBirthYears && !(job.intervals.empty() && job.rate.empty()))
    return Outcome::UsageError("--generation-intervals and --inbreeding-rate need birth years: give --born COLUMN");
  if (job.format == "json" && !(job.origin.empty() && job.coancestry.empty() && job.intervals.empty() && job.rate.empty()))
    return Outcome::UsageError("--format json holds every table; --origin, --coancestry, --generation-intervals and "
                               "--inbreeding-rate are for csv");
  auto tables = std::make_shared<TableFiles>();
  if (job.format == "csv") {
    tables->Add("origin", "the reference population", job.origin);
    tables->Add("coancestry", "the coancestry between cohorts", job.coancestry);
    if (withBirthYears) {
      tables->Add("generation-intervals", "the generation intervals", job.intervals);
      tables->Add("inbreeding-rate", "the rate of inbreeding", job.rate);
    }
  }
  if (!job.meanKinship.empty()) tables->Add("mean-kinship", "the mean kinship to the reference population", job.meanKinship);
  JobSteps steps;
  steps.namesAnimals = true;  // the side files name animals
  steps.otherInputs = PopulationInputs(job.population);
  if (!job.animals.empty()) steps.sideOutputs = {job.animals};
  steps.openOutputs = [&job, tables](PedigreeRun& run, const std::vector<std::string>& inputs) {
    return tables->Open(run.outputs, job.options.output, inputs);
  };
  steps.prepare = [&job, input](PedigreeRun& run) {
    if (Outcome found = api::FindFounders(run.table, job.partialNames, "--partial", job.partialFounders);
        !found.IsDone())
      return found;
    return ReadPopulationInput(job.options, job.population, run.table, *input);
  };
  steps.write = [&job, input, tables, withBirthYears](PedigreeRun& run) {
    run.progress.Show("computing the statistics", 0.0);
    const PopulationFigures figures = api::PopulationFiguresOf(run.table, run.inbreeding, *input, run.pool);
    const bool withSexes = !input->traits.sex.empty();
    // Writes the further table `key` when it goes to a file; true when it does.
    auto table = [&](std::string_view key, const std::function<void(CsvWriter&)>& write) {
      OutputFile* file = tables->File(key);
      if (!file) return false;
      CsvWriter out(*file, job.options.digits);
      write(out);
      out.Flush();
      return true;
    };
    if (job.format == "json") {
      run.csv.Flush();
      run.output.Write(Json(figures, withBirthYears, withSexes, job.options.digits));
    } else {
      WriteCohorts(run.csv, figures);
      if (!table("origin", [&](CsvWriter& out) { WriteOrigin(out, figures); }) && !job.options.quiet)
        WriteMessage(OriginLine(figures, job.options.digits));
      table("coancestry", [&](CsvWriter& out) { WriteCoancestry(out, figures); });
      table("generation-intervals", [&](CsvWriter& out) { WriteGenerationIntervals(out, figures, withSexes); });
      table("inbreeding-rate", [&](CsvWriter& out) { WriteInbreedingRate(out, figures); });
    }
    table("mean-kinship", [&](CsvWriter& out) { WriteMeanKinship(out, run.table, figures); });
    if (!job.animals.empty()) WriteAnimals(run.side.front(), run, figures, job);
    return Outcome::Done();
  };
  steps.done = [&job, tables](PedigreeRun&) {
    tables->List(job.options.output, job.format == "json" ? "the figures" : "the cohorts", job.options.quiet);
  };
  return RunPedigreeJob(job.options, steps);
}

}  // namespace

CommandRun SetUpStats(CLI::App& app) {
  auto job = std::make_shared<StatsOptions>();
  AddPedigreeOptions(app, job->options, Calculation | BirthAndSex);
  AddPopulationOptions(app, job->population);
  app.add_option("--animals", job->animals,
                 "Also write each animal's F, generations traced (maximum, complete), equivalent complete "
                 "generations, increase in inbreeding, completeness of five generations and ancestral "
                 "inbreeding (Ballou's; Kalinowski's new and ancestral parts by gene dropping) to FILE")
      ->type_name("FILE");
  app.add_option("--mean-kinship", job->meanKinship,
                 "Write every animal's mean kinship with the reference population to FILE, lowest first")
      ->type_name("FILE");
  app.add_option("--coancestry", job->coancestry,
                 "Write the mean coancestry within and between cohorts to FILE (default: beside -o, named "
                 "FILE-coancestry.csv)")
      ->type_name("FILE");
  app.add_option("--generation-intervals", job->intervals,
                 "With --born: write the generation intervals by cohort and pathway to FILE (default: beside -o, "
                 "named FILE-generation-intervals.csv)")
      ->type_name("FILE");
  app.add_option("--inbreeding-rate", job->rate,
                 "With --born: write the rate of inbreeding per year and per generation and its Ne to FILE "
                 "(default: beside -o, named FILE-inbreeding-rate.csv)")
      ->type_name("FILE");
  app.add_option("--replicates", job->replicates,
                 "Replicates of the gene drop that splits each animal's F into Kalinowski's new and ancestral parts")
      ->capture_default_str()
      ->check(CLI::Range(1u, 100000000u));
  app.add_option("--seed", job->seed, "Seed of the gene drop: the same seed gives the same figures")
      ->capture_default_str();
  app.add_option("--partial", job->partialNames,
                 "Founders (names separated by commas) whose part of each animal's F the --animals file adds")
      ->delimiter(',')
      ->type_name("FOUNDERS");
  app.add_option("--origin", job->origin,
                 "Write the reference population's founders, ancestors, fe and fa to FILE (default: beside -o, "
                 "named FILE-origin.csv; with standard output they are summed up on standard error)")
      ->type_name("FILE");
  app.add_option("--format", job->format, "csv (one table a file) or json (every table in one object)")
      ->type_name("csv|json")
      ->capture_default_str();
  return [job] { return RunStats(*job); };
}

}  // namespace inbreed::batch
