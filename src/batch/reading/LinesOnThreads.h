// Adding a wave of read pieces to the pedigree table on several threads, with the numbers,
// table entries and messages that adding the lines one by one in input order gives: each
// name's first appearance (as a line's animal, sire or dam) is found by an atomic minimum in
// its index slot, the new names are numbered in that order by a count per stretch of lines and a
// prefix over the stretches, and the lines are then written on the threads. A wave whose lines
// make other messages than offspring listed before a parent (duplicates, an animal its own
// parent, one parent as sire and dam, a parent used in both roles) is left as it was, for
// the one-thread adding, whose messages depend on the order of the lines.
//
// Thread safety: called on one thread, between readings of the index (no claims run); the
// pool's threads share the index's numbers, the table's entries and the marks through
// std::atomic_ref where several of them meet one animal, each line's animal written by the
// thread of its line alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/Findings.h"
#include "batch/PedigreeTable.h"
#include "batch/SharedNameIndex.h"
#include "batch/TextPieces.h"
#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

// "sire" or "dam": how an animal without a line of its own was first named.
const char* FirstRole(const PedigreeTable& table, AnimalNumber parentWithoutLine);

// The message of a line whose animal was named as a parent before (its first offspring in the
// sire entry): "CALF comes before its sire BULL (line 7)".
std::string ListedBeforeParent(const PedigreeTable& table, AnimalNumber parent, std::uint32_t line);

class LinesOnThreads {
 public:
  LinesOnThreads(PedigreeTable& table, SharedNameIndex& index, WorkerPool& pool);
  ~LinesOnThreads();

  // Adds the lines of pieces[first, end), with their kept columns and findings (those of the
  // pieces first, as the one-thread adding does), and frees the pieces. False, with the table,
  // the index and `findings` as they were and the pieces kept, when the wave needs the
  // one-thread adding.
  bool Add(std::vector<TextPiece>& pieces, std::size_t first, std::size_t end, Findings& findings);

 private:
  struct PieceWork;
  // Leaves the index, the marks and the table as they were before the wave of `count` stretches.
  void Undo(const std::vector<TextPiece>& pieces, std::size_t count, AnimalNumber waveStart);

  PedigreeTable& table_;
  SharedNameIndex& index_;
  WorkerPool& pool_;
  // Per animal, while a wave is added: the roles it has in the wave and whether a line of the
  // wave is its own; zero between waves.
  std::vector<std::uint8_t> marks_;
  std::vector<PieceWork> work_;  // of each stretch of the wave's lines, kept with its room for the next
};

}  // namespace inbreed::batch
