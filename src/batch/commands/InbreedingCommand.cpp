// `inbreed inbreeding`: animal, sire, dam and F of every line of the pedigree, in input order.
#include <CLI/CLI.hpp>
#include <memory>
#include <vector>

#include "batch/BatchCommands.h"
#include "batch/BlockFormatting.h"
#include "batch/PedigreeJob.h"

namespace inbreed::batch {

namespace {

// The lines of input positions [first, end) appended to `text`. Parents' names lie anywhere
// in memory, and so do the animals' own entries and names when the lines are not parents
// first (a name lies where it was first read): the own entries are fetched ahead, then the
// parents' entries, then the texts.
void FormatLines(const PedigreeRun& run, std::size_t first, std::size_t end, CsvText& text) {
  const PedigreeTable& table = run.table;
  const std::vector<AnimalNumber>& order = table.inputOrder;
  constexpr std::size_t OwnAhead = 64, EntryAhead = 32, TextAhead = 16;
  const std::string_view unknown = run.options.unknownParentText ? *run.options.unknownParentText : table.name[0];
  for (std::size_t k = first; k < end; ++k) {
    if (k + OwnAhead < end) {
      const AnimalNumber ahead = order[k + OwnAhead];
      __builtin_prefetch(&table.name[ahead]);
      __builtin_prefetch(&table.parents.sire[ahead]);
      __builtin_prefetch(&table.parents.dam[ahead]);
      __builtin_prefetch(&run.inbreeding[ahead]);
    }
    if (k + EntryAhead < end) {
      __builtin_prefetch(&table.name[table.parents.sire[order[k + EntryAhead]]]);
      __builtin_prefetch(&table.name[table.parents.dam[order[k + EntryAhead]]]);
    }
    if (k + TextAhead < end) {
      __builtin_prefetch(table.name[order[k + TextAhead]].data());
      __builtin_prefetch(table.name[table.parents.sire[order[k + TextAhead]]].data());
      __builtin_prefetch(table.name[table.parents.dam[order[k + TextAhead]]].data());
    }
    const AnimalNumber animal = order[k];
    text.Field(table.name[animal]);
    for (const AnimalNumber parent : {table.parents.sire[animal], table.parents.dam[animal]})
      text.Field(parent == UnknownParent ? unknown : table.name[parent]);
    text.Number(run.inbreeding[animal]);
    text.EndLine();
  }
}

// Blocks of lines are formatted on every thread and written in input order.
Outcome WriteInbreeding(PedigreeRun& run) {
  FormatCsvInBlocks(run.pool, run.table.inputOrder.size(), run.csv, run.progress,
                    [&run](std::size_t first, std::size_t end, CsvText& block) { FormatLines(run, first, end, block); });
  return Outcome::Done();
}

}  // namespace

CommandRun SetUpInbreeding(CLI::App& app) {
  auto options = std::make_shared<PedigreeOptions>();
  AddPedigreeOptions(app, *options);
  AddUnknownParentOutputOption(app, *options, "an empty field");
  return [options] {
    JobSteps steps;
    steps.releaseLineDetails = true;
    steps.fixedHeading = "animal,sire,dam,F\n";
    steps.write = WriteInbreeding;
    return RunPedigreeJob(*options, steps);
  };
}

}  // namespace inbreed::batch
