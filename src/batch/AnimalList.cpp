// Names are found through the pedigree's own name index.
#include "batch/AnimalList.h"

#include <cctype>
#include <cstdio>

#include "batch/DelimitedText.h"
#include "batch/MappedFile.h"
#include "batch/NameIndex.h"

namespace inbreed::batch {

namespace {

bool IsHeaderWord(std::string_view field) {
  std::string lower(field);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view word : {"animal", "id", "name", "individual", "sire", "dam", "reference", "candidate"})
    if (lower == word) return true;
  return false;
}

}  // namespace

Outcome ReadAnimalList(const std::string& path, const PedigreeTable& table, std::vector<AnimalNumber>& animals,
                       Findings& findings) {
  MappedFile file;
  if (std::string error; !file.Open(path, error)) return Outcome::Failure(error);
  DelimitedText lines(file.Bytes(), DetectDelimiter(FirstLine(file.Bytes())));
  const NameIndex index = NameIndex::Of(table.name);
  std::vector<std::uint8_t> listed(table.Count() + 1, 0);
  std::vector<std::string_view> fields;
  std::deque<std::string> decoded;
  std::string_view line;
  std::uint32_t number = 0;
  std::string splitError;
  bool first = true;
  while (lines.NextLine(line, number)) {
    const bool firstLine = first;
    first = false;
    if (!lines.Split(line, fields, decoded, splitError)) {
      findings.Add(Problem::BadAnimalList, number, [&] { return splitError; });
      continue;
    }
    if (fields.empty() || fields[0].empty()) continue;
    const AnimalNumber found = index.Find(fields[0]);
    if (found == UnknownParent) {
      if (firstLine && IsHeaderWord(fields[0])) continue;
      findings.Add(Problem::BadAnimalList, number,
                   [&] { return "animal " + std::string(fields[0]) + " is not in the pedigree"; });
      continue;
    }
    if (listed[found]) continue;
    listed[found] = 1;
    animals.push_back(found);
  }
  return Outcome::Done();
}

Outcome ReadAnimalListOrRefuse(const std::string& path, const PedigreeTable& table,
                               std::vector<AnimalNumber>& animals) {
  Findings findings(20);
  if (Outcome read = ReadAnimalList(path, table, animals, findings); !read.IsDone()) return read;
  const std::string text = findings.Text(path, "line", false);
  if (!text.empty()) std::fputs(text.c_str(), stderr);
  if (findings.HasErrors()) return Outcome::PedigreeError(path + " has errors");
  return Outcome::Done();
}

}  // namespace inbreed::batch
