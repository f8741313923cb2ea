// Building the pedigree table line by line: names are resolved through a hash index, a parent
// named before its own line gets its number at once, and duplicates, animals that are their
// own parent, parents used in both roles and parents without a line are noted as they appear.
#include "batch/PedigreeReader.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>
#include <charconv>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>

#include "batch/DelimitedText.h"
#include "batch/HeaderWords.h"
#include "batch/LinesOnThreads.h"
#include "batch/RecordReading.h"
#include "batch/SharedNameIndex.h"
#include "batch/TextCheck.h"
#include "batch/TextPieces.h"
#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

namespace {

// A parent name that stands for no animal of the file more likely than for a real one.
bool LooksLikeUnknownCode(std::string_view name) {
  if (std::none_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
    return true;  // "*", "?", "-", "--"
  if (name.find_first_not_of('0') == std::string_view::npos) return true;                        // "00000"
  if (name.front() == '-' && name.find_first_not_of("0123456789", 1) == std::string_view::npos) return true;  // "-9"
  const std::string lower = LowerCase(name);
  for (std::string_view code : {"unknown", "unk", "missing", "none", "null", "nil", "n/a", "na", "nn",
                                "unbekannt", "inconnu", "void"})
    if (lower == code) return true;
  return false;
}

std::string QuotedList(const std::vector<std::string>& codes, std::string_view more) {
  std::string text;
  for (const std::string& code : codes) text += code + ",";
  return "\"" + text + std::string(more) + "\"";
}

class PedigreeBuilder {
 public:
  PedigreeBuilder(PedigreeTable& table, Findings& findings, SharedNameIndex& index, std::size_t expectedAnimals,
                  bool allowSelfing)
      : table_(table), findings_(findings), index_(index), allowSelfing_(allowSelfing) {
    table_.name.reserve(expectedAnimals + 1);
    table_.parents.sire.reserve(expectedAnimals + 1);
    table_.parents.dam.reserve(expectedAnimals + 1);
    table_.line.reserve(expectedAnimals + 1);
    table_.flags.reserve(expectedAnimals + 1);
    table_.inputOrder.reserve(expectedAnimals);
  }

  // Writes a byte of every page of the room reserved for the table, a few stretches of pages
  // on each of the pool's threads, so that the system has given its pages before the lines
  // are added: on one thread, the first writes of 33 bytes an animal took longer than the
  // reading of the first wave at 10^8 animals.
  void TouchRoom(WorkerPool& pool) {
    const std::array<std::span<std::byte>, 6> rooms = {Room(table_.name),       Room(table_.parents.sire),
                                                       Room(table_.parents.dam), Room(table_.line),
                                                       Room(table_.flags),       Room(table_.inputOrder)};
    constexpr std::size_t Page = 4096, Stretch = std::size_t{2} << 20;
    std::vector<std::span<std::byte>> stretches;
    for (const std::span<std::byte> room : rooms)
      for (std::size_t at = 0; at < room.size(); at += Stretch)
        stretches.push_back(room.subspan(at, std::min(Stretch, room.size() - at)));
    pool.Run(0, stretches.size(), [&](std::size_t k, unsigned) {
      for (std::size_t at = 0; at < stretches[k].size(); at += Page)
        *reinterpret_cast<volatile std::byte*>(stretches[k].data() + at) = std::byte{0};
    });
  }

  // Hints that `names` will be added soon: the first fetches their slots, the second (later)
  // the flags of the animals the slots already have numbers for, and the entries of a line's
  // animal already named as a parent (a line before its parent's, as in a shuffled file).
  [[gnu::always_inline]] void PrefetchSlots(const LineSlots& names) const {
    for (const std::uint32_t slot : names.slot)
      if (slot != SharedNameIndex::NoSlot) index_.Prefetch(slot);
  }
  [[gnu::always_inline]] void Prefetch(const LineSlots& names) const {
    for (const std::uint32_t slot : names.slot)
      if (slot != SharedNameIndex::NoSlot)
        if (const AnimalNumber number = index_.Number(slot); number < table_.flags.size())
          __builtin_prefetch(table_.flags.data() + number);
    if (names.slot[0] != SharedNameIndex::NoSlot)
      if (const AnimalNumber number = index_.Number(names.slot[0]); number < table_.flags.size()) {
        __builtin_prefetch(table_.line.data() + number);
        __builtin_prefetch(table_.parents.sire.data() + number);
        __builtin_prefetch(table_.parents.dam.data() + number);
      }
  }

  // One line of the pedigree; a sire or dam without a slot is an unknown parent.
  // Returns the animal's number, or UnknownParent when the line is refused.
  AnimalNumber AddLine(const LineSlots& names) {
    const std::uint32_t line = names.line;
    bool added = false;
    const AnimalNumber number = NumberOf(names.slot[0], added);
    if (added) {
      Append(line, 0, 0);
    } else if (table_.HasOwnLine(number)) {
      findings_.Add(Problem::DuplicateAnimal, line, [&] {
        return "animal " + std::string(table_.name[number]) + " appears again; its first " + Word() + " is " +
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

    AnimalNumber sireNumber = Parent(names.slot[1], line, number, false, false);
    AnimalNumber damNumber = Parent(names.slot[2], line, number, true, names.slot[2] == names.slot[1]);
    if (sireNumber == number || damNumber == number) {
      findings_.Add(Problem::OwnParent, line, [&] {
        const char* role = sireNumber == number && damNumber == number ? "sire and dam"
                           : sireNumber == number                      ? "sire"
                                                                       : "dam";
        return "animal " + std::string(table_.name[number]) + " is its own " + role;
      });
      if (sireNumber == number) sireNumber = UnknownParent;
      if (damNumber == number) damNumber = UnknownParent;
    } else if (sireNumber == damNumber && sireNumber != UnknownParent && !allowSelfing_) {
      findings_.Add(Problem::SireIsDam, line, [&] {
        return std::string(table_.name[sireNumber]) + " is sire and dam of " + std::string(table_.name[number]) +
               "; if it stands for an unknown parent, add --unknown \"" + std::string(table_.name[sireNumber]) +
               "\"; for selfing, --allow-selfing";
      });
    }
    table_.parents.sire[number] = sireNumber;
    table_.parents.dam[number] = damNumber;
    return number;
  }

  // Parents still without a line become base animals, each with a warning; one that looks
  // like a code for an unknown parent, or is used as sire and as dam, or by many animals,
  // gets a warning that says how to make it one.
  void Finish(const ReadOptions& options) {
    std::vector<AnimalNumber> withoutLine, firstOffspring;
    for (AnimalNumber number = 1; number <= table_.Count(); ++number) {
      if (table_.HasOwnLine(number)) continue;
      withoutLine.push_back(number);
      firstOffspring.push_back(std::exchange(table_.parents.sire[number], UnknownParent));
    }
    if (withoutLine.empty()) return;
    std::vector<std::uint32_t> offspring(table_.Count() + 1, 0);
    for (AnimalNumber a = 1; a <= table_.Count(); ++a) {
      ++offspring[table_.parents.sire[a]];
      ++offspring[table_.parents.dam[a]];
    }
    const std::size_t many = std::max<std::size_t>(100, table_.inputOrder.size() / 50);
    for (std::size_t k = 0; k < withoutLine.size(); ++k) {
      const AnimalNumber parent = withoutLine[k];
      const std::string_view name = table_.name[parent];
      const std::uint8_t flags = table_.flags[parent];
      const bool bothRoles = (flags & PedigreeTable::UsedAsSire) != 0 && (flags & PedigreeTable::UsedAsDam) != 0;
      if (LooksLikeUnknownCode(name) || bothRoles || offspring[parent] >= many) {
        findings_.Add(Problem::UnknownParentCode, table_.line[parent], [&] {
          const std::size_t times = offspring[parent];
          return "\"" + std::string(name) + "\" has no line of its own and is named as a parent " +
                 (times == 1 ? std::string("once") : std::to_string(times) + " times") + ", as one base animal that all those share; if it " +
                 "stands for an unknown parent, add --unknown " + QuotedList(options.addedUnknownCodes, name);
        });
      } else {
        findings_.Add(Problem::ParentWithoutLine, table_.line[parent], [&] {
          return std::string(FirstRole(table_, parent)) + " " + std::string(name) + " of " +
                 std::string(table_.name[firstOffspring[k]]) + " has no line of its own and counts as a base animal";
        });
      }
    }
  }

 private:
  std::string Word() const { return std::string(table_.lineWord); }

  void Append(std::uint32_t line, AnimalNumber firstOffspring, std::uint8_t flags) {
    table_.parents.sire.push_back(firstOffspring);
    table_.parents.dam.push_back(UnknownParent);
    table_.line.push_back(line);
    table_.flags.push_back(flags);
  }

  void NoteListedBeforeParent(AnimalNumber parent, std::uint32_t line) {
    findings_.Add(Problem::OffspringBeforeParent, table_.line[parent],
                  [&] { return ListedBeforeParent(table_, parent, line); });
  }

  // The number of the slot's name, given the next one when it has none yet (`added`).
  AnimalNumber NumberOf(std::uint32_t slot, bool& added) {
    AnimalNumber& number = index_.Number(slot);
    added = number == UnknownParent;
    if (added) {
      number = static_cast<AnimalNumber>(table_.name.size());
      table_.name.push_back(index_.Name(slot));
    }
    return number;
  }

  // `alsoSire`: the dam is this line's sire too, which AddLine reports.
  AnimalNumber Parent(std::uint32_t slot, std::uint32_t line, AnimalNumber offspring, bool asDam, bool alsoSire) {
    if (slot == SharedNameIndex::NoSlot) return UnknownParent;
    bool added = false;
    const AnimalNumber number = NumberOf(slot, added);
    if (added) Append(line, offspring, asDam ? PedigreeTable::FirstNamedAsDam : 0);
    const std::uint8_t role = asDam ? PedigreeTable::UsedAsDam : PedigreeTable::UsedAsSire;
    const std::uint8_t other = asDam ? PedigreeTable::UsedAsSire : PedigreeTable::UsedAsDam;
    if ((table_.flags[number] & other) != 0 && (table_.flags[number] & role) == 0 && !(alsoSire && !allowSelfing_)) {
      findings_.Add(Problem::SireAndDam, line, [&] {
        return std::string(table_.name[number]) + " is " + (asDam ? "dam" : "sire") + " of " +
               std::string(table_.name[offspring]) + " and is also used as a " + (asDam ? "sire" : "dam");
      });
    }
    table_.flags[number] |= role;
    return number;
  }

  // The storage reserved for `values`, beyond their size too: its pages are only written once
  // ahead, before values are put there.
  template <typename T>
  static std::span<std::byte> Room(std::vector<T>& values) {
    static_assert(std::is_trivially_copyable_v<T>);
    return {reinterpret_cast<std::byte*>(values.data()), values.capacity() * sizeof(T)};
  }

  PedigreeTable& table_;
  Findings& findings_;
  SharedNameIndex& index_;
  bool allowSelfing_;
};

std::string JoinFields(const std::vector<std::string_view>& fields) {
  std::string text;
  for (std::string_view field : fields) text += (text.empty() ? "" : ", ") + std::string(field);
  return text;
}

// The items of --columns, trimmed of blanks.
std::vector<std::string_view> ColumnItems(std::string_view choice) {
  std::vector<std::string_view> items;
  for (;;) {
    const std::size_t comma = choice.find(',');
    std::string_view item = choice.substr(0, comma);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    items.push_back(item);
    if (comma == std::string_view::npos) return items;
    choice.remove_prefix(comma + 1);
  }
}

// Whether a first line without header words is plainly data: a parent cell is empty or an
// unknown code, or a cell holds a digit, as identifiers mostly do and header words never.
bool PlainlyData(const std::vector<std::string_view>& cells, const ReadOptions& options) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::string_view cell = cells[i];
    if (i > 0 && (cell.empty() ||
                  std::find(options.unknownCodes.begin(), options.unknownCodes.end(), cell) != options.unknownCodes.end()))
      return true;
    if (std::any_of(cell.begin(), cell.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      return true;
  }
  return false;
}

}  // namespace

Outcome ChooseColumns(const ReadOptions& options, const std::vector<std::string_view>& first, ColumnChoice& choice) {
  std::array<int, 3> byRole{-1, -1, -1};
  std::array<int, 3> againByRole{-1, -1, -1};  // a second column of the same role
  for (std::size_t i = 0; i < first.size(); ++i) {
    const ColumnRole role = RoleOfHeaderCell(first[i]);
    if (role == ColumnRole::None) continue;
    int& column = byRole[static_cast<int>(role) - 1];
    if (column < 0) {
      column = static_cast<int>(i);
    } else if (againByRole[static_cast<int>(role) - 1] < 0) {
      againByRole[static_cast<int>(role) - 1] = static_cast<int>(i);
    }
  }
  const int roles = static_cast<int>(std::count_if(byRole.begin(), byRole.end(), [](int c) { return c >= 0; }));

  if (!options.columns.empty()) {
    const std::vector<std::string_view> items = ColumnItems(options.columns);
    if (items.size() != 3)
      return Outcome::UsageError("--columns needs three columns (animal, sire, dam), not \"" + options.columns + "\"");
    bool byName = false;
    for (std::size_t i = 0; i < 3; ++i) {
      std::size_t number = 0;
      const auto [end, status] = std::from_chars(items[i].data(), items[i].data() + items[i].size(), number);
      if (!items[i].empty() && status == std::errc() && end == items[i].data() + items[i].size()) {
        if (number == 0) return Outcome::UsageError("--columns counts columns from 1");
        choice.columns[i] = number - 1;
        continue;
      }
      byName = true;
      choice.byName[i] = true;
      const std::string wanted = LowerCase(items[i]);
      const auto found =
          std::find_if(first.begin(), first.end(), [&](std::string_view field) { return LowerCase(field) == wanted; });
      if (found == first.end())
        return Outcome::UsageError("column \"" + std::string(items[i]) + "\" is not in the header line (" +
                                   JoinFields(first) + ")");
      choice.columns[i] = static_cast<std::size_t>(found - first.begin());
    }
    if (byName && options.header == HeaderLine::Absent)
      return Outcome::UsageError("--columns names header columns, but --no-header says there is no header line");
    choice.header = byName || options.header == HeaderLine::Present ||
                    (options.header == HeaderLine::Judged && roles >= 2);
    return Outcome::Done();
  }

  choice.header = options.header == HeaderLine::Present || (options.header == HeaderLine::Judged && roles >= 2);
  if (choice.header && roles >= 2) {
    // Two columns of one role ("Sire Name" and "Sire ID") would be a guess between them.
    for (std::size_t role = 0; role < 3; ++role)
      if (againByRole[role] >= 0) {
        static constexpr std::array<const char*, 3> RoleNames = {"animal", "sire", "dam"};
        auto cell = [&](int i) {
          return "\"" + std::string(first[static_cast<std::size_t>(i)]) + "\" (column " + std::to_string(i + 1) + ")";
        };
        return Outcome::UsageError("the header line names the " + std::string(RoleNames[role]) + " in two columns, " +
                                   cell(byRole[role]) + " and " + cell(againByRole[role]) +
                                   "; say which with --columns");
      }
    if (byRole[1] < 0 || byRole[2] < 0)
      return Outcome::UsageError("the header line (" + JoinFields(first) + ") names no " +
                                 (byRole[1] < 0 ? "sire" : "dam") + " column; say which with --columns");
    if (byRole[0] < 0) {
      // The animal is the first column that is no parent's, after row names (an empty first cell).
      byRole[0] = !first.empty() && first.front().empty() ? 1 : 0;
      while (byRole[0] == byRole[1] || byRole[0] == byRole[2]) ++byRole[0];
      if (static_cast<std::size_t>(byRole[0]) >= first.size())
        return Outcome::UsageError("the header line (" + JoinFields(first) +
                                   ") names no animal column; say which with --columns");
    }
    for (std::size_t i = 0; i < 3; ++i) choice.columns[i] = static_cast<std::size_t>(byRole[i]);
    choice.byName = {true, true, true};
  }
  choice.checkLater = options.header == HeaderLine::Judged && !choice.header &&
                      !PlainlyData(std::vector<std::string_view>(first.begin(), first.begin() + std::min<std::size_t>(3, first.size())), options);
  return Outcome::Done();
}

namespace {

// The columns of `wanted` (header names, or numbers from 1), found in the header line
// `header` (empty when there is none).
Outcome ChooseKeptColumns(const std::vector<std::string>& wanted, const std::vector<std::string_view>& header,
                          std::vector<std::size_t>& columns, std::vector<bool>& byName) {
  assert(wanted.size() <= MaxKeptColumns);
  columns.clear();
  byName.clear();
  for (const std::string& column : wanted) {
    std::size_t number = 0;
    const auto [end, status] = std::from_chars(column.data(), column.data() + column.size(), number);
    byName.push_back(!(status == std::errc() && end == column.data() + column.size() && number > 0));
    if (!byName.back()) {
      columns.push_back(number - 1);
      continue;
    }
    const auto found = std::find_if(header.begin(), header.end(),
                                    [&](std::string_view field) { return LowerCase(field) == LowerCase(column); });
    if (found == header.end())
      return Outcome::UsageError(header.empty()
                                     ? "column \"" + column + "\" is named, but the file has no header line"
                                     : "column \"" + column + "\" is not in the header line (" + JoinFields(header) + ")");
    columns.push_back(static_cast<std::size_t>(found - header.begin()));
  }
  return Outcome::Done();
}

// With a header line, how many fields each line must have, and whether the first is R's row
// names: `write.table` writes a header one field shorter than the lines, whose first field is
// the row name; `write.csv` writes an empty first header field above the row names. Judged by
// the first two lines after the header (a name with an unquoted delimiter in the first line
// alone is no row name); a line with another number of fields is refused, so that no line is
// read with its fields shifted.
void JudgeRowNames(const DelimitedText& afterHeader, const std::vector<std::string_view>& header,
                   PedigreeTable& table, std::size_t& fieldCount, std::string_view& fieldsOf) {
  DelimitedText next = afterHeader;
  std::string_view line;
  std::uint32_t number = 0;
  std::vector<std::string_view> fields;
  std::deque<std::string> decoded;
  std::string error;
  fieldCount = header.size();
  fieldsOf = "the header has";
  bool longer = false;  // the lines read have one field more than the header
  for (int k = 0; k < 2 && next.NextLine(line, number); ++k) {
    if (!next.Split(line, fields, decoded, error)) break;
    longer = fields.size() == header.size() + 1;
    if (!longer) break;
  }
  if (longer) {
    fieldCount = header.size() + 1;
    fieldsOf = "the header and a row name have";
    table.rowNames = "the header has one field fewer than the lines";
  } else if (header.size() > 1 && header.front().empty()) {
    table.rowNames = "the header's first field is empty";
  }
}

void KeepFields(PedigreeTable& table, AnimalNumber animal, const std::string_view* fields) {
  for (std::size_t k = 0; k < table.kept.size(); ++k) {
    if (table.kept[k].size() <= animal)
      table.kept[k].resize(std::max<std::size_t>(animal + 1, 2 * table.kept[k].size()));
    table.kept[k][animal] = fields[k];
  }
}

Outcome ReadText(PedigreeTable& table, const ReadOptions& options, Findings& findings,
                 const std::function<void(double)>& progress) {
  const std::string_view text = table.file.Bytes();
  char delimiter = JudgeDelimiter(text);
  if (!options.delimiter.empty()) {
    delimiter = DelimiterNamed(options.delimiter);
    if (delimiter == 0)
      return Outcome::UsageError("--delimiter takes one character, tab or space, not \"" + options.delimiter + "\"");
  }
  table.delimiter = delimiter;
  // Nothing is judged from a text of no lines, and nothing is said about it.
  table.delimiterJudged = options.delimiter.empty() && text.find_first_not_of(" \t\r\n") != std::string_view::npos;
  // The first line decides the columns, and may be a header.
  DelimitedText head(text, delimiter);
  std::string_view line;
  std::uint32_t number = 0;
  ColumnChoice choice;
  std::vector<std::size_t> keptColumns;
  std::vector<bool> keptByName;
  std::size_t fieldCount = 0;     // with a header, the fields a line may have
  bool exactFields = false;       // and must have: with row names
  std::string_view fieldsOf;
  std::string firstLine;          // kept while the first line may yet turn out to be a header
  std::uint32_t firstNumber = 0;
  std::string headerLine;               // a first line taken for a header by its words
  std::array<std::string, 3> headerNames;
  std::size_t from = text.size();       // where the lines of animals begin
  std::uint32_t linesBefore = 0;
  if (head.NextLine(line, number)) {
    std::vector<std::string_view> fields;
    std::deque<std::string> decoded;
    std::string splitError;
    if (!head.Split(line, fields, decoded, splitError)) fields.clear();
    if (Outcome chosen = ChooseColumns(options, fields, choice); !chosen.IsDone()) return chosen;
    if (Outcome kept = ChooseKeptColumns(options.keptColumns, choice.header ? fields : std::vector<std::string_view>{},
                                         keptColumns, keptByName);
        !kept.IsDone())
      return kept;
    if (choice.header) {
      table.headerLine = number;
      if (options.header == HeaderLine::Judged && fields.size() > *std::max_element(choice.columns.begin(), choice.columns.end())) {
        headerLine = line;
        for (std::size_t i = 0; i < 3; ++i) headerNames[i] = fields[choice.columns[i]];
      }
      JudgeRowNames(head, fields, table, fieldCount, fieldsOf);
      exactFields = fieldCount == fields.size() + 1;
      if (exactFields) {  // the header's names stand one field to the right
        for (std::size_t i = 0; i < 3; ++i) choice.columns[i] += choice.byName[i] ? 1 : 0;
        for (std::size_t k = 0; k < keptColumns.size(); ++k) keptColumns[k] += keptByName[k] ? 1 : 0;
      }
      from = std::min(head.Position(), text.size());
      linesBefore = CountLineEnds(text, 0, from, head.LineEnd());
    } else {
      from = static_cast<std::size_t>(line.data() - text.data());
      linesBefore = number - 1;
      if (choice.checkLater) {
        firstLine = line;
        firstNumber = number;
      }
    }
  }
  // The parents' fields, when kept, come after the kept columns.
  if (options.keepParentFields) keptColumns.insert(keptColumns.end(), {choice.columns[1], choice.columns[2]});
  assert(keptColumns.size() <= MaxKeptColumns);
  table.columns = choice.columns;
  table.kept.assign(options.keptColumns.size() + (options.keepParentFields ? 2 : 0), {std::string_view{}});
  const LineRules rules{delimiter, head.LineEnd(), choice.columns, keptColumns, options.unknownCodes, fieldCount, exactFields, fieldsOf};

  // The lines are read a wave of pieces at a time, each piece on a thread, and added to the
  // table as in input order, so that the names are numbered as they first appear.
  WorkerPool alone(1);
  WorkerPool& pool = options.pool != nullptr ? *options.pool : alone;
  const std::size_t piecesPerWave = 4 * pool.Threads();
  const std::size_t pieceBytes =
      std::max(options.pieceBytes, std::min<std::size_t>(MaxPieceBytes, text.size() / piecesPerWave + 1));
  std::vector<TextPiece> pieces =
      CutIntoPieces(text, from, linesBefore, rules, pieceBytes, findings.KeptPerProblem(), pool);
  const std::size_t lines = pieces.back().linesBefore + pieces.back().lineEnds + 1 - linesBefore;
  table.nameIndex = std::make_unique<SharedNameIndex>(lines + lines / 4 + 64, &pool);
  SharedNameIndex& index = *table.nameIndex;
  PedigreeBuilder builder(table, findings, index, lines, options.allowSelfing);
  auto addLine = [&](const LineSlots& names, const std::string_view* kept) {
    const AnimalNumber animal = builder.AddLine(names);
    if (animal != UnknownParent && !table.kept.empty()) KeepFields(table, animal, kept);
  };
  // Adds the lines of pieces[from, to), which are read, and frees the pieces.
  auto addPieces = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      TextPiece& piece = pieces[k];
      findings.Append(piece.findings);
      constexpr std::size_t SlotLag = 24, FlagLag = 8;  // lines ahead whose slots, then flags, are fetched
      const std::size_t count = piece.lines.size();
      for (std::size_t i = 0; i < count; ++i) {
        builder.PrefetchSlots(piece.lines[std::min(i + SlotLag, count - 1)]);
        builder.Prefetch(piece.lines[std::min(i + FlagLag, count - 1)]);
        addLine(piece.lines[i], piece.kept.data() + i * table.kept.size());
      }
      if (!piece.decoded.empty()) table.decodedPieces.push_back(std::move(piece.decoded));
      piece = TextPiece(findings.KeptPerProblem());
    }
  };
  // On one thread each line is added as soon as it is read, while its slots are at hand.
  const bool oneThread = pool.Threads() == 1;
  const LineSink sink{[&](const LineSlots& names) { builder.Prefetch(names); }, addLine};
  if (!oneThread) builder.TouchRoom(pool);
  // On several threads each wave, once read, is added on the threads too; a wave with lines
  // whose messages depend on the order of adding is added on one thread.
  LinesOnThreads onThreads(table, index, pool);
  std::size_t lineStart = from;
  for (std::size_t first = 0; first < pieces.size();) {
    const std::size_t end = std::min(pieces.size(), first + piecesPerWave);
    while (!ReadPieces(text, rules, pieces, first, end, lineStart, index, pool, oneThread ? &sink : nullptr))
      index.Grow(&pool);  // the wave is read again into the grown index
    lineStart = pieces[end - 1].readTo;
    // On one thread the sink has added the lines; the pieces' findings are added here.
    if (oneThread || !onThreads.Add(pieces, first, end, findings)) addPieces(first, end);
    first = end;
    if (progress) progress(static_cast<double>(std::min(lineStart, text.size())) / static_cast<double>(text.size()));
  }

  if (!firstLine.empty() && !table.inputOrder.empty()) {
    // A first line of three plain words is data when its animal is a parent of a later line
    // or one of its parents has a line of its own; else it may well be a header.
    const AnimalNumber animal = table.inputOrder.front();
    const bool parent = (table.flags[animal] & (PedigreeTable::UsedAsSire | PedigreeTable::UsedAsDam)) != 0;
    const AnimalNumber sire = table.parents.sire[animal], dam = table.parents.dam[animal];
    const bool linked = (sire != UnknownParent && table.HasOwnLine(sire)) || (dam != UnknownParent && table.HasOwnLine(dam));
    if (table.line[animal] == firstNumber && !parent && !linked)
      return Outcome::UsageError("line " + std::to_string(firstNumber) + " of " + table.source + " (\"" + firstLine +
                                 "\") may be a header or an animal; say which with --header or --no-header");
  }
  if (!headerLine.empty()) {
    // Header words that the file uses as animals in the same roles ("Calf,Bull,Cow" with
    // lines for Bull and Cow, and Calf a parent) make the first line an animal after all.
    const AnimalNumber animal = index.NumberOf(headerNames[0]);
    const AnimalNumber sire = index.NumberOf(headerNames[1]), dam = index.NumberOf(headerNames[2]);
    const bool parent = animal != UnknownParent &&
                        (table.flags[animal] & (PedigreeTable::UsedAsSire | PedigreeTable::UsedAsDam)) != 0;
    const bool linked = (sire != UnknownParent && table.HasOwnLine(sire)) || (dam != UnknownParent && table.HasOwnLine(dam));
    if (parent || linked)
      return Outcome::UsageError("line " + std::to_string(table.headerLine) + " of " + table.source + " (\"" +
                                 headerLine + "\") reads as a header, but the file has animals of its names; say " +
                                 "which it is with --header or --no-header");
  }
  builder.Finish(options);
  for (auto& column : table.kept) column.resize(table.Count() + 1);
  return Outcome::Done();
}

}  // namespace

std::string ReadingNote(const PedigreeTable& table) {
  std::string note;
  if (table.delimiterJudged && table.delimiter != ',' && !table.famLayout)
    note = Escaped(table.source) + ": fields taken as separated by " + DelimiterName(table.delimiter) +
           " (--delimiter chooses another)\n";
  if (table.famLayout)
    note += Escaped(table.source) + ": read as a PLINK .fam file: the animal, father and mother of columns 2 to 4, "
            "the sex of column 5 (1 male, 2 female); the family of column 1 is not used\n";
  if (!table.rowNames.empty())
    note += Escaped(table.source) + ": the first field of every line is left out as row names (" +
            std::string(table.rowNames) + ")\n";
  return note;
}

std::vector<std::string> AllUnknownCodes(const ReadOptions& options) {
  std::vector<std::string> codes = options.unknownCodes;
  codes.insert(codes.end(), options.addedUnknownCodes.begin(), options.addedUnknownCodes.end());
  for (std::string& code : codes) {
    code.erase(0, code.find_first_not_of(' '));
    code.erase(code.find_last_not_of(' ') + 1);
  }
  return codes;
}

std::string PedigreeReadingHelp() {
  std::string text = "Unknown parents: an empty field, or one of the codes";
  for (const std::string& code : DefaultUnknownCodes) text += " " + code;
  return text + " (--unknown \"*,-9\" adds others, --unknown-only \"NA\" uses those alone).\n" + HeaderWordsHelp() +
         "\nA first line that is neither plainly a header nor plainly data is refused: say --header or --no-header;\n"
         "a header that names one role in two columns (\"Sire Name\", \"Sire ID\") is refused: say which with --columns.";
}

namespace {
// Reads the table's bytes as delimited text, the unknown-parent codes trimmed of blanks.
Outcome ReadTrimmedText(PedigreeTable& table, const ReadOptions& options, Findings& findings,
                        const std::function<void(double)>& progress) {
  ReadOptions trimmed = options;  // "--unknown '*, -9'" means * and -9
  trimmed.unknownCodes = AllUnknownCodes(options);
  return ReadText(table, trimmed, findings, progress);
}
}  // namespace

bool IsFamFile(std::string_view path) {
  return path.size() > 4 && LowerCase(path.substr(path.size() - 4)) == ".fam";
}

Outcome ReadPedigree(const std::string& path, const ReadOptions& options, PedigreeTable& table, Findings& findings,
                     const std::function<void(double)>& progress) {
  table.source = path == "-" ? "standard input" : path;
  if (Outcome opened = table.file.Open(path); !opened.IsDone()) return opened;
  const std::string_view bytes = table.file.Bytes();
  if (IsPedigreeFile(path, bytes)) {
    if (!options.keptColumns.empty())
      return Outcome::UsageError(table.source + " is a pedigree file of records, which hold no column " +
                                 options.keptColumns.front());
    return ReadPedigreeRecords(table, findings);
  }
  if (const std::string why = WhyNotText(table.source, bytes); !why.empty())
    return Outcome::PedigreeError(Escaped(table.source) + " " + why);
  if (!IsFamFile(path) || !options.columns.empty() || options.header != HeaderLine::Judged)
    return ReadTrimmedText(table, options, findings, progress);
  // A PLINK .fam file: family, animal, father, mother, sex, phenotype, no header.
  DelimitedText lines(bytes, options.delimiter.empty() ? JudgeDelimiter(bytes) : DelimiterNamed(options.delimiter));
  std::string_view line;
  std::uint32_t number = 0;
  std::vector<std::string_view> fields;
  std::deque<std::string> decoded;
  std::string error;
  if (lines.NextLine(line, number) && (!lines.Split(line, fields, decoded, error) || fields.size() != 6))
    return Outcome::UsageError(Escaped(table.source) + ", line " + std::to_string(number) + " has " +
                               std::to_string(fields.size()) + " fields, not the six of a PLINK .fam file (family, "
                               "animal, father, mother, sex, phenotype); say which columns with --columns");
  ReadOptions fam = options;
  fam.columns = "2,3,4";
  fam.header = HeaderLine::Absent;
  table.famLayout = true;
  return ReadTrimmedText(table, fam, findings, progress);
}

Outcome ReadPedigreeText(const std::string& source, std::string text, const ReadOptions& options, PedigreeTable& table,
                         Findings& findings, const std::function<void(double)>& progress) {
  table.source = source;
  table.file.Hold(std::move(text));
  return ReadTrimmedText(table, options, findings, progress);
}

}  // namespace inbreed::batch
