// `inbreed mate`: the expected inbreeding of the offspring of candidate sires with candidate
// dams, half the additive relationship of the two: every pair, or the sires giving the lowest
// values for each dam; and each sire's mean relationship with the dams.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "batch/AnimalList.h"
#include "batch/AnimalTraits.h"
#include "batch/BatchCommands.h"
#include "batch/Calculations.h"
#include "batch/DrawingFile.h"
#include "batch/JsonText.h"
#include "batch/PedigreeJob.h"
#include "batch/SvgCharts.h"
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
  std::string draw;  // SIRE,DAM: draw that mating's offspring instead of writing the table
  int generations = 4;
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

// The sire and dam of `pair`, "SIRE,DAM". A name may hold a comma itself: the pair is split at
// the comma that leaves two animals of the pedigree.
Outcome FindPair(const std::string& pair, const PedigreeTable& table, AnimalNumber& sire, AnimalNumber& dam) {
  const std::size_t first = pair.find(',');
  if (first == std::string::npos || first == 0 || first + 1 == pair.size())
    return Outcome::UsageError("--draw names a mating as SIRE,DAM, not \"" + pair + "\"");
  for (std::size_t comma = first; comma != std::string::npos; comma = pair.find(',', comma + 1)) {
    sire = table.NumberOf(std::string_view(pair).substr(0, comma));
    dam = table.NumberOf(std::string_view(pair).substr(comma + 1));
    if (sire != UnknownParent && dam != UnknownParent) return Outcome::Done();
  }
  const std::string sireName = pair.substr(0, first), damName = pair.substr(first + 1);
  const std::string missing = table.NumberOf(sireName) == UnknownParent ? "sire " + sireName : "dam " + damName;
  return Outcome::UsageError("--draw " + pair + ": " + Escaped(missing) + " is not in " + table.source);
}

// With the pedigree's sexes the pair must be a male and a female (an unknown sex passes).
Outcome CheckPairSexes(const PedigreeTable& table, const AnimalTraits& traits, AnimalNumber sire, AnimalNumber dam) {
  if (traits.sex.empty()) return Outcome::Done();
  if (traits.sex[sire] == Sex::Female)
    return Outcome::UsageError("--draw: sire " + Escaped(table.name[sire]) + " is recorded as female in " + table.source);
  if (traits.sex[dam] == Sex::Male)
    return Outcome::UsageError("--draw: dam " + Escaped(table.name[dam]) + " is recorded as male in " + table.source);
  return Outcome::Done();
}

// The pedigree of the offspring the mating would have: an animal added after the others,
// with the pair as its parents and half their relationship as its F.
Outcome DrawMating(PedigreeRun& run, const MateOptions& job, AnimalNumber sire, AnimalNumber dam,
                   const AnimalTraits& traits) {
  const AnimalNumber sires[] = {sire}, dams[] = {dam};
  double relationship = 0;
  ForEachMating(run.table.parents, run.inbreeding, sires, dams, run.pool,
                [&](std::size_t, std::size_t, double a) { relationship = a; });
  SortedPedigree pedigree = run.table.parents;
  pedigree.sire.push_back(sire);
  pedigree.dam.push_back(dam);
  const AnimalNumber offspring = pedigree.Count();
  std::vector<double> inbreeding = run.inbreeding;
  inbreeding.push_back(0.5 * relationship);
  const std::string sireName(run.table.name[sire]), damName(run.table.name[dam]);
  const std::string name = sireName + " \u00d7 " + damName;

  DrawnPedigree d;
  d.title = "offspring of " + name;
  d.inbreeding = inbreeding[offspring];
  d.layout = LayOutPedigree(pedigree, {}, offspring, job.generations, 0);
  d.svg = PedigreeSvg(d.layout, "pedigree-1", [&](AnimalNumber a) {
    if (a != offspring) return AnimalBox(run.table, inbreeding, traits, a);
    BoxText t;
    t.name = name;
    t.inbreeding = inbreeding[a];
    return t;
  });
  const std::string note = "The box at the left, " + HtmlEscape(name) +
                           ", is the offspring the mating would have; its F is the mating's, half the additive "
                           "relationship of its sire and dam.";
  run.output.Write(DrawingFile({d}, NamesSvgFile(job.options.output), !traits.sex.empty(), note));
  return Outcome::Done();
}

Outcome RunMatingDrawing(const MateOptions& job) {
  const std::string& output = job.options.output;
  if (!NamesSvgFile(output) && !output.ends_with(".html"))
    return Outcome::UsageError("-o names the drawing of --draw: a FILE.svg or FILE.html");
  if (!job.sires.empty() || !job.dams.empty() || job.best != 0 || job.meanKinship || !job.meanKinshipFile.empty() ||
      job.format != "csv")
    return Outcome::UsageError("--draw draws one mating: --sires, --dams, --best, --mean-kinship and --format are "
                               "for the table of matings");
  struct Pair {
    AnimalNumber sire = UnknownParent, dam = UnknownParent;
    AnimalTraits traits;
  };
  auto pair = std::make_shared<Pair>();
  JobSteps steps;
  steps.namesAnimals = true;
  steps.prepare = [&job, pair](PedigreeRun& run) {
    if (Outcome found = FindPair(job.draw, run.table, pair->sire, pair->dam); !found.IsDone()) return found;
    Findings findings(MessagesPerProblem);
    if (Outcome read = ReadAnimalTraits(job.options, run.table, pair->traits, findings); !read.IsDone()) return read;
    PrintFindings(findings, run.table.source, run.table.lineWord, job.options.quiet);
    if (Outcome sexes = CheckPairSexes(run.table, pair->traits, pair->sire, pair->dam); !sexes.IsDone()) return sexes;
    if (pair->sire == pair->dam && !job.options.quiet)
      WriteMessage("warning: " + Escaped(run.table.name[pair->sire]) + " is sire and dam: the mating is a selfing\n");
    return Outcome::Done();
  };
  steps.write = [&job, pair](PedigreeRun& run) { return DrawMating(run, job, pair->sire, pair->dam, pair->traits); };
  return RunPedigreeJob(job.options, steps);
}

Outcome RunMate(const MateOptions& job) {
  if (!job.draw.empty()) return RunMatingDrawing(job);
  if (job.sires.empty() || job.dams.empty())
    return Outcome::UsageError(std::string(job.sires.empty() ? "--sires" : "--dams") +
                               " FILE is needed (or --draw SIRE,DAM to draw one mating)");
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
  // The relationships read the inbreeding of the columns' animals and their ancestors only.
  steps.inbreedingOf = [candidates] {
    const std::span<const AnimalNumber> columns = MatingColumns(candidates->sires, candidates->dams);
    return std::vector<AnimalNumber>(columns.begin(), columns.end());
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
  AddPedigreeOptions(app, job->options, Calculation | BirthAndSex);
  app.add_option("--sires", job->sires, "File of candidate sires, one a line")->type_name("FILE");
  app.add_option("--dams", job->dams, "File of candidate dams, one a line")->type_name("FILE");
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
  app.add_option("--draw", job->draw,
                 "Draw the pedigree of the offspring of one mating, SIRE,DAM (a name with a comma is split where "
                 "both halves are animals), with its F, to -o FILE.svg or FILE.html; with --sex the pair must be "
                 "a male and a female")
      ->type_name("SIRE,DAM");
  app.add_option("--generations", job->generations, "With --draw: generations of ancestors drawn")
      ->capture_default_str()
      ->check(CLI::Range(1, 10));
  return [job] { return RunMate(*job); };
}

}  // namespace inbreed::batch
