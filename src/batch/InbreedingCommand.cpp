// `inbreed inbreeding`: animal, sire, dam and F of every line of the pedigree, in input order.
#include "batch/Commands.h"
#include "batch/CsvWriter.h"
#include "batch/PedigreeJob.h"

namespace inbreed::batch {

int RunInbreeding(const PedigreeOptions& options) {
  Progress progress;
  PedigreeTable table;
  if (const int status = LoadPedigree(options, table, progress); status != Success) return status;
  // Line numbers and flags serve only messages, which are all written by now; the
  // calculation gets their room.
  table.line = {};
  table.flags = {};
  std::vector<double> inbreeding;
  if (const int status = ComputeTableInbreeding(options, table, progress, inbreeding); status != Success)
    return status;

  CsvWriter out;
  if (const int status = OpenOutput(options, out); status != Success) return status;
  std::string error;
  for (std::string_view heading : {"animal", "sire", "dam", "F"}) out.Field(heading);
  out.EndLine();
  // Parents' names lie anywhere in memory; their entries and texts are fetched ahead.
  const std::vector<AnimalNumber>& order = table.inputOrder;
  constexpr std::size_t EntryAhead = 32, TextAhead = 16;
  for (std::size_t k = 0; k < order.size(); ++k) {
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
    out.Number(inbreeding[animal]);
    out.EndLine();
    if ((k + 1) % 65536 == 0) progress.Show("writing", static_cast<double>(k + 1) / static_cast<double>(order.size()));
  }
  if (!out.Close(error)) {
    ReportProblem(error);
    return UsageError;
  }
  return Success;
}

}  // namespace inbreed::batch
