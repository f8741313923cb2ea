// Reading, sorting and the inputs that go with a pedigree, with every finding kept.
#include "batch/Pedigree.h"

#include <algorithm>

#include "batch/AnimalTraits.h"
#include "batch/BaseInbreeding.h"

namespace inbreed::api {

std::function<void(double)> Progress(const Request& request) {
  if (!request.checkpoint) return {};
  return [&request](double) { request.checkpoint(); };
}

std::string EscapedLines(std::string_view text) {
  std::string shown;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (start != 0) shown += '\n';
    shown += batch::Escaped(text.substr(start, end - start));
    start = end + 1;
  }
  return shown;
}

std::vector<std::string> FindingLines(const batch::Findings& findings, std::string_view source,
                                      std::string_view lineWord, bool warnings) {
  std::vector<std::string> lines;
  const std::string text = findings.Text(source, lineWord, warnings);
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

Outcome ChooseFrameColumns(const std::vector<std::string>& names, const std::string& columns,
                           std::array<std::size_t, 3>& chosen) {
  batch::ReadOptions options;
  options.columns = columns;
  options.header = batch::HeaderLine::Present;
  const std::vector<std::string_view> header(names.begin(), names.end());
  batch::ColumnChoice choice;
  if (Outcome chosenColumns = batch::ChooseColumns(options, header, choice); !chosenColumns.IsDone())
    return chosenColumns;
  for (const std::size_t column : choice.columns)
    if (column >= names.size())
      return Outcome::UsageError("the data frame has " + std::to_string(names.size()) + " columns, not " +
                                 std::to_string(column + 1));
  chosen = choice.columns;
  return Outcome::Done();
}

namespace {
// "SOURCE has errors:" and the errors, one a line.
Outcome Refusal(const batch::Findings& findings, std::string_view source, std::string_view lineWord) {
  std::string message = std::string(source) + " has errors:";
  for (const std::string& line : FindingLines(findings, source, lineWord, false)) message += "\n" + line;
  return Outcome::PedigreeError(message);
}
}  // namespace

Outcome ReadPedigree(Request& request, Pedigree& pedigree, bool refuseErrors) {
  batch::PedigreeOptions& options = request.pedigree;
  batch::KeepTraitColumns(options);
  batch::KeepCohortColumn(options, request.population);
  batch::ReadOptions reading = options.read;
  // The threads of the job: those asked for, or every core, as in the batch commands.
  pedigree.pool = std::make_unique<batch::WorkerPool>(options.threads != 0 ? options.threads
                                                                            : batch::WorkerPool::MachineCores());
  reading.pool = pedigree.pool.get();
  pedigree.findings = batch::Findings(request.messagesPerProblem);
  batch::PedigreeTable& table = pedigree.table;
  const std::function<void(double)> progress = Progress(request);
  if (!options.path.empty()) {
    if (Outcome read = batch::ReadPedigree(options.path, reading, table, pedigree.findings, progress); !read.IsDone())
      return read;
  } else {
    table.lineWord = "row";
    if (Outcome read = batch::ReadPedigreeText(request.textName, std::move(request.text), reading, table,
                                               pedigree.findings, progress);
        !read.IsDone())
      return read;
  }
  pedigree.sorted = !pedigree.findings.HasErrors() && batch::SortByAncestry(table, pedigree.findings, pedigree.pool.get());
  if (request.checkpoint) request.checkpoint();
  if (Outcome read = batch::ReadPopulationInput(options, request.population, table, pedigree.population,
                                                &pedigree.findings);
      !read.IsDone())
    return read;
  pedigree.known.assign(table.Count() + 1, 0.0);
  pedigree.baseFindings = batch::Findings(request.messagesPerProblem);
  if (!options.baseInbreeding.empty() && pedigree.sorted)
    if (Outcome read = batch::ReadBaseInbreeding(options.baseInbreeding, table, pedigree.known, pedigree.baseFindings);
        !read.IsDone())
      return read;
  if (!refuseErrors) return Outcome::Done();
  if (pedigree.findings.HasErrors()) return Refusal(pedigree.findings, table.source, table.lineWord);
  if (pedigree.baseFindings.HasErrors()) return Refusal(pedigree.baseFindings, options.baseInbreeding, "line");
  return Outcome::Done();
}

}  // namespace inbreed::api
