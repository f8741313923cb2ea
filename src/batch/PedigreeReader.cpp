// Building the pedigree table line by line: names are resolved through a hash index, a parent
// named before its own line gets its number at once, and duplicates, animals that are their
// own parent, parents used in both roles and parents without a line are noted as they appear.
#include "batch/PedigreeReader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "batch/DelimitedText.h"
#include "batch/NameIndex.h"
#include "pedigree_format/PedigreeRecord.h"

namespace inbreed::batch {

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool EndsWithPedigreeExtension(std::string_view path) {
  return path.size() >= PedigreeExtension.size() &&
         Lower(path.substr(path.size() - PedigreeExtension.size())) == Lower(PedigreeExtension);
}

class PedigreeBuilder {
 public:
  PedigreeBuilder(PedigreeTable& table, Findings& findings, std::size_t expectedAnimals)
      : table_(table), findings_(findings), index_(expectedAnimals) {
    table_.name.reserve(expectedAnimals + 1);
    table_.parents.sire.reserve(expectedAnimals + 1);
    table_.parents.dam.reserve(expectedAnimals + 1);
    table_.line.reserve(expectedAnimals + 1);
    table_.flags.reserve(expectedAnimals + 1);
    table_.inputOrder.reserve(expectedAnimals);
  }

  const NameIndex& Index() const { return index_; }

  // One line of the pedigree; an empty sire or dam is an unknown parent. `hashes` are the
  // NameIndex hashes of the three names.
  // Returns the animal's number, or UnknownParent when the line is refused.
  AnimalNumber AddLine(std::uint32_t line, std::string_view animal, std::string_view sire, std::string_view dam,
                       const std::uint64_t* hashes) {
    bool added = false;
    const AnimalNumber number = index_.FindOrAdd(animal, hashes[0], table_.name, added);
    if (added) {
      Append(line, 0, 0);
    } else if (table_.HasOwnLine(number)) {
      findings_.Add(Problem::DuplicateAnimal, line, [&] {
        return "animal " + std::string(animal) + " appears again; its first " + Word() + " is " +
               std::to_string(table_.line[number]);
      });
      return UnknownParent;
    } else {
      NoteListedBeforeParent(number, line);
    }
    table_.flags[number] = static_cast<std::uint8_t>((table_.flags[number] & (PedigreeTable::UsedAsSire |
                                                                              PedigreeTable::UsedAsDam)) |
                                                     PedigreeTable::HasLine);
    table_.line[number] = line;
    table_.inputOrder.push_back(number);

    AnimalNumber sireNumber = sire.empty() ? UnknownParent : Parent(sire, hashes[1], line, number, false);
    AnimalNumber damNumber = dam.empty() ? UnknownParent : Parent(dam, hashes[2], line, number, true);
    if (sireNumber == number || damNumber == number) {
      findings_.Add(Problem::OwnParent, line, [&] {
        const char* role = sireNumber == number && damNumber == number ? "sire and dam"
                           : sireNumber == number                      ? "sire"
                                                                       : "dam";
        return "animal " + std::string(animal) + " is its own " + role;
      });
      if (sireNumber == number) sireNumber = UnknownParent;
      if (damNumber == number) damNumber = UnknownParent;
    }
    table_.parents.sire[number] = sireNumber;
    table_.parents.dam[number] = damNumber;
    return number;
  }

  // Parents still without a line become base animals.
  void Finish() {
    for (AnimalNumber number = 1; number <= table_.Count(); ++number) {
      if (table_.HasOwnLine(number)) continue;
      findings_.Add(Problem::ParentWithoutLine, table_.line[number], [&] {
        return std::string(Role(number)) + " " + std::string(table_.name[number]) + " of " +
               std::string(table_.name[table_.parents.sire[number]]) +
               " has no line of its own and counts as a base animal";
      });
      table_.parents.sire[number] = UnknownParent;
    }
  }

 private:
  std::string Word() const { return std::string(table_.lineWord); }

  // While an animal has no line of its own, its sire entry holds the offspring that first named it.
  const char* Role(AnimalNumber parentWithoutLine) const {
    return (table_.flags[parentWithoutLine] & PedigreeTable::FirstNamedAsDam) != 0 ? "dam" : "sire";
  }

  void Append(std::uint32_t line, AnimalNumber firstOffspring, std::uint8_t flags) {
    table_.parents.sire.push_back(firstOffspring);
    table_.parents.dam.push_back(UnknownParent);
    table_.line.push_back(line);
    table_.flags.push_back(flags);
  }

  void NoteListedBeforeParent(AnimalNumber parent, std::uint32_t line) {
    findings_.Add(Problem::OffspringBeforeParent, table_.line[parent], [&] {
      return std::string(table_.name[table_.parents.sire[parent]]) + " comes before its " + Role(parent) + " " +
             std::string(table_.name[parent]) + " (" + Word() + " " + std::to_string(line) + ")";
    });
  }

  AnimalNumber Parent(std::string_view name, std::uint64_t hash, std::uint32_t line, AnimalNumber offspring,
                      bool asDam) {
    bool added = false;
    const AnimalNumber number = index_.FindOrAdd(name, hash, table_.name, added);
    if (added) Append(line, offspring, asDam ? PedigreeTable::FirstNamedAsDam : 0);
    const std::uint8_t role = asDam ? PedigreeTable::UsedAsDam : PedigreeTable::UsedAsSire;
    const std::uint8_t other = asDam ? PedigreeTable::UsedAsSire : PedigreeTable::UsedAsDam;
    if ((table_.flags[number] & other) != 0 && (table_.flags[number] & role) == 0) {
      findings_.Add(Problem::SireAndDam, line, [&] {
        return std::string(name) + " is " + (asDam ? "dam" : "sire") + " of " + std::string(table_.name[offspring]) +
               " and is also used as a " + (asDam ? "sire" : "dam");
      });
    }
    table_.flags[number] |= role;
    return number;
  }

  PedigreeTable& table_;
  Findings& findings_;
  NameIndex index_;
};

bool IsPedigreeFile(const std::string& path, std::string_view bytes) {
  if (EndsWithPedigreeExtension(path)) return true;
  return bytes.size() >= static_cast<std::size_t>(PedigreeRecord::Length) &&
         DecodePedigreeRecord(bytes.substr(0, PedigreeRecord::Length)).number == 1.0;
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

void ReadRecords(PedigreeTable& table, Findings& findings) {
  const std::string_view bytes = table.file.Bytes();
  const std::size_t records = bytes.size() / PedigreeRecord::Length;  // a trailing part record is ignored
  table.lineWord = "record";
  PedigreeBuilder builder(table, findings, records);
  for (std::size_t i = 0; i < records; ++i) {
    const PedigreeRecord record = DecodePedigreeRecord(bytes.substr(i * PedigreeRecord::Length, PedigreeRecord::Length));
    std::string_view fields[3];
    const std::string* texts[3] = {&record.animal, &record.sire, &record.dam};
    for (int f = 0; f < 3; ++f) {
      const std::string_view trimmed = TrimTrailingBlanks(*texts[f]);
      if (!trimmed.empty()) fields[f] = table.ownedNames.emplace_back(trimmed);
    }
    const auto line = static_cast<std::uint32_t>(i + 1);
    if (fields[0].empty()) {
      findings.Add(Problem::UnreadableLine, line, [] { return std::string("the animal's name is blank"); });
      continue;
    }
    std::uint64_t hashes[3];
    for (int f = 0; f < 3; ++f) hashes[f] = NameIndex::Hash(fields[f]);
    builder.AddLine(line, fields[0], fields[1], fields[2], hashes);
  }
  builder.Finish();
}

constexpr std::array<std::string_view, 11> AnimalHeaders = {"animal", "id", "ind", "individual", "name",
                                                             "calf",   "progeny", "offspring", "animal_id",
                                                             "animalid", "ident"};
constexpr std::array<std::string_view, 5> SireHeaders = {"sire", "father", "sire_id", "sireid", "father_id"};
constexpr std::array<std::string_view, 5> DamHeaders = {"dam", "mother", "dam_id", "damid", "mother_id"};

template <std::size_t N>
bool OneOf(std::string_view field, const std::array<std::string_view, N>& words) {
  const std::string lower = Lower(field);
  return std::find(words.begin(), words.end(), lower) != words.end();
}

bool LooksLikeHeader(const std::vector<std::string_view>& fields, const std::array<std::size_t, 3>& columns) {
  auto at = [&](std::size_t column) { return column < fields.size() ? fields[column] : std::string_view{}; };
  return OneOf(at(columns[0]), AnimalHeaders) || OneOf(at(columns[1]), SireHeaders) ||
         OneOf(at(columns[2]), DamHeaders);
}

// The three columns chosen by --columns; `needsHeader` is set when they are given by name.
bool ChooseColumns(const std::string& choice, const std::vector<std::string_view>& firstFields,
                   std::array<std::size_t, 3>& columns, bool& needsHeader, std::string& error) {
  columns = {0, 1, 2};
  needsHeader = false;
  if (choice.empty()) return true;
  std::vector<std::string_view> items;
  std::string_view rest(choice);
  for (;;) {
    const std::size_t comma = rest.find(',');
    items.push_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (items.size() != 3) {
    error = "--columns needs three columns (animal, sire, dam), not \"" + choice + "\"";
    return false;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    std::size_t number = 0;
    const auto [end, status] = std::from_chars(items[i].data(), items[i].data() + items[i].size(), number);
    if (status == std::errc() && end == items[i].data() + items[i].size() && !items[i].empty()) {
      if (number == 0) {
        error = "--columns counts columns from 1";
        return false;
      }
      columns[i] = number - 1;
      continue;
    }
    needsHeader = true;
    const std::string wanted = Lower(items[i]);
    auto found = std::find_if(firstFields.begin(), firstFields.end(),
                              [&](std::string_view field) { return Lower(field) == wanted; });
    if (found == firstFields.end()) {
      std::string header;
      for (std::string_view field : firstFields) header += (header.empty() ? "" : ", ") + std::string(field);
      error = "column \"" + std::string(items[i]) + "\" is not in the header line (" + header + ")";
      return false;
    }
    columns[i] = static_cast<std::size_t>(found - firstFields.begin());
  }
  return true;
}

// The columns of `keptColumns` (header names, or numbers from 1), found in the header line
// `header` (empty when there is none).
bool ChooseKeptColumns(const std::vector<std::string>& wanted, const std::vector<std::string_view>& header,
                       std::vector<std::size_t>& columns, std::string& error) {
  columns.clear();
  for (const std::string& column : wanted) {
    std::size_t number = 0;
    const auto [end, status] = std::from_chars(column.data(), column.data() + column.size(), number);
    if (status == std::errc() && end == column.data() + column.size() && number > 0) {
      columns.push_back(number - 1);
      continue;
    }
    const auto found = std::find_if(header.begin(), header.end(),
                                    [&](std::string_view field) { return Lower(field) == Lower(column); });
    if (found == header.end()) {
      error = header.empty() ? "column \"" + column + "\" is named, but the file has no header line"
                             : "column \"" + column + "\" is not in the header line";
      return false;
    }
    columns.push_back(static_cast<std::size_t>(found - header.begin()));
  }
  return true;
}

void KeepFields(PedigreeTable& table, AnimalNumber animal,
                const std::array<std::string_view, MaxKeptColumns>& fields) {
  for (std::size_t k = 0; k < table.kept.size(); ++k) {
    if (table.kept[k].size() <= animal) table.kept[k].resize(std::max<std::size_t>(animal + 1, 2 * table.kept[k].size()));
    table.kept[k][animal] = fields[k];
  }
}

bool ReadText(PedigreeTable& table, const ReadOptions& options, Findings& findings, std::string& error,
              const std::function<void(double)>& progress) {
  const std::string_view text = table.file.Bytes();
  char delimiter = DetectDelimiter(FirstLine(text));
  if (!options.delimiter.empty()) {
    delimiter = DelimiterNamed(options.delimiter);
    if (delimiter == 0) {
      error = "unknown delimiter \"" + options.delimiter + "\" (use \",\", \";\", tab or space)";
      return false;
    }
  }
  auto IsUnknownCode = [&options](std::string_view field) {
    if (field.empty()) return true;
    for (const std::string& code : options.unknownCodes)
      if (field == code) return true;
    return false;
  };
  DelimitedText lines(text, delimiter);
  PedigreeBuilder builder(table, findings, text.size() / 32 + 16);
  std::vector<std::string_view> fields;
  std::string_view line;
  std::uint32_t number = 0;
  std::array<std::size_t, 3> columns{0, 1, 2};
  std::string splitError;

  // Lines reach the builder through a short pipeline: a line's index slots are fetched from
  // memory when it is read, the names those slots point to some lines later, and the line is
  // added later still, by which time both are at hand.
  struct PendingLine {
    std::uint32_t number;
    std::string_view names[3];
    std::uint64_t hashes[3];
    std::array<std::string_view, MaxKeptColumns> kept;
  };
  std::vector<std::size_t> keptColumns;
  table.kept.assign(options.keptColumns.size(), {std::string_view{}});
  constexpr std::size_t Ring = 64, TextLag = 16, AddLag = 32;
  std::array<PendingLine, Ring> ring{};
  std::size_t read = 0, added = 0;
  auto addOldest = [&] {
    const PendingLine& pending = ring[added++ % Ring];
    const AnimalNumber animal =
        builder.AddLine(pending.number, pending.names[0], pending.names[1], pending.names[2], pending.hashes);
    if (animal != UnknownParent) KeepFields(table, animal, pending.kept);
  };
  auto push = [&](PendingLine& pending) {
    for (int f = 0; f < 3; ++f) {
      pending.hashes[f] = NameIndex::Hash(pending.names[f]);
      if (!pending.names[f].empty()) builder.Index().PrefetchSlot(pending.hashes[f]);
    }
    ring[read++ % Ring] = pending;
    if (read > TextLag) {
      const PendingLine& earlier = ring[(read - 1 - TextLag) % Ring];
      for (int f = 0; f < 3; ++f)
        if (!earlier.names[f].empty()) builder.Index().PrefetchText(earlier.hashes[f]);
    }
    if (read - added > AddLag) addOldest();
  };

  bool first = true;
  while (lines.NextLine(line, number)) {
    if (progress && number % 65536 == 0)
      progress(static_cast<double>(line.data() - text.data()) / static_cast<double>(text.size()));
    const bool readable = lines.Split(line, fields, table.ownedNames, splitError);
    if (!readable) fields.clear();
    if (first) {
      first = false;
      bool needsHeader = false;
      if (!ChooseColumns(options.columns, fields, columns, needsHeader, error)) return false;
      if (needsHeader && (options.header == HeaderLine::Absent)) {
        error = "--columns names header columns, but --no-header says there is no header line";
        return false;
      }
      const bool header =
          needsHeader || (!(options.header == HeaderLine::Absent) && LooksLikeHeader(fields, columns));
      if (!ChooseKeptColumns(options.keptColumns, header ? fields : std::vector<std::string_view>{}, keptColumns,
                             error))
        return false;
      if (header) continue;
    }
    if (!readable) {
      findings.Add(Problem::UnreadableLine, number, [&] { return splitError; });
      continue;
    }
    const std::size_t needed = 1 + *std::max_element(columns.begin(), columns.end());
    if (fields.size() < needed) {
      findings.Add(Problem::UnreadableLine, number, [&] {
        return "expected " + std::to_string(needed) + " fields, found " + std::to_string(fields.size());
      });
      continue;
    }
    PendingLine pending{number, {fields[columns[0]], fields[columns[1]], fields[columns[2]]}, {}, {}};
    if (IsUnknownCode(pending.names[0])) {
      findings.Add(Problem::UnreadableLine, number, [&] {
        return pending.names[0].empty()
                   ? std::string("the animal's name is empty")
                   : "the animal's name \"" + std::string(pending.names[0]) + "\" stands for an unknown parent";
      });
      continue;
    }
    if (std::max({pending.names[0].size(), pending.names[1].size(), pending.names[2].size()}) >
        NameIndex::MaxNameLength) {
      findings.Add(Problem::UnreadableLine, number, [&] { return std::string("a name is longer than a megabyte"); });
      continue;
    }
    for (int f = 1; f < 3; ++f)
      if (IsUnknownCode(pending.names[f])) pending.names[f] = {};
    for (std::size_t k = 0; k < keptColumns.size(); ++k)
      if (keptColumns[k] < fields.size()) pending.kept[k] = fields[keptColumns[k]];
    push(pending);
  }
  while (added < read) addOldest();
  builder.Finish();
  for (auto& column : table.kept) column.resize(table.Count() + 1);
  return true;
}

}  // namespace

std::string PedigreeReadingHelp() {
  std::string text = "Unknown parents: an empty field, or one of the codes";
  for (const std::string& code : DefaultUnknownCodes) text += " " + code;
  text += " (--unknown chooses others).\nHeader words, in any case and column order: animal";
  for (std::string_view word : AnimalHeaders) text += " " + std::string(word);
  for (std::string_view word : SireHeaders) text += " " + std::string(word);
  for (std::string_view word : DamHeaders) text += " " + std::string(word);
  return text + ".";
}

Outcome ReadPedigree(const std::string& path, const ReadOptions& options, PedigreeTable& table, Findings& findings,
                     const std::function<void(double)>& progress) {
  table.source = path;
  std::string error;
  if (!table.file.Open(path, error)) return Outcome::Failure(error);
  if (IsPedigreeFile(path, table.file.Bytes())) {
    if (!options.keptColumns.empty())
      return Outcome::UsageError(path + " is a pedigree file of records, which hold no column " +
                                 options.keptColumns.front());
    ReadRecords(table, findings);
    return Outcome::Done();
  }
  if (!ReadText(table, options, findings, error, progress)) return Outcome::UsageError(error);
  return Outcome::Done();
}

}  // namespace inbreed::batch
