// Reading the lines of delimited text on several threads. The text is cut at line ends into
// pieces; on a thread of its own each piece's lines are split and checked, and the names of
// each line's animal and parents are claimed in a shared index, so that a line comes out as
// its number and three slots. A quoted field that holds a line end can run over a cut: the
// piece after it is then read again from where that line ends, so the lines are always
// those one reading from the start would find.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/Findings.h"
#include "batch/PedigreeTable.h"
#include "batch/SharedNameIndex.h"
#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

// How every line is read.
struct LineRules {
  char delimiter = ',';
  char lineEnd = '\n';
  std::array<std::size_t, 3> columns{0, 1, 2};  // of the animal, sire and dam
  std::vector<std::size_t> keptColumns;        // further columns whose text is kept
  std::vector<std::string> unknownCodes;       // besides the empty field
  // With a header, the fields a line may have at most, and whether it must have that many (with
  // row names, where a line with fewer would stand shifted); 0: any number.
  std::size_t fields = 0;
  bool exactFields = false;
  std::string_view fieldsOf;  // what decides `fields`, for messages
};

// A line's number and the slots of its animal, sire and dam (NoSlot for an unknown parent).
struct LineSlots {
  std::uint32_t line;
  std::array<std::uint32_t, 3> slot;
};

// Takes each line soon after it is read, on one thread: first `fetch`, to ask for what it
// will need from memory, and some lines later `add`, with the text of its kept columns.
struct LineSink {
  std::function<void(const LineSlots&)> fetch;
  std::function<void(const LineSlots&, const std::string_view* kept)> add;
};

struct TextPiece {
  explicit TextPiece(std::size_t keptPerProblem) : findings(keptPerProblem) {}
  std::size_t start = 0, end = 0;  // the piece holds the lines that begin in [start, end)
  std::uint32_t linesBefore = 0;   // line ends before `start`
  std::uint32_t lineEnds = 0;      // line ends in [start, end)
  std::size_t readTo = 0;          // just after its last line; past `end` when a quoted field runs over
  std::vector<LineSlots> lines;
  std::vector<std::string_view> kept;  // the kept columns of each line in turn
  Findings findings;               // of lines that cannot be read
  std::deque<std::string> decoded;  // names of quoted fields with doubled quotes
};

// The line ends `lineEnd` in text[from, to): the number of lines before `to` when `from` is
// the start of the text.
std::uint32_t CountLineEnds(std::string_view text, std::size_t from, std::size_t to, char lineEnd);

// Cuts text[from, end of text) into pieces of about `bytes` bytes (at least one piece), each
// ending just after a line end, and counts their line ends; `linesBefore` come before `from`.
std::vector<TextPiece> CutIntoPieces(std::string_view text, std::size_t from, std::uint32_t linesBefore,
                                     const LineRules& rules, std::size_t bytes, std::size_t keptPerProblem,
                                     WorkerPool& pool);

// Reads pieces[first, end), claiming the names in `index`; the line before them ended just
// before `lineStart`. With `sink` (only on one thread) the lines go to it as they are read,
// the index growing as needed; else they are kept in the pieces, and the result is false
// when the index ran out of room: then nothing read can be used.
bool ReadPieces(std::string_view text, const LineRules& rules, std::vector<TextPiece>& pieces, std::size_t first,
                std::size_t end, std::size_t lineStart, SharedNameIndex& index, WorkerPool& pool,
                const LineSink* sink);

}  // namespace inbreed::batch
