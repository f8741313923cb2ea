// `inbreed inbreeding`: animal, sire, dam and F of every line of the pedigree, in input order.
#include <CLI/CLI.hpp>
#include <memory>

#include "batch/BatchCommands.h"
#include "batch/PedigreeJob.h"

namespace inbreed::batch {

namespace {

Outcome WriteInbreeding(PedigreeRun& run) {
  const PedigreeTable& table = run.table;
  CsvWriter& out = run.csv;
  // Parents' names lie anywhere in memory; their entries and texts are fetched ahead.
  const std::vector<AnimalNumber>& order = table.inputOrder;
  constexpr std::size_t EntryAhead = 32, TextAhead = 16;
  for (std::size_t k = 0; k < order.size() && !out.Stopped(); ++k) {
    if (k + EntryAhead < order.size()) {
      __builtin_prefetch(&table.name[table.parents.sire[order[k + EntryAhead]]]);
      __builtin_prefetch(&table.name[table.parents.dam[order[k + EntryAhead]]]);
    }
    if (k + TextAhead < order.size()) {
      __builtin_prefetch(table.name[table.parents.sire[order[k + TextAhead]]].data());
      __builtin_prefetch(table.name[table.parents.dam[order[k + TextAhead]]].data());
    }
    const AnimalNumber animal = order[k];
    out.Field(table.name[animal]);
    out.Field(table.name[table.parents.sire[animal]]);
    out.Field(table.name[table.parents.dam[animal]]);
    out.Number(run.inbreeding[animal]);
    out.EndLine();
    if ((k + 1) % 65536 == 0)
      run.progress.Show("writing", static_cast<double>(k + 1) / static_cast<double>(order.size()));
  }
  return Outcome::Done();
}

}  // namespace

CommandRun SetUpInbreeding(CLI::App& app) {
  auto options = std::make_shared<PedigreeOptions>();
  AddPedigreeOptions(app, *options);
  return [options] {
    JobSteps steps;
    steps.releaseLineDetails = true;
    steps.fixedHeading = "animal,sire,dam,F\n";
    steps.write = WriteInbreeding;
    return RunPedigreeJob(*options, steps);
  };
}

}  // namespace inbreed::batch
