// `inbreed report`: one HTML page with what `check` says of the pedigree, the distribution of
// F, mean F, Ne and completeness by cohort, the founders and ancestors of the reference
// population, the most inbred animals and the most used sires. Its figures are those `stats`
// computes for the same options.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

#include "batch/BatchCommands.h"
#include "batch/CheckSummary.h"
#include "batch/PedigreeJob.h"
#include "batch/DrawingFile.h"
#include "batch/FaultyLines.h"
#include "batch/PedigreeReader.h"
#include "batch/PopulationCommandLine.h"
#include "batch/PopulationStatistics.h"
#include "batch/ReportPage.h"
#include "batch/Progress.h"

namespace inbreed::batch {

namespace {

constexpr std::size_t TableRows = 20;

struct ReportOptions {
  ReportOptions() { options.digits = 10; }  // the downloads hold more digits than the page
  PedigreeOptions options;
  PopulationOptions population;
  int maxInterval = 30;
};

// The classes breeders speak in: not inbred, and up to the F of offspring of second cousins
// (3.125 %), of first cousins (6.25 %), of half sibs (12.5 %), of full sibs or parent and
// offspring (25 %), and above.
void Histogram(const PedigreeTable& table, const std::vector<double>& inbreeding, ReportContent& content) {
  constexpr double Bounds[] = {0.0, 0.03125, 0.0625, 0.125, 0.25};
  content.histogramLabels = {"0", "\u2264 3.125 %", "\u2264 6.25 %", "\u2264 12.5 %", "\u2264 25 %", "> 25 %"};
  content.histogramCounts.assign(content.histogramLabels.size(), 0.0);
  for (AnimalNumber a = 1; a <= table.Count(); ++a) {
    std::size_t k = 0;
    while (k < std::size(Bounds) && inbreeding[a] > Bounds[k]) ++k;
    content.histogramCounts[k] += 1;
  }
}

// Three generations of an animal's ancestors, as `draw` shows them.
std::string Drawing(const PedigreeTable& table, const std::vector<double>& inbreeding, const PopulationInput& input,
                    AnimalNumber animal, std::size_t place) {
  const PedigreeDrawing layout = LayOutPedigree(table.parents, {}, animal, 3, 0);
  return PedigreeSvg(layout, "pedigree-" + std::to_string(place + 1),
                     [&](AnimalNumber a) { return AnimalBox(table, inbreeding, input.traits, a); });
}

void Leaders(const PedigreeTable& table, const std::vector<double>& inbreeding, const PopulationInput& input,
             ReportContent& content) {
  std::vector<AnimalNumber> animals = table.AllAnimals();
  const std::size_t shown = std::min(TableRows, animals.size());
  std::partial_sort(animals.begin(), animals.begin() + static_cast<std::ptrdiff_t>(shown), animals.end(),
                    [&](AnimalNumber x, AnimalNumber y) {
                      return inbreeding[x] != inbreeding[y] ? inbreeding[x] > inbreeding[y] : x < y;
                    });
  for (std::size_t i = 0; i < shown; ++i) {
    const AnimalNumber a = animals[i];
    content.mostInbred.push_back({std::string(table.name[a]), std::string(table.name[table.parents.sire[a]]),
                                  std::string(table.name[table.parents.dam[a]]),
                                  input.cohortOf.empty() ? std::string() : std::string(input.cohortOf[a]),
                                  inbreeding[a], Drawing(table, inbreeding, input, a, i)});
  }

  std::vector<std::size_t> offspring(table.Count() + 1, 0);
  std::vector<double> offspringInbreeding(table.Count() + 1, 0.0);
  std::vector<AnimalNumber> sires;
  for (AnimalNumber a = 1; a <= table.Count(); ++a) {
    const AnimalNumber sire = table.parents.sire[a];
    if (sire == UnknownParent) continue;
    if (offspring[sire]++ == 0) sires.push_back(sire);
    offspringInbreeding[sire] += inbreeding[a];
  }
  const std::size_t used = std::min(TableRows, sires.size());
  std::partial_sort(sires.begin(), sires.begin() + static_cast<std::ptrdiff_t>(used), sires.end(),
                    [&](AnimalNumber x, AnimalNumber y) {
                      return offspring[x] != offspring[y] ? offspring[x] > offspring[y] : x < y;
                    });
  for (std::size_t i = 0; i < used; ++i) {
    const AnimalNumber s = sires[i];
    content.mostUsedSires.push_back(
        {std::string(table.name[s]), offspring[s], offspringInbreeding[s] / static_cast<double>(offspring[s])});
  }
}

// What the figures of a pedigree with errors leave out, by reason, with the first lines of
// each in input order.
std::vector<LeftOutLines> LeftOut(const PedigreeTable& table, const std::vector<LeftOutBecause>& because) {
  constexpr std::size_t LinesNamed = 20;
  const std::pair<LeftOutBecause, const char*> reasons[] = {
      {LeftOutBecause::Loop, "in a loop or descended from one: their ancestors have no order"},
      {LeftOutBecause::OwnParent, "named as their own parent"},
      {LeftOutBecause::SireIsDam, "whose sire is their dam"},
      {LeftOutBecause::Descendant, "descended from an animal left out, whose inbreeding rests on it"},
  };
  std::vector<LeftOutLines> out;
  for (const auto& [reason, text] : reasons) {
    LeftOutLines lines{text, 0, {}};
    for (AnimalNumber a : table.AllAnimals()) {
      if (because[a] != reason) continue;
      if (++lines.animals <= LinesNamed) lines.lines.push_back(table.line[a]);
    }
    if (lines.animals != 0) out.push_back(std::move(lines));
  }
  return out;
}

// Parts from the common path at the reading: the findings about the pedigree and its birth
// years and sexes go onto the page, and a pedigree with errors still gets its page, with the
// figures of the animals the errors leave computable.
Outcome RunReport(ReportOptions& job) {
  KeepCohortColumn(job.options, job.population);
  const PedigreeOptions& options = job.options;
  PedigreeRun run(options);
  std::vector<std::string> inputs = options.Inputs();
  for (const std::string& file : PopulationInputs(job.population)) inputs.push_back(file);
  if (Outcome opened = run.OpenOutputs(inputs); !opened.IsDone()) return opened;
  if (run.outputs.Stopped()) return run.outputs.Abandon();

  Progress& progress = run.progress;
  PedigreeTable& table = run.table;
  Findings findings(MessagesPerProblem);
  if (Outcome read = run.Read(findings); !read.IsDone()) return read;
  const bool sorted = !findings.HasErrors() && SortByAncestry(table, findings, &run.pool);
  PopulationInput input;
  if (Outcome read = ReadPopulationInput(options, job.population, table, input, &findings); !read.IsDone())
    return read;
  CheckAnimalTraits(table, input.traits, job.maxInterval, findings);
  ReportContent content;
  // The page names the input by its file name alone, which is what its readers need.
  content.source = std::filesystem::path(table.source).filename().string();
  content.lineWord = table.lineWord;
  content.findings = &findings;
  content.digits = options.digits;
  content.hasErrors = findings.HasErrors() || !sorted;
  if (content.hasErrors) {
    WriteMessage(findings.Text(table.source, table.lineWord, false));
    // On standard output a failed command writes nothing, so the page is for a file only.
    const bool toFile = !options.output.empty() && options.output != "-";
    if (!toFile) return Outcome::PedigreeError(table.source + " has errors; run \"inbreed check\" for a full report");
    const std::vector<LeftOutBecause> because = FaultyAnimals(table, findings);
    content.leftOut = LeftOut(table, because);
    LeaveOut(table, because, &run.pool);
    input = PopulationInput();
    Findings again(1);  // the findings of the animals left are those of the whole, found above
    if (Outcome read = ReadPopulationInput(options, job.population, table, input, &again); !read.IsDone())
      return read;
  }
  const auto finish = [&]() -> Outcome {
    if (Outcome committed = run.Commit(); !committed.IsDone()) return committed;
    if (!content.hasErrors) return Outcome::Done();
    return Outcome::PedigreeError(table.source + " has errors (the page " + options.output +
                                  " lists them); run \"inbreed check\" for a full report");
  };
  std::istringstream notes(ReadingNote(table));
  for (std::string line; std::getline(notes, line);) content.notes.push_back(line);
  if (table.Count() == 0) {
    content.summary = "summary: no animal is left to compute";
    run.output.Write(ReportPage(content));
    return finish();
  }
  std::vector<double> known;
  if (Outcome read = run.ReadBaseInbreedingFile(known); !read.IsDone()) return read;
  table.ReleaseNameIndex();  // the side files are read
  run.ComputeInbreeding(std::move(known));
  const std::vector<double>& inbreeding = run.inbreeding;
  content.summary = CheckSummary(table, true, &inbreeding);
  if (content.hasErrors) content.summary += " (of the animals left)";

  progress.Show("computing the statistics", 0.0);
  const PopulationFigures figures = api::PopulationFiguresOf(table, inbreeding, input, run.pool);
  content.figures = &figures;
  content.byCohort = input.byCohort;
  content.withBirthYears = !input.traits.born.empty();
  content.withSexes = !input.traits.sex.empty();
  Histogram(table, inbreeding, content);
  Leaders(table, inbreeding, input, content);
  run.output.Write(ReportPage(content));
  return finish();
}

}  // namespace

CommandRun SetUpReport(CLI::App& app) {
  auto job = std::make_shared<ReportOptions>();
  AddPedigreeOptions(app, job->options, BaseInbreedingFile | BirthAndSex);
  AddOutputOption(app, job->options.output, "the page");
  app.add_option("--digits", job->options.digits, "Decimals of the figures in the tables the page offers as CSV")
      ->check(CLI::Range(0, CsvWriter::MaxDigits))
      ->capture_default_str()
      ->type_name("N");
  AddPopulationOptions(app, job->population);
  AddMaxIntervalOption(app, job->maxInterval);
  return [job] { return RunReport(*job); };
}

}  // namespace inbreed::batch
