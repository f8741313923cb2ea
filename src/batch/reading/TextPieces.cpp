// Pieces are read independently and checked against each other afterwards: each piece knows
// where its last line ended, and a piece whose predecessor's line ran past its start is read
// again, on one thread, from there. Only a quoted field holding a line end at a cut does that.
#include "batch/TextPieces.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

#include "batch/DelimitedText.h"
#include "batch/NameIndex.h"

namespace inbreed::batch {

namespace {

// Claims are added to the index's count every so many lines, so threads seldom share it.
constexpr std::size_t ClaimsCountedEvery = 4096;

bool IsUnknownCode(std::string_view field, const std::vector<std::string>& codes) {
  return field.empty() || std::find(codes.begin(), codes.end(), field) != codes.end();
}

// Reads the lines of one piece. With `sink`, on one thread alone, each line goes to it as
// soon as its names are claimed, and the index grows when it is full; without, the lines
// are kept in the piece, and reading stops when the index is full.
void ReadPiece(std::string_view text, const LineRules& rules, TextPiece& piece, SharedNameIndex& index,
               const LineSink* sink) {
  piece.lines.clear();
  piece.kept.clear();
  piece.findings = Findings(piece.findings.KeptPerProblem());
  // `decoded` is kept as it is: names of an earlier reading of the piece may be in the index.
  piece.readTo = piece.start;
  DelimitedText lines(text, rules.delimiter, rules.lineEnd, piece.start, piece.linesBefore);
  const std::size_t needed = 1 + *std::max_element(rules.columns.begin(), rules.columns.end());
  std::vector<std::string_view> fields;
  std::string splitError;
  std::string_view line;
  std::uint32_t number = 0;
  std::size_t claimed = 0;
  // A line waits in a ring while its names' slots, and then the texts those point to, are
  // fetched from memory; its names are claimed some lines later. A sink is given the line
  // later still, once what it reads by the line's slots has been fetched too.
  struct Pending {
    std::array<std::string_view, 3> names;  // empty for an unknown parent
    std::array<std::uint64_t, 3> hash;
    std::array<std::string_view, MaxKeptColumns> kept;
    LineSlots named;
  };
  constexpr std::size_t Ring = 32, TextLag = 8, ClaimLag = 16, SinkLag = 8;
  std::array<Pending, Ring> ring{};
  std::size_t read = 0, claimedLines = 0, sunkLines = 0;
  auto sinkOldest = [&] {
    const Pending& pending = ring[sunkLines++ % Ring];
    sink->add(pending.named, pending.kept.data());
  };
  // Claims the slots of a line's names; false when the index is full.
  auto claimNames = [&](Pending& pending) {
    for (std::size_t f = 0; f < 3; ++f) {
      pending.named.slot[f] = pending.names[f].empty()
                                  ? SharedNameIndex::NoSlot
                                  : index.Claim(pending.names[f], pending.hash[f], claimed);
      if (pending.named.slot[f] == SharedNameIndex::NoSlot && !pending.names[f].empty()) return false;
    }
    return true;
  };
  // Claims the names of the oldest line waiting; false when the index is full.
  auto claimOldest = [&] {
    Pending& pending = ring[claimedLines++ % Ring];
    const LineSlots& named = pending.named;
    if (!claimNames(pending)) {
      if (sink == nullptr) return false;
      // On one thread the index grows at once, and the lines claimed but not yet given to
      // the sink are claimed again, in the new slots.
      bool claimedAll = false;
      while (!claimedAll) {
        index.Grow();
        claimed = 0;
        claimedAll = true;
        for (std::size_t k = sunkLines; k < claimedLines && claimedAll; ++k) claimedAll = claimNames(ring[k % Ring]);
      }
    }
    if (sink != nullptr) {
      sink->fetch(named);
      if (claimedLines - sunkLines > SinkLag) sinkOldest();
    } else {
      piece.lines.push_back(named);
      const auto columns = static_cast<std::ptrdiff_t>(rules.keptColumns.size());
      piece.kept.insert(piece.kept.end(), pending.kept.begin(), pending.kept.begin() + columns);
    }
    if (claimed >= ClaimsCountedEvery) index.CountClaims(std::exchange(claimed, 0));
    return true;
  };
  while (lines.NextLine(line, number)) {
    if (static_cast<std::size_t>(line.data() - text.data()) >= piece.end) break;
    piece.readTo = lines.Position();
    if (!lines.Split(line, fields, piece.decoded, splitError)) {
      piece.findings.Add(Problem::UnreadableLine, number, [&] { return splitError; });
      continue;
    }
    if (rules.fields != 0 && (fields.size() > rules.fields || (rules.exactFields && fields.size() != rules.fields))) {
      piece.findings.Add(Problem::UnreadableLine, number, [&] {
        return "expected " + std::to_string(rules.fields) + " fields, as " + std::string(rules.fieldsOf) + ", found " +
               std::to_string(fields.size()) + " (a name with the delimiter in it needs quotes)";
      });
      continue;
    }
    if (fields.size() < needed) {
      piece.findings.Add(Problem::UnreadableLine, number, [&] {
        return "expected " + std::to_string(needed) + " fields, found " + std::to_string(fields.size());
      });
      continue;
    }
    std::array<std::string_view, 3> names{fields[rules.columns[0]], fields[rules.columns[1]], fields[rules.columns[2]]};
    if (IsUnknownCode(names[0], rules.unknownCodes)) {
      piece.findings.Add(Problem::UnreadableLine, number, [&] {
        return names[0].empty() ? std::string("the animal's name is empty")
                                : "the animal's name \"" + std::string(names[0]) + "\" stands for an unknown parent";
      });
      continue;
    }
    if (std::max({names[0].size(), names[1].size(), names[2].size()}) > SharedNameIndex::MaxNameLength) {
      piece.findings.Add(Problem::UnreadableLine, number, [&] { return std::string("a name is longer than a megabyte"); });
      continue;
    }
    Pending& pending = ring[read++ % Ring];
    pending.named.line = number;
    pending.names = names;
    for (std::size_t f = 0; f < 3; ++f) {
      if (f > 0 && IsUnknownCode(names[f], rules.unknownCodes)) pending.names[f] = {};
      pending.hash[f] = pending.names[f].empty() ? 0 : NameIndex::Hash(pending.names[f]);
      if (!pending.names[f].empty()) index.PrefetchSlotOf(pending.hash[f]);
    }
    for (std::size_t k = 0; k < rules.keptColumns.size(); ++k)
      pending.kept[k] = rules.keptColumns[k] < fields.size() ? fields[rules.keptColumns[k]] : std::string_view{};
    if (read > TextLag) {
      const Pending& earlier = ring[(read - 1 - TextLag) % Ring];
      for (std::size_t f = 0; f < 3; ++f)
        if (!earlier.names[f].empty()) index.PrefetchTextOf(earlier.hash[f]);
    }
    if (read > ClaimLag && !claimOldest()) return;
  }
  while (claimedLines < read)
    if (!claimOldest()) return;
  if (sink != nullptr)
    while (sunkLines < claimedLines) sinkOldest();
  index.CountClaims(claimed);
}

}  // namespace

std::uint32_t CountLineEnds(std::string_view text, std::size_t from, std::size_t to, char lineEnd) {
  return static_cast<std::uint32_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(from),
                                               text.begin() + static_cast<std::ptrdiff_t>(to), lineEnd));
}

std::vector<TextPiece> CutIntoPieces(std::string_view text, std::size_t from, std::uint32_t linesBefore,
                                     const LineRules& rules, std::size_t bytes, std::size_t keptPerProblem,
                                     WorkerPool& pool) {
  std::vector<TextPiece> pieces;
  bytes = std::max<std::size_t>(bytes, 1);
  for (std::size_t start = from; start < text.size() || pieces.empty();) {
    TextPiece& piece = pieces.emplace_back(keptPerProblem);
    piece.start = start;
    std::size_t end = std::min(text.size(), start + bytes);
    if (end < text.size()) {
      const void* lineEnd = std::memchr(text.data() + end - 1, rules.lineEnd, text.size() - end + 1);
      end = lineEnd != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lineEnd) - text.data()) + 1
                               : text.size();
    }
    piece.end = std::max(end, start);
    start = piece.end;
  }
  pool.Run(0, pieces.size(), [&](std::size_t k, unsigned) {
    pieces[k].lineEnds = CountLineEnds(text, pieces[k].start, pieces[k].end, rules.lineEnd);
  });
  for (TextPiece& piece : pieces) {
    piece.linesBefore = linesBefore;
    linesBefore += piece.lineEnds;
  }
  return pieces;
}

bool ReadPieces(std::string_view text, const LineRules& rules, std::vector<TextPiece>& pieces, std::size_t first,
                std::size_t end, std::size_t lineStart, SharedNameIndex& index, WorkerPool& pool, const LineSink* sink) {
  // Each piece is read from where the line before it ends. Read on several threads, a piece
  // may have been read from its cut while a quoted field of the line before ran past it:
  // it is then read again.
  auto readFromLineStart = [&](std::size_t k) {
    TextPiece& piece = pieces[k];
    const std::size_t startOfNext = k == first ? lineStart : pieces[k - 1].readTo;
    if (startOfNext <= piece.start) return false;
    piece.linesBefore += CountLineEnds(text, piece.start, std::min(startOfNext, text.size()), rules.lineEnd);
    piece.start = startOfNext;
    return true;
  };
  if (sink != nullptr) {
    assert(pool.Threads() == 1);
    for (std::size_t k = first; k < end; ++k) {
      readFromLineStart(k);
      ReadPiece(text, rules, pieces[k], index, sink);
    }
    return true;
  }
  // The room for the lines is made here, on this thread: made on the reading threads, it would
  // stay with them once freed, as room the calculation after cannot use.
  for (std::size_t k = first; k < end; ++k) {
    pieces[k].lines.reserve(pieces[k].lineEnds + 1);
    pieces[k].kept.reserve((pieces[k].lineEnds + 1) * rules.keptColumns.size());
  }
  pool.Run(first, end, [&](std::size_t k, unsigned) { ReadPiece(text, rules, pieces[k], index, nullptr); });
  for (std::size_t k = first; k < end && !index.Full(); ++k)
    if (readFromLineStart(k)) ReadPiece(text, rules, pieces[k], index, nullptr);
  return !index.Full();
}

}  // namespace inbreed::batch
