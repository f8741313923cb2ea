// `inbreed draw`: the pedigree of one or more animals drawn as SVG, alone or in an HTML page:
// ancestors to the right, descendants to the left, the repeated ancestors marked and the
// lines of descent that make an animal inbred highlighted.
#include <CLI/CLI.hpp>
#include <memory>

#include "batch/AnimalTraits.h"
#include "batch/BatchCommands.h"
#include "batch/DrawingFile.h"
#include "batch/NameIndex.h"
#include "batch/PedigreeJob.h"

namespace inbreed::batch {

namespace {

struct DrawJob {
  PedigreeOptions options;
  std::vector<std::string> names;
  int generations = 4, descendants = 0;
  std::vector<AnimalNumber> animals;
  AnimalTraits traits;
};

Outcome Prepare(DrawJob& job, PedigreeRun& run) {
  const NameIndex index = NameIndex::Of(run.table.name);
  for (const std::string& name : job.names) {
    const AnimalNumber animal = index.Find(name);
    if (animal == UnknownParent) return Outcome::UsageError("animal " + name + " is not in " + run.table.source);
    job.animals.push_back(animal);
  }
  Findings findings(MessagesPerProblem);
  if (Outcome read = ReadAnimalTraits(job.options, run.table, job.traits, findings); !read.IsDone()) return read;
  PrintFindings(findings, run.table.source, run.table.lineWord, job.options.quiet);
  return Outcome::Done();
}

Outcome Write(DrawJob& job, PedigreeRun& run) {
  const SortedPedigree& pedigree = run.table.parents;
  const std::vector<std::vector<AnimalNumber>> offspring =
      job.descendants > 0 ? OffspringLists(pedigree) : std::vector<std::vector<AnimalNumber>>{};
  std::vector<DrawnPedigree> drawings;
  for (std::size_t k = 0; k < job.animals.size(); ++k) {
    const AnimalNumber animal = job.animals[k];
    DrawnPedigree& d = drawings.emplace_back();
    d.title = run.table.name[animal];
    d.inbreeding = run.inbreeding[animal];
    d.layout = LayOutPedigree(pedigree, offspring, animal, job.generations, job.descendants);
    d.svg = PedigreeSvg(d.layout, "pedigree-" + std::to_string(k + 1),
                        [&](AnimalNumber a) { return AnimalBox(run.table, run.inbreeding, job.traits, a); });
  }
  run.output.Write(DrawingFile(drawings, NamesSvgFile(job.options.output), !job.traits.sex.empty()));
  return Outcome::Done();
}

}  // namespace

CommandRun SetUpDraw(CLI::App& app) {
  auto job = std::make_shared<DrawJob>();
  AddPedigreeOptions(app, job->options, BaseInbreedingFile | Output | BirthAndSex);
  app.add_option("ANIMAL", job->names, "Animals whose pedigrees are drawn")->required();
  app.add_option("--generations", job->generations, "Generations of ancestors drawn")
      ->capture_default_str()
      ->check(CLI::Range(1, 10));
  app.add_option("--descendants", job->descendants, "Generations of descendants drawn")
      ->capture_default_str()
      ->check(CLI::Range(0, 5));
  return [job] {
    const std::string& output = job->options.output;
    if (!NamesSvgFile(output) && !output.ends_with(".html"))
      return Outcome::UsageError("-o names the drawing: a FILE.svg or FILE.html");
    JobSteps steps;
    steps.prepare = [job](PedigreeRun& run) { return Prepare(*job, run); };
    steps.write = [job](PedigreeRun& run) { return Write(*job, run); };
    return RunPedigreeJob(job->options, steps);
  };
}

}  // namespace inbreed::batch
