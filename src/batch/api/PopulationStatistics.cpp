// The population figures and the order of their tables' rows, shared by `stats` and the
// bindings so that both give the same numbers in the same rows.
#include "batch/PopulationStatistics.h"

#include <algorithm>

#include "batch/Calculations.h"

namespace inbreed::api {

Outcome FindFounders(const batch::PedigreeTable& table, const std::vector<std::string>& names,
                     std::string_view option, std::vector<AnimalNumber>& founders) {
  const std::string lead = std::string(option) + ": ";
  for (const std::string& name : names) {
    const AnimalNumber animal = table.NumberOf(name);
    if (animal == batch::UnknownParent)
      return Outcome::UsageError(lead + "animal " + name + " is not in " + table.source);
    if (table.parents.sire[animal] != batch::UnknownParent || table.parents.dam[animal] != batch::UnknownParent)
      return Outcome::UsageError(lead + name + " has a known parent; partial inbreeding is due to founders");
    if (std::find(founders.begin(), founders.end(), animal) == founders.end()) founders.push_back(animal);
  }
  return Outcome::Done();
}

batch::PopulationFigures PopulationFiguresOf(const batch::PedigreeTable& table, const std::vector<double>& inbreeding,
                                             const batch::PopulationInput& input, batch::WorkerPool& pool) {
  return batch::ComputePopulationFigures(table.parents, inbreeding, input.cohortOf, input.reference, input.referenceName,
                                         {input.traits.born, input.traits.sex}, &pool);
}

AncestralFigures ComputeAncestralFigures(const batch::SortedPedigree& pedigree, const std::vector<double>& inbreeding,
                                         const AncestralSettings& settings, batch::WorkerPool& pool,
                                         const std::function<void(std::string_view, double)>& progress) {
  AncestralFigures figures;
  figures.ballou = batch::BallouAncestralInbreeding(pedigree, inbreeding);
  progress("dropping genes", 0.0);
  figures.drop = batch::DropGenes(pedigree, {.replicates = settings.replicates,
                                             .seed = settings.seed,
                                             .pool = &pool,
                                             .progress = [&progress](double share) { progress("dropping genes", share); }});
  progress("computing partial inbreeding", 0.0);
  figures.partial = batch::ComputePartialInbreeding(pedigree, settings.founders);
  return figures;
}

std::vector<AnimalNumber> MeanKinshipOrder(const batch::PedigreeTable& table, const batch::PopulationFigures& figures) {
  const std::vector<double>& kinship = figures.coancestry.meanKinship;
  std::vector<AnimalNumber> animals = table.AllAnimals();
  std::stable_sort(animals.begin(), animals.end(), [&](AnimalNumber x, AnimalNumber y) { return kinship[x] < kinship[y]; });
  return animals;
}

void ForCohortPairs(const batch::PopulationFigures& figures,
                    const std::function<void(std::size_t, std::size_t, double)>& visit) {
  const batch::Coancestry& c = figures.coancestry;
  if (c.betweenCohorts.empty()) return;
  for (std::size_t x = 0; x < c.cohorts; ++x)
    for (std::size_t y = x; y < c.cohorts; ++y) visit(x, y, c.betweenCohorts[x * c.cohorts + y]);
}

void ForIntervals(const batch::PopulationFigures& figures, bool withSexes,
                  const std::function<void(const std::string&, std::size_t, const batch::Interval&)>& visit) {
  auto rows = [&](const std::string& label, const batch::CohortParents& parents) {
    for (std::size_t p = 0; p < batch::Pathways; ++p)
      if ((withSexes || p >= batch::SireOffspring) && parents.intervals[p].pairs > 0)
        visit(label, p, parents.intervals[p]);
  };
  for (const batch::CohortRow& row : figures.cohorts) rows(row.label, row.parents);
  rows("all", figures.allParents);
}

Outcome Statistics(const Request& request, const Pedigree& pedigree, const StatisticsOptions& options,
                   PopulationStats& stats) {
  const batch::PedigreeTable& table = pedigree.table;
  AncestralSettings& settings = stats.ancestralSettings;
  if (Outcome found = FindFounders(table, options.partial, "partial", settings.founders); !found.IsDone()) return found;
  if (options.replicates == 0) return Outcome::UsageError("replicates is at least 1");
  settings.replicates = options.replicates;
  settings.seed = options.seed;
  stats.inbreeding = Inbreeding(request, pedigree);
  if (request.checkpoint) request.checkpoint();
  const batch::PopulationInput& input = pedigree.population;
  stats.figures = PopulationFiguresOf(table, stats.inbreeding, input, *pedigree.pool);
  stats.withBirthYears = !input.traits.born.empty();
  stats.withSexes = !input.traits.sex.empty();
  if (request.checkpoint) request.checkpoint();
  if (options.animals)
    stats.ancestral = ComputeAncestralFigures(table.parents, stats.inbreeding, settings, *pedigree.pool,
                                              [&request](std::string_view, double) {
                                                if (request.checkpoint) request.checkpoint();
                                              });
  return Outcome::Done();
}

}  // namespace inbreed::api
