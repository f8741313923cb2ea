// Reading known inbreeding: two columns, animal and F, with an optional header line.
#include "batch/BaseInbreeding.h"

#include <charconv>
#include <utility>

#include "batch/DelimitedText.h"
#include "batch/MappedFile.h"
#include "batch/NameIndex.h"

namespace inbreed::batch {

namespace {
bool ReadCoefficient(std::string_view text, double& value) {
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && status == std::errc() && end == text.data() + text.size();
}
}  // namespace

Outcome ReadBaseInbreeding(const std::string& path, const PedigreeTable& table, std::vector<double>& known,
                           Findings& findings) {
  MappedFile file;
  if (std::string error; !file.Open(path, error)) return Outcome::Failure(error);
  DelimitedText lines(file.Bytes(), DetectDelimiter(FirstLine(file.Bytes())));
  const NameIndex index = NameIndex::Of(table.name);
  std::vector<std::uint32_t> givenAt(table.Count() + 1, 0);
  std::vector<std::string_view> fields;
  std::deque<std::string> decoded;
  std::string_view line;
  std::uint32_t number = 0;
  std::string splitError;
  bool first = true;
  while (lines.NextLine(line, number)) {
    const bool firstLine = std::exchange(first, false);
    if (!lines.Split(line, fields, decoded, splitError)) {
      findings.Add(Problem::BadBaseInbreeding, number, [&] { return splitError; });
      continue;
    }
    double value = 0;
    const bool readable = fields.size() >= 2 && ReadCoefficient(fields[1], value);
    if (firstLine && !readable) continue;  // a header line
    if (!readable) {
      findings.Add(Problem::BadBaseInbreeding, number,
                   [&] { return std::string("expected an animal and its inbreeding coefficient"); });
      continue;
    }
    const std::string animal(fields[0]);
    const AnimalNumber found = index.Find(fields[0]);
    if (found == UnknownParent) {
      findings.Add(Problem::BadBaseInbreeding, number, [&] { return "animal " + animal + " is not in the pedigree"; });
    } else if (table.parents.BothParentsKnown(found)) {
      findings.Add(Problem::BadBaseInbreeding, number, [&] {
        return "animal " + animal + " has both parents known, so its inbreeding follows from the pedigree";
      });
    } else if (!(value >= 0.0 && value <= 1.0)) {
      findings.Add(Problem::BadBaseInbreeding, number,
                   [&] { return "the inbreeding of " + animal + " must be from 0 to 1, not " + std::string(fields[1]); });
    } else if (givenAt[found] != 0) {
      findings.Add(Problem::BadBaseInbreeding, number, [&] {
        return "animal " + animal + " is given again; its first line is " + std::to_string(givenAt[found]);
      });
    } else {
      givenAt[found] = number;
      known[found] = value;
    }
  }
  return Outcome::Done();
}

}  // namespace inbreed::batch
