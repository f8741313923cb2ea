// `inbreed relationship`: additive relationships and coefficients of relationship of named
// animals with every animal, or of the pairs listed in a file.
#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

#include "batch/Commands.h"
#include "batch/CsvWriter.h"
#include "batch/DelimitedText.h"
#include "batch/MappedFile.h"
#include "batch/NameIndex.h"
#include "batch/PedigreeJob.h"
#include "batch/engine/RelationshipColumns.h"

namespace inbreed::batch {

namespace {

double CoefficientOfRelationship(double additive, double inbreedingA, double inbreedingB) {
  return additive / std::sqrt((1.0 + inbreedingA) * (1.0 + inbreedingB));
}

void WriteHeading(CsvWriter& out) {
  for (std::string_view heading : {"animal", "other", "a", "r"}) out.Field(heading);
  out.EndLine();
}

struct Pair {
  AnimalNumber animal, other;
};

// Reads the pairs file; a first line that does not name two animals of the pedigree is a header.
int ReadPairs(const std::string& path, const NameIndex& index, std::vector<Pair>& pairs) {
  MappedFile file;
  std::string error;
  if (!file.Open(path, error)) {
    ReportProblem(error);
    return UsageError;
  }
  DelimitedText lines(file.Bytes(), DetectDelimiter(FirstLine(file.Bytes())));
  Findings findings(MessagesPerProblem);
  std::vector<std::string_view> fields;
  std::deque<std::string> decoded;
  std::string_view line;
  std::uint32_t number = 0;
  bool first = true;
  while (lines.NextLine(line, number)) {
    const bool firstLine = std::exchange(first, false);
    if (!lines.Split(line, fields, decoded, error)) {
      findings.Add(Problem::UnreadableLine, number, [&] { return error; });
      continue;
    }
    if (fields.size() < 2) {
      findings.Add(Problem::UnreadableLine, number, [&] { return std::string("expected two animals"); });
      continue;
    }
    const AnimalNumber animal = index.Find(fields[0]), other = index.Find(fields[1]);
    if (animal != UnknownParent && other != UnknownParent) {
      pairs.push_back({animal, other});
      continue;
    }
    if (firstLine) continue;
    findings.Add(Problem::UnreadableLine, number, [&] {
      return "animal " + std::string(animal == UnknownParent ? fields[0] : fields[1]) + " is not in the pedigree";
    });
  }
  if (findings.HasErrors()) {
    findings.Print(stderr, path, "line", false);
    return PedigreeError;
  }
  return Success;
}

void WritePairs(const std::vector<Pair>& pairs, const PedigreeTable& table, const std::vector<double>& inbreeding,
               Progress& progress, CsvWriter& out) {
  // Pairs grouped by their first animal; each group needs one relationship column.
  std::vector<std::size_t> byAnimal(pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) byAnimal[i] = i;
  std::sort(byAnimal.begin(), byAnimal.end(),
            [&](std::size_t a, std::size_t b) { return pairs[a].animal < pairs[b].animal; });
  std::vector<double> additive(pairs.size());
  RelationshipColumns columns(table.parents, inbreeding);
  for (std::size_t start = 0; start < byAnimal.size();) {
    AnimalNumber lanes[RelationshipColumns::Lanes];
    int used = 0;
    AnimalNumber upTo = 0;
    std::size_t end = start;
    while (end < byAnimal.size()) {
      const Pair& pair = pairs[byAnimal[end]];
      if (used == 0 || lanes[used - 1] != pair.animal) {
        if (used == RelationshipColumns::Lanes) break;
        lanes[used++] = pair.animal;
      }
      upTo = std::max(upTo, pair.other);
      ++end;
    }
    columns.Compute(std::span<const AnimalNumber>(lanes, used), upTo);
    for (std::size_t k = start; k < end; ++k) {
      const Pair& pair = pairs[byAnimal[k]];
      const int lane = static_cast<int>(std::find(lanes, lanes + used, pair.animal) - lanes);
      additive[byAnimal[k]] = columns.Relationship(lane, pair.other);
    }
    start = end;
    progress.Show("computing relationships", static_cast<double>(start) / static_cast<double>(byAnimal.size()));
  }
  WriteHeading(out);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    out.Field(table.name[pairs[i].animal]);
    out.Field(table.name[pairs[i].other]);
    out.Number(additive[i]);
    out.Number(CoefficientOfRelationship(additive[i], inbreeding[pairs[i].animal], inbreeding[pairs[i].other]));
    out.EndLine();
  }
}

void WriteRows(const std::vector<AnimalNumber>& animals, const PedigreeTable& table,
               const std::vector<double>& inbreeding, Progress& progress, CsvWriter& out) {
  const std::vector<AnimalNumber> everyone = table.AllAnimals();
  RelationshipColumns columns(table.parents, inbreeding);
  WriteHeading(out);
  for (std::size_t start = 0; start < animals.size(); start += RelationshipColumns::Lanes) {
    const std::size_t used = std::min<std::size_t>(RelationshipColumns::Lanes, animals.size() - start);
    columns.Compute(std::span<const AnimalNumber>(animals.data() + start, used), table.Count());
    for (std::size_t lane = 0; lane < used; ++lane) {
      const AnimalNumber animal = animals[start + lane];
      for (AnimalNumber other : everyone) {
        const double additive = columns.Relationship(static_cast<int>(lane), other);
        out.Field(table.name[animal]);
        out.Field(table.name[other]);
        out.Number(additive);
        out.Number(CoefficientOfRelationship(additive, inbreeding[animal], inbreeding[other]));
        out.EndLine();
      }
    }
    progress.Show("computing relationships",
                  static_cast<double>(start + used) / static_cast<double>(animals.size()));
  }
}

}  // namespace

int RunRelationship(const PedigreeOptions& options, const std::vector<std::string>& animalNames,
                    const std::string& pairsFile) {
  Progress progress;
  PedigreeTable table;
  if (const int status = LoadPedigree(options, table, progress); status != Success) return status;
  const NameIndex index = NameIndex::Of(table.name);
  std::vector<AnimalNumber> animals;
  for (const std::string& name : animalNames) {
    const AnimalNumber animal = index.Find(name);
    if (animal == UnknownParent) {
      ReportProblem("animal " + name + " is not in " + table.source);
      return UsageError;
    }
    animals.push_back(animal);
  }
  std::vector<Pair> pairs;
  if (!pairsFile.empty())
    if (const int status = ReadPairs(pairsFile, index, pairs); status != Success) return status;

  std::vector<double> inbreeding;
  if (const int status = ComputeTableInbreeding(options, table, progress, inbreeding); status != Success)
    return status;
  CsvWriter out;
  if (const int status = OpenOutput(options, out); status != Success) return status;
  std::string error;
  if (pairsFile.empty())
    WriteRows(animals, table, inbreeding, progress, out);
  else
    WritePairs(pairs, table, inbreeding, progress, out);
  if (!out.Close(error)) {
    ReportProblem(error);
    return UsageError;
  }
  return Success;
}

}  // namespace inbreed::batch
