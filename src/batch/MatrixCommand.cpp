// `inbreed matrix`: the whole additive relationship matrix as CSV, computed four columns at a
// time and written as it goes, after checking that the matrix would fit in memory.
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "batch/Commands.h"
#include "batch/CsvWriter.h"
#include "batch/PedigreeJob.h"
#include "batch/engine/RelationshipColumns.h"

namespace inbreed::batch {

namespace {

std::uint64_t AvailableMemory() {
  const long pages = sysconf(_SC_AVPHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) : 0;
}

std::string Size(std::uint64_t bytes) {
  char text[64];
  const double value = static_cast<double>(bytes);
  if (bytes >= (1ull << 30))
    std::snprintf(text, sizeof text, "%.1f GiB", value / (1ull << 30));
  else if (bytes >= (1ull << 20))
    std::snprintf(text, sizeof text, "%.1f MiB", value / (1ull << 20));
  else
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  return text;
}

}  // namespace

int RunMatrix(const PedigreeOptions& options, std::uint64_t memoryLimit) {
  Progress progress;
  PedigreeTable table;
  if (const int status = LoadPedigree(options, table, progress); status != Success) return status;
  const std::vector<AnimalNumber> everyone = table.AllAnimals();
  const std::uint64_t count = everyone.size();
  const std::uint64_t needed = count * count * sizeof(double);
  const std::uint64_t limit = memoryLimit != 0 ? memoryLimit : AvailableMemory();
  if (count != 0 && (needed / count / sizeof(double) != count || needed > limit)) {
    ReportProblem("the relationship matrix of " + std::to_string(count) + " animals needs " + Size(needed) +
                  " of memory, more than the " + Size(limit) + " available; use \"inbreed relationship\" for rows");
    return UsageError;
  }
  std::vector<double> inbreeding;
  if (const int status = ComputeTableInbreeding(options, table, progress, inbreeding); status != Success)
    return status;

  CsvWriter out;
  if (const int status = OpenOutput(options, out); status != Success) return status;
  std::string error;
  out.Field("animal");
  for (AnimalNumber animal : everyone) out.Field(table.name[animal]);
  out.EndLine();
  RelationshipColumns columns(table.parents, inbreeding);
  for (std::size_t start = 0; start < everyone.size(); start += RelationshipColumns::Lanes) {
    const std::size_t used = std::min<std::size_t>(RelationshipColumns::Lanes, everyone.size() - start);
    columns.Compute(std::span<const AnimalNumber>(everyone.data() + start, used), table.Count());
    for (std::size_t lane = 0; lane < used; ++lane) {
      out.Field(table.name[everyone[start + lane]]);
      for (AnimalNumber other : everyone) out.Number(columns.Relationship(static_cast<int>(lane), other));
      out.EndLine();
    }
    progress.Show("computing the matrix", static_cast<double>(start + used) / static_cast<double>(everyone.size()));
  }
  if (!out.Close(error)) {
    ReportProblem(error);
    return UsageError;
  }
  return Success;
}

}  // namespace inbreed::batch
