// `inbreed inbreeding`: animal, sire, dam and F of every line of the pedigree, in input order.
#include "batch/Commands.h"
#include "batch/CsvWriter.h"
#include "batch/PedigreeJob.h"

namespace inbreed::batch {

int RunInbreeding(const PedigreeOptions& options) {
  Progress progress;
  PedigreeTable table;
  if (const int status = LoadPedigree(options, table); status != Success) return status;
  std::vector<double> inbreeding;
  if (const int status = ComputeTableInbreeding(options, table, progress, inbreeding); status != Success)
    return status;

  CsvWriter out;
  std::string error;
  if (!out.Open(options.output, error)) {
    ReportProblem(error);
    return UsageError;
  }
  for (std::string_view heading : {"animal", "sire", "dam", "F"}) out.Field(heading);
  out.EndLine();
  std::size_t written = 0;
  for (AnimalNumber animal : table.inputOrder) {
    out.Field(table.name[animal]);
    out.Field(table.name[table.parents.sire[animal]]);
    out.Field(table.name[table.parents.dam[animal]]);
    out.Number(inbreeding[animal]);
    out.EndLine();
    if (++written % 65536 == 0)
      progress.Show("writing", static_cast<double>(written) / static_cast<double>(table.inputOrder.size()));
  }
  if (!out.Close(error)) {
    ReportProblem(error);
    return UsageError;
  }
  return Success;
}

}  // namespace inbreed::batch
