// A pedigree as read from a file: every animal with its name, parents and line, the animals
// of the lines in input order, and the parents named without a line of their own.
//
// Invariants: name, line, flags and every kept column have n + 1 entries (entry 0 the unknown
// parent) until ReleaseLineDetails empties line and flags. As read, the animals are numbered
// as their names first appear, so a parent first named on its offspring's line is numbered
// after it: parents come before their offspring only once SortByAncestry has run, which the
// engine requires.
//
// Thread safety: a table is filled and read on one thread; the reader's threads write only
// their own pieces of text, joined into it on the calling thread. NumberOf is const but may
// build an index at its first call: it is for one thread too.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "batch/Findings.h"
#include "batch/InputBytes.h"
#include "batch/NameIndex.h"
#include "batch/SharedNameIndex.h"
#include "batch/engine/SortedPedigree.h"
#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

constexpr std::size_t MaxKeptColumns = 4;

struct PedigreeTable {
  enum Flag : std::uint8_t {
    HasLine = 1,       // the animal has a line of its own
    UsedAsSire = 2,
    UsedAsDam = 4,
    FirstNamedAsDam = 8,  // while the animal has no line yet: its first mention was as a dam
  };

  std::string source;                  // the file name, for messages
  std::string_view lineWord = "line";  // "record" for pedigree files
  char delimiter = 0;                  // of delimited text; 0 for pedigree files
  bool delimiterJudged = false;        // judged from the text rather than given
  std::array<std::size_t, 3> columns{0, 1, 2};  // of the animal, sire and dam in delimited text
  std::uint32_t headerLine = 0;        // the header's line number; 0: none
  // Why the first field of every line was left out as R's row names: the header has one field
  // fewer than the lines, or an empty first field; empty when it was not.
  std::string_view rowNames;
  bool famLayout = false;  // read as a PLINK .fam file
  InputBytes file;                     // the input that the names point into
  // Names that are not verbatim in the input: converted from a record's code page, or
  // quoted fields with doubled quotes (those of each piece of text read on a thread apart).
  std::deque<std::string> ownedNames;
  std::vector<std::deque<std::string>> decodedPieces;

  // Entry 0 is the unknown parent. Once SortByAncestry has run, every parent is numbered
  // before its offspring.
  std::vector<std::string_view> name{std::string_view{}};
  SortedPedigree parents;
  std::vector<std::uint32_t> line{0};  // the animal's own line, or the line that first names it
  std::vector<std::uint8_t> flags{0};
  std::vector<AnimalNumber> inputOrder;  // the animal of each accepted line, in line order
  // For each column of ReadOptions::keptColumns, its text on each animal's line (n + 1
  // entries; empty for an animal without a line of its own or a line without that field).
  std::vector<std::vector<std::string_view>> kept;

  // The reader's index of the names, kept for the side files that name animals (SortByAncestry
  // renumbers it) until ReleaseNameIndex; null for tables read otherwise.
  std::unique_ptr<SharedNameIndex> nameIndex;
  // Built from `name` at the first lookup when there is no `nameIndex`.
  mutable std::unique_ptr<NameIndex> builtIndex;

  AnimalNumber Count() const { return parents.Count(); }

  // The number of the animal named `name`, 0 when there is none. The first lookup of a table
  // without the reader's index builds one.
  AnimalNumber NumberOf(std::string_view name) const;

  // Frees the name index, which only side files need, for a calculation that wants its room.
  // A later lookup builds another.
  void ReleaseNameIndex();
  bool HasOwnLine(AnimalNumber animal) const {
    assert(flags.size() == name.size());
    return (flags[animal] & HasLine) != 0;
  }

  // Frees `line` and `flags`, which only messages and the parents without a line need, for
  // a calculation that wants their room. Neither may be read afterwards.
  void ReleaseLineDetails();

  // The animals of the lines in input order, then the parents without a line of their own.
  std::vector<AnimalNumber> AllAnimals() const;
};

// Renumbers the animals so that parents come before offspring, keeping the input order where
// the parents allow it. Each loop found is added to `findings`; then the table is left as it
// was and false is returned. With a pool, the order is searched and the table renumbered on
// its threads; the numbering is the same.
bool SortByAncestry(PedigreeTable& table, Findings& findings, WorkerPool* pool = nullptr);

}  // namespace inbreed::batch
