// The scan keeps a small map from the wanted names to how many generations they lie above a
// chosen animal. A scan from the last line up meets each animal after its offspring; a check
// from the top then looks for lines of wanted animals that the scan passed before it wanted
// them (a parent listed below its offspring, a repeated animal). When there are such lines
// (a file not in parents-first order) the lines are instead found from an index of every
// line by its animal's hash, sought generation by generation from the chosen animals: a
// scan again for each generation would cost a lookup of every line each time. The lines found are then written, each at its own line number and
// every other line left blank, into a text in memory that the ordinary reader reads, so that
// findings name the right lines.
#include "batch/PruneScan.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <unordered_map>

#include "batch/DelimitedText.h"
#include "batch/Findings.h"
#include "batch/InputBytes.h"
#include "batch/PedigreeJob.h"
#include "batch/PedigreeLines.h"
#include "batch/PedigreeReader.h"
#include "batch/engine/PruneSelection.h"
#include "batch/RecordReading.h"
#include "batch/Progress.h"

namespace inbreed::batch {

namespace {

std::string DelimiterWord(char delimiter) {
  if (delimiter == Whitespace) return "space";
  if (delimiter == '\t') return "tab";
  return std::string(1, delimiter);
}

struct Wanted {
  std::uint32_t distance;  // generations above a chosen animal
  bool met = false;        // a line of it has been found
};

}  // namespace

bool CanScanForPruning(const PedigreeOptions& options) {
  return options.path != "-" && options.read.keptColumns.empty() && !HasPedigreeExtension(options.path);
}

Outcome ReadPrunedPedigree(const PedigreeOptions& options, const std::vector<std::string>& chosen,
                           std::uint32_t generations, PedigreeTable& table, std::vector<std::string>& missing,
                           bool& records, WorkerPool& pool) {
  InputBytes input;
  if (Outcome opened = input.Open(options.path); !opened.IsDone()) return opened;
  const std::string_view text = input.Bytes();
  records = IsPedigreeFile(options.path, text);
  if (records) return Outcome::Done();
  ReadOptions read = options.read;
  read.unknownCodes = AllUnknownCodes(options.read);
  read.addedUnknownCodes.clear();
  if (read.delimiter.empty()) read.delimiter = DelimiterWord(JudgeDelimiter(text));
  const char delimiter = DelimiterNamed(read.delimiter);
  if (delimiter == 0) return Outcome::UsageError("--delimiter takes one character, tab or space, not \"" +
                                                 read.delimiter + "\"");

  std::vector<std::pair<std::string_view, std::uint32_t>> lines;  // every line that is not blank, with its number
  // The texts made of some of these lines end them as the pedigree does, so that they are read alike.
  char lineEnd = '\n';
  {
    DelimitedText scan(text, delimiter);
    std::string_view line;
    std::uint32_t number = 0;
    while (scan.NextLine(line, number)) lines.push_back({line, number});
    lineEnd = scan.LineEnd();
  }

  // The header and the columns, as the reader finds them in the first lines.
  PedigreeTable head;
  {
    std::string firstLines;
    for (std::size_t k = 0; k < lines.size() && k < 8; ++k) {
      firstLines.append(lines[k].first);
      firstLines += lineEnd;
    }
    Findings ignored(0);
    if (Outcome opened = ReadPedigreeText(options.path, std::move(firstLines), read, head, ignored); !opened.IsDone())
      return opened;
  }
  const std::uint32_t headerLine = head.headerLine == 0 || lines.empty() ? 0 : lines.front().second;
  const std::array<std::size_t, 3> columns = head.columns;
  const std::size_t needed = 1 + *std::max_element(columns.begin(), columns.end());
  auto isUnknown = [&read](std::string_view field) {
    return field.empty() || std::find(read.unknownCodes.begin(), read.unknownCodes.end(), field) != read.unknownCodes.end();
  };

  std::unordered_map<std::string_view, Wanted> wanted;
  for (const std::string& name : chosen) wanted.emplace(name, Wanted{0});
  std::vector<std::size_t> found;  // indexes into `lines` of the lines kept
  DelimitedText splitter(text, delimiter);
  std::vector<std::string_view> fields;
  std::deque<std::string> decoded;
  std::string error;
  // The animal's name of a line; without quotes in the line and with the animal first, found
  // without splitting the rest.
  auto animalOf = [&](std::string_view line, std::string_view& animal) {
    if (columns[0] == 0 && line.find('"') == std::string_view::npos) {
      auto blank = [](char c) { return c == ' ' || c == '\t'; };
      std::size_t start = 0;
      while (start < line.size() && blank(line[start])) ++start;
      std::size_t end = delimiter == Whitespace ? start : line.find(delimiter);
      if (delimiter == Whitespace)
        while (end < line.size() && !blank(line[end])) ++end;
      if (end == std::string_view::npos) end = line.size();
      while (end > start && blank(line[end - 1])) --end;
      animal = line.substr(start, end - start);
      return true;
    }
    if (!splitter.Split(line, fields, decoded, error) || fields.size() < needed) return false;
    animal = fields[columns[0]];
    return true;
  };
  std::vector<bool> used(lines.size(), false);
  std::string_view animal;
  // Takes line k of a wanted animal: its parents become wanted, one generation further up
  // (those not wanted before also go to `added`, when given). Returns whether a parent already
  // met came nearer, so that its own parents must be taken again.
  auto take = [&](std::size_t k, Wanted& entry, std::vector<std::string_view>* added = nullptr) {
    bool lowered = false;
    if (!used[k]) found.push_back(k);  // every line of the animal, so that the reader sees a repeated one
    used[k] = true;
    // A line that cannot be read is kept as it is, for the reader to refuse; it names no parents.
    if (!splitter.Split(lines[k].first, fields, decoded, error) || fields.size() < needed) return lowered;
    entry.met = true;
    const std::uint32_t distance = entry.distance;
    if (distance >= generations) return lowered;
    for (const std::size_t role : {std::size_t{1}, std::size_t{2}}) {
      const std::string_view parent = fields[columns[role]];
      if (isUnknown(parent)) continue;
      const auto [place, isNew] = wanted.try_emplace(parent, Wanted{distance + 1});
      if (isNew && added != nullptr) added->push_back(place->first);
      if (!isNew && place->second.distance > distance + 1) {
        place->second.distance = distance + 1;
        lowered = lowered || place->second.met;
      }
    }
    return lowered;
  };
  bool lowered = false;
  for (std::size_t k = lines.size(); k-- > 0;) {
    if (lines[k].second == headerLine || !animalOf(lines[k].first, animal)) continue;
    if (const auto entry = wanted.find(animal); entry != wanted.end()) lowered = take(k, entry->second) || lowered;
  }
  bool unused = lowered;
  for (std::size_t k = 0; k < lines.size() && !unused; ++k)
    unused = !used[k] && lines[k].second != headerLine && animalOf(lines[k].first, animal) && wanted.count(animal) != 0;
  if (unused) {
    // The lines by their animal's hash; then the wanted animals generation by generation, each
    // reached first by its shortest way from a chosen animal.
    const std::hash<std::string_view> hash;
    std::vector<std::pair<std::size_t, std::size_t>> byHash;  // hash of the animal, line
    for (std::size_t k = 0; k < lines.size(); ++k)
      if (lines[k].second != headerLine && animalOf(lines[k].first, animal)) byHash.emplace_back(hash(animal), k);
    std::sort(byHash.begin(), byHash.end());
    found.clear();
    used.assign(lines.size(), false);
    wanted.clear();
    std::vector<std::string_view> generation, next;
    for (const std::string& name : chosen)
      if (wanted.emplace(name, Wanted{0}).second) generation.push_back(name);
    while (!generation.empty()) {
      for (const std::string_view name : generation) {
        const std::size_t key = hash(name);
        for (auto at = std::lower_bound(byHash.begin(), byHash.end(), std::pair{key, std::size_t{0}});
             at != byHash.end() && at->first == key; ++at)
          if (animalOf(lines[at->second].first, animal) && animal == name) take(at->second, wanted.at(name), &next);
      }
      generation.swap(next);
      next.clear();
    }
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());

  // Chosen names never met on a line of their own may still be parents without one.
  std::unordered_map<std::string_view, bool> unmet;
  for (const std::string& name : chosen)
    if (!wanted.at(name).met) unmet.emplace(name, false);
  if (!unmet.empty()) {
    for (const auto& [line, number] : lines) {
      if (number == headerLine || !splitter.Split(line, fields, decoded, error) || fields.size() < needed) continue;
      for (const std::size_t role : {std::size_t{1}, std::size_t{2}})
        if (const auto entry = unmet.find(fields[columns[role]]); entry != unmet.end()) entry->second = true;
    }
    for (const std::string& name : chosen)
      if (const auto entry = unmet.find(name); entry != unmet.end() && !entry->second) missing.push_back(name);
  }

  // The kept lines at their own line numbers, parents that are not kept made unknown.
  PedigreeLines rewrite;
  if (!rewrite.Open(head, read, error)) return Outcome::UsageError(error);
  // A parent cut off gets the file's own code for an unknown parent, found in its first line
  // with one (the first lines read for the header may hold none).
  for (std::size_t k = headerLine != 0 ? 1 : 0; k < lines.size(); ++k)
    if (splitter.Split(lines[k].first, fields, decoded, error) && fields.size() >= needed) {
      const auto unknown = std::find_if(columns.begin() + 1, columns.end(),
                                        [&](std::size_t column) { return isUnknown(fields[column]); });
      if (unknown == columns.end()) continue;
      if (!fields[*unknown].empty() || delimiter != Whitespace) rewrite.UseUnknownCode(fields[*unknown]);
      break;
    }
  std::string subset;
  std::uint32_t current = 1;
  auto moveTo = [&](std::uint32_t number) {
    subset.append(number - current, lineEnd);
    current = number + 1;
  };
  if (headerLine != 0) {
    moveTo(headerLine);
    subset.append(lines.front().first);
    subset += lineEnd;
  }
  for (const std::size_t k : found) {
    std::array<std::optional<std::string_view>, 3> changed;
    if (splitter.Split(lines[k].first, fields, decoded, error) && fields.size() >= needed)
      for (const std::size_t role : {std::size_t{1}, std::size_t{2}})
        if (!isUnknown(fields[columns[role]]) && wanted.find(fields[columns[role]]) == wanted.end())
          changed[role] = rewrite.UnknownCode();
    moveTo(lines[k].second);
    rewrite.AppendRewritten(lines[k].first, changed, subset);
    subset.back() = lineEnd;
  }

  ReadOptions exact = read;
  exact.header = headerLine != 0 ? HeaderLine::Present : HeaderLine::Absent;
  exact.columns = std::to_string(columns[0] + 1) + "," + std::to_string(columns[1] + 1) + "," +
                  std::to_string(columns[2] + 1);
  Findings findings(MessagesPerProblem);
  if (Outcome opened = ReadPedigreeText(options.path, std::move(subset), exact, table, findings); !opened.IsDone())
    return opened;
  table.delimiterJudged = options.read.delimiter.empty();
  if (!findings.HasErrors()) SortByAncestry(table, findings, &pool);
  std::string report = options.quiet ? std::string() : ReadingNote(table);
  report += findings.Text(table.source, table.lineWord, !options.quiet);
  if (!options.quiet) report += findings.WarningSummary(table.source);
  if (!report.empty()) WriteMessage(report);
  if (findings.HasErrors())
    return Outcome::PedigreeError(table.source + " has errors; run \"inbreed check\" for a full report");
  return Outcome::Done();
}

}  // namespace inbreed::batch
