// The wave is added in six rounds over stretches of its pieces' lines, each round on every
// thread: the first appearance of each name (an atomic minimum of its position in the wave,
// kept in the slot's number with the top bit set), the first appearances counted per stretch,
// the new names numbered and entered, every line's names resolved to numbers and checked, the
// lines' own entries written, and the parents' roles joined to their flags. Positions run line
// by line, animal before sire before dam, so the order of first appearance is the order in
// which one reading from the start numbers them.
#include "batch/LinesOnThreads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <span>

namespace inbreed::batch {

namespace {

// A slot's number with this bit holds the position in the wave where its name first appears.
constexpr AnimalNumber FirstPosition = AnimalNumber{1} << 31;
constexpr std::uint8_t Roles = PedigreeTable::UsedAsSire | PedigreeTable::UsedAsDam;
constexpr std::array<std::uint8_t, 3> RoleOf{0, PedigreeTable::UsedAsSire, PedigreeTable::UsedAsDam};
constexpr std::size_t FetchAhead = 16;  // lines whose slots are fetched before they are used
// Lines a thread takes at a time: a thread the system leaves waiting holds up a round by no more.
constexpr std::size_t StretchLines = 8192;

std::atomic_ref<AnimalNumber> SlotNumber(SharedNameIndex& index, std::uint32_t slot) {
  return std::atomic_ref(index.Number(slot));
}

void FetchSlots(const SharedNameIndex& index, std::span<const LineSlots> lines, std::size_t i) {
  if (i >= lines.size()) return;
  for (const std::uint32_t slot : lines[i].slot)
    if (slot != SharedNameIndex::NoSlot) index.Prefetch(slot);
}

}  // namespace

const char* FirstRole(const PedigreeTable& table, AnimalNumber parentWithoutLine) {
  return (table.flags[parentWithoutLine] & PedigreeTable::FirstNamedAsDam) != 0 ? "dam" : "sire";
}

std::string ListedBeforeParent(const PedigreeTable& table, AnimalNumber parent, std::uint32_t line) {
  return std::string(table.name[table.parents.sire[parent]]) + " comes before its " + FirstRole(table, parent) + " " +
         std::string(table.name[parent]) + " (" + std::string(table.lineWord) + " " + std::to_string(line) + ")";
}

// The work on a stretch of one piece's lines.
struct LinesOnThreads::PieceWork {
  // Ready for another piece; the room of the vectors stays, for the next wave.
  void Reset(std::size_t keptPerProblem) {
    first.clear();
    numbers.clear();
    newNames = 0;
    findings = Findings(keptPerProblem);
  }
  std::size_t piece = 0, begin = 0, end = 0;  // the lines [begin, end) of pieces[piece]
  std::size_t firstPosition = 0;              // of the stretch's first line's animal in the wave
  std::vector<std::uint8_t> first;            // per line: bit f when field f is its name's first appearance
  std::vector<std::array<AnimalNumber, 3>> numbers;  // per line: animal, sire, dam (0 unknown)
  std::size_t newNames = 0;
  AnimalNumber firstNumber = 0;               // given to the stretch's first new name
  std::size_t firstOrder = 0;                 // in inputOrder of its first line
  Findings findings{0};                       // of its lines
};

LinesOnThreads::LinesOnThreads(PedigreeTable& table, SharedNameIndex& index, WorkerPool& pool)
    : table_(table), index_(index), pool_(pool) {}

LinesOnThreads::~LinesOnThreads() = default;

bool LinesOnThreads::Add(std::vector<TextPiece>& pieces, std::size_t first, std::size_t end, Findings& findings) {
  std::vector<PieceWork>& work = work_;
  std::size_t count = 0, positions = 0;
  for (std::size_t k = first; k < end; ++k)
    for (std::size_t begin = 0; begin < pieces[k].lines.size(); begin += StretchLines) {
      if (work.size() == count) work.emplace_back();
      PieceWork& stretch = work[count++];
      stretch.Reset(findings.KeptPerProblem());
      stretch.piece = k;
      stretch.begin = begin;
      stretch.end = std::min(pieces[k].lines.size(), begin + StretchLines);
      stretch.firstPosition = positions;
      positions += 3 * (stretch.end - stretch.begin);
    }
  const auto waveStart = static_cast<AnimalNumber>(table_.name.size());
  assert(table_.name.size() < FirstPosition);
  if (positions >= FirstPosition - waveStart) return false;  // numbers or positions would not fit
  auto linesOf = [&](const PieceWork& stretch) {
    return std::span<const LineSlots>(pieces[stretch.piece].lines).subspan(stretch.begin, stretch.end - stretch.begin);
  };
  auto run = [&](auto&& job) { pool_.Run(0, count, [&](std::size_t k, unsigned) { job(linesOf(work[k]), work[k]); }); };
  std::atomic<bool> refused{false};
  auto refuse = [&] { refused.store(true, std::memory_order_relaxed); };

  // Each name's first position. A line with a name twice makes a message: it is refused.
  run([&](std::span<const LineSlots> lines, PieceWork& piece) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      FetchSlots(index_, lines, i + FetchAhead);
      const auto& slot = lines[i].slot;
      if (slot[1] == slot[0] || slot[2] == slot[0] || (slot[1] == slot[2] && slot[1] != SharedNameIndex::NoSlot))
        refuse();
      for (std::size_t f = 0; f < 3; ++f) {
        if (slot[f] == SharedNameIndex::NoSlot) continue;
        const auto position = static_cast<AnimalNumber>(FirstPosition | (piece.firstPosition + 3 * i + f));
        auto number = SlotNumber(index_, slot[f]);
        AnimalNumber seen = number.load(std::memory_order_relaxed);
        while ((seen == 0 || ((seen & FirstPosition) != 0 && position < seen)) &&
               !number.compare_exchange_weak(seen, position, std::memory_order_relaxed)) {
        }
      }
    }
  });
  if (refused.load()) {
    Undo(pieces, count, waveStart);
    return false;
  }

  // The first appearances of each stretch. A line of an animal that has one before (in an
  // earlier wave, or first named as one in this) is a duplicate: the wave is refused.
  run([&](std::span<const LineSlots> lines, PieceWork& piece) {
    piece.first.assign(lines.size(), 0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      FetchSlots(index_, lines, i + FetchAhead);
      for (std::size_t f = 0; f < 3; ++f) {
        const std::uint32_t slot = lines[i].slot[f];
        if (slot == SharedNameIndex::NoSlot) continue;
        const auto position = static_cast<AnimalNumber>(FirstPosition | (piece.firstPosition + 3 * i + f));
        const AnimalNumber held = SlotNumber(index_, slot).load(std::memory_order_relaxed);
        if (held == position) {
          piece.first[i] |= static_cast<std::uint8_t>(1U << f);
          ++piece.newNames;
        } else if (f == 0 && ((held & FirstPosition) != 0 ? (held & ~FirstPosition) % 3 == 0 : table_.HasOwnLine(held))) {
          refuse();  // the animal's line comes again
        }
      }
    }
  });
  if (refused.load()) {
    Undo(pieces, count, waveStart);
    return false;
  }
  AnimalNumber next = waveStart;
  std::size_t order = table_.inputOrder.size();
  for (std::size_t k = 0; k < count; ++k) {
    work[k].firstNumber = next;
    work[k].firstOrder = order;
    next += static_cast<AnimalNumber>(work[k].newNames);
    order += work[k].end - work[k].begin;
  }
  table_.name.resize(next);
  table_.parents.sire.resize(next);
  table_.parents.dam.resize(next);
  table_.line.resize(next);
  table_.flags.resize(next);
  marks_.resize(next);

  // The new names, numbered in order of first appearance; a parent as first named.
  run([&](std::span<const LineSlots> lines, PieceWork& piece) {
    AnimalNumber number = piece.firstNumber;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      for (std::size_t f = 0; f < 3; ++f) {
        if ((piece.first[i] & (1U << f)) == 0) continue;
        const std::uint32_t slot = lines[i].slot[f];
        SlotNumber(index_, slot).store(number, std::memory_order_relaxed);
        table_.name[number] = index_.Name(slot);
        table_.line[number] = lines[i].line;
        table_.flags[number] = f == 2 ? PedigreeTable::FirstNamedAsDam : 0;
        ++number;
      }
    }
  });

  // Every line's numbers; a parent first named on a line notes its offspring. An animal with
  // two lines in the wave and a parent used in both roles for the first time make messages:
  // the wave is refused.
  run([&](std::span<const LineSlots> lines, PieceWork& piece) {
    piece.numbers.resize(lines.size());
    constexpr std::size_t CheckLag = 8;  // lines whose parents' flags and marks are fetched before the check
    auto check = [&](std::size_t i) {
      const auto& numbers = piece.numbers[i];
      // An animal first named as a parent may have one line of its own in the wave.
      const AnimalNumber animal = numbers[0];
      if ((piece.first[i] & 1U) == 0 &&
          (std::atomic_ref(marks_[animal]).fetch_or(PedigreeTable::HasLine, std::memory_order_relaxed) &
           PedigreeTable::HasLine) != 0)
        refuse();
      for (std::size_t f = 1; f < 3; ++f) {
        const AnimalNumber parent = numbers[f];
        if (parent == UnknownParent) continue;
        if ((piece.first[i] & (1U << f)) != 0) table_.parents.sire[parent] = animal;
        // A role the parent had before needs no mark: a use in the other role sees it. Of two
        // threads that mark one parent in both roles, the later sees the other's mark.
        const std::uint8_t role = RoleOf[f], other = RoleOf[3 - f];
        const std::uint8_t before = parent < waveStart ? table_.flags[parent] & Roles : 0;
        if ((before & role) != 0) continue;
        auto mark = std::atomic_ref(marks_[parent]);
        std::uint8_t seen = mark.load(std::memory_order_relaxed);
        if ((seen & role) == 0) seen = mark.fetch_or(role, std::memory_order_relaxed);
        if (((seen | before) & other) != 0) refuse();
      }
    };
    for (std::size_t i = 0; i < lines.size() + CheckLag; ++i) {
      if (i < lines.size()) {
        FetchSlots(index_, lines, i + FetchAhead);
        auto& numbers = piece.numbers[i];
        for (std::size_t f = 0; f < 3; ++f) {
          const std::uint32_t slot = lines[i].slot[f];
          numbers[f] = slot == SharedNameIndex::NoSlot ? 0 : SlotNumber(index_, slot).load(std::memory_order_relaxed);
          assert((numbers[f] & FirstPosition) == 0);
          if (f > 0) {
            __builtin_prefetch(table_.flags.data() + numbers[f]);
            __builtin_prefetch(marks_.data() + numbers[f]);
          }
        }
      }
      if (i >= CheckLag) check(i - CheckLag);
    }
  });
  if (refused.load()) {
    Undo(pieces, count, waveStart);
    return false;
  }

  // The lines' own entries, and the message of a line whose animal was named before.
  for (auto& column : table_.kept) column.resize(std::max<std::size_t>(column.size(), next));
  table_.inputOrder.resize(order);
  const std::size_t keptColumns = table_.kept.size();
  pool_.Run(0, count, [&](std::size_t k, unsigned) {
    PieceWork& piece = work[k];
    const std::span<const LineSlots> lines = linesOf(piece);
    const std::string_view* kept = pieces[piece.piece].kept.data() + piece.begin * keptColumns;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto [animal, sire, dam] = piece.numbers[i];
      const std::uint32_t line = lines[i].line;
      if ((piece.first[i] & 1U) == 0)
        piece.findings.Add(Problem::OffspringBeforeParent, table_.line[animal],
                           [&] { return ListedBeforeParent(table_, animal, line); });
      table_.flags[animal] = static_cast<std::uint8_t>((table_.flags[animal] & Roles) | PedigreeTable::HasLine);
      table_.line[animal] = line;
      table_.parents.sire[animal] = sire;
      table_.parents.dam[animal] = dam;
      table_.inputOrder[piece.firstOrder + i] = animal;
      for (std::size_t c = 0; c < keptColumns; ++c) table_.kept[c][animal] = kept[i * keptColumns + c];
    }
  });

  // The parents' roles join their flags, and the marks are cleared for the next wave.
  run([&](std::span<const LineSlots>, PieceWork& piece) {
    for (const auto& numbers : piece.numbers)
      for (const AnimalNumber number : numbers) {
        if (number == UnknownParent) continue;
        auto mark = std::atomic_ref(marks_[number]);
        const std::uint8_t marked = mark.load(std::memory_order_relaxed);
        if (marked == 0) continue;
        if ((marked & Roles) != 0) std::atomic_ref(table_.flags[number]).fetch_or(marked & Roles, std::memory_order_relaxed);
        mark.store(0, std::memory_order_relaxed);
      }
  });

  for (std::size_t k = first, stretch = 0; k < end; ++k) {
    TextPiece& piece = pieces[k];
    findings.Append(piece.findings);
    for (; stretch < count && work[stretch].piece == k; ++stretch) findings.Append(work[stretch].findings);
    if (!piece.decoded.empty()) table_.decodedPieces.push_back(std::move(piece.decoded));
    piece = TextPiece(findings.KeptPerProblem());
  }
  return true;
}

// Leaves the index, the marks and the table as they were before the wave.
void LinesOnThreads::Undo(const std::vector<TextPiece>& pieces, std::size_t count, AnimalNumber waveStart) {
  pool_.Run(0, count, [&](std::size_t k, unsigned) {
    for (const auto& numbers : work_[k].numbers)
      for (const AnimalNumber number : numbers)
        if (number != UnknownParent) std::atomic_ref(marks_[number]).store(0, std::memory_order_relaxed);
    const PieceWork& stretch = work_[k];
    for (const LineSlots& line : std::span(pieces[stretch.piece].lines).subspan(stretch.begin, stretch.end - stretch.begin))
      for (const std::uint32_t slot : line.slot) {
        if (slot == SharedNameIndex::NoSlot) continue;
        auto number = SlotNumber(index_, slot);
        if (number.load(std::memory_order_relaxed) >= waveStart) number.store(0, std::memory_order_relaxed);
      }
  });
  table_.name.resize(waveStart);
  table_.parents.sire.resize(waveStart);
  table_.parents.dam.resize(waveStart);
  table_.line.resize(waveStart);
  table_.flags.resize(waveStart);
  marks_.resize(std::min<std::size_t>(marks_.size(), waveStart));
}

}  // namespace inbreed::batch
