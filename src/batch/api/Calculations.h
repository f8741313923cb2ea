// The calculations of the batch commands on a pedigree read by ReadPedigree, with their results
// in memory instead of a file. They call the engine as the commands do, so the numbers are the
// commands' numbers to the last bit.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "batch/Pedigree.h"
#include "batch/engine/AInverse.h"
#include "batch/engine/PairRelationships.h"

namespace inbreed::api {

// What a calculation runs on: the job's threads, what it tells of its progress (the share
// done, on the calling thread) and the checkpoint, which may throw to stop it.
struct Work {
  batch::WorkerPool& pool;
  std::function<void(double)> progress;
  Checkpoint checkpoint;
};

// Every animal's inbreeding (n + 1 entries, by the table's numbers) from the known inbreeding
// `known` (n + 1 entries, 0 where nothing is known); when `of` is given, only theirs and their
// ancestors' (every other entry 0). The batch commands and the bindings both compute F here.
std::vector<double> ComputeInbreeding(const batch::SortedPedigree& pedigree, std::vector<double> known,
                                      const Work& work, const std::vector<AnimalNumber>* of = nullptr);

// The relationships of `pairs` (in their order), with the inbreeding of their animals and their
// ancestors put in `inbreeding` as ComputeInbreeding with `of` gives it: by one pass of the
// window where that is the method, otherwise the inbreeding, then the pairs' relationship
// columns, whose progress `pairsProgress` is told.
std::vector<double> ComputePairRelationships(const batch::SortedPedigree& pedigree, std::vector<double> known,
                                             std::span<const batch::AnimalPair> pairs, const Work& work,
                                             const std::function<void(double)>& pairsProgress,
                                             std::vector<double>& inbreeding);

// Every animal's inbreeding, with the known inbreeding of the request's file.
std::vector<double> Inbreeding(const Request& request, const Pedigree& pedigree);

// A-inverse from every animal's inbreeding, or a refusal (a pedigree error naming the first
// animal whose parents are both fully inbred) when A has no inverse. The inverse keeps a
// reference to `table`'s parents.
Outcome MakeAInverse(const batch::PedigreeTable& table, const std::vector<double>& inbreeding,
                     std::unique_ptr<batch::AInverse>& inverse, batch::WorkerPool* pool = nullptr);
// The same refusal for an inverse made otherwise (the animals' part of one with groups).
Outcome CheckInvertible(const batch::AInverse& inverse, const batch::PedigreeTable& table);

// A-inverse as compressed sparse columns of its upper triangle (0-based): column j holds
// row j of the lower triangle, the rows of the animal's parents and older mates, increasing,
// then the diagonal. Rows and columns are the table's numbers less one (ancestry order).
struct SparseInverse {
  std::vector<std::int64_t> columnStart;  // n + 1 entries
  std::vector<std::int32_t> row;
  std::vector<double> value;
  double logDeterminant = 0;
};
// Refused (a pedigree error) when A has no inverse.
Outcome AInverseMatrix(const Request& request, const Pedigree& pedigree, SparseInverse& inverse);

// Lines animal, other, a (additive relationship), r (coefficient of relationship).
struct Relationships {
  std::vector<AnimalNumber> animal, other;
  std::vector<double> additive, coefficient;
};
// Each named animal with every animal (those with a line in input order, then the parents
// without one), as `inbreed relationship PEDIGREE ANIMAL...`. A name that is no animal of the
// pedigree is refused (a usage error).
Outcome RelationshipRows(const Request& request, const Pedigree& pedigree, const std::vector<std::string>& animals,
                         Relationships& result);
// One line per pair, as `--pairs`: `first[i]` with `second[i]`.
Outcome RelationshipPairs(const Request& request, const Pedigree& pedigree, const std::vector<std::string>& first,
                          const std::vector<std::string>& second, Relationships& result);

// What `inbreed check` reports: every finding (also of birth years and sexes) and the summary.
struct CheckReport {
  struct Line {
    std::uint32_t line;
    AnimalNumber animal;  // the animal of that line, or 0 (a line of no animal)
    bool error;
    std::string kind;  // "duplicate animal", "parent without a line of its own", ...
    std::string message;
  };
  std::vector<Line> findings;    // by line
  // For each kind with more findings than the limit keeps: its name and how many more there are.
  std::vector<std::pair<std::string, std::size_t>> notShown;
  std::string summary;           // the summary line without "summary: "
  bool errors = false;
};
// Needs a pedigree read without refusing errors; `maxInterval` as --max-interval.
CheckReport Check(const Request& request, const Pedigree& pedigree, int maxInterval = 30);

// What `inbreed mate` writes: each pair with the offspring's expected F (every pair, group by
// group of the smaller list, or with `best` the best sires of each dam, lowest first), and
// each sire's mean relationship with the dams.
struct Matings {
  std::vector<AnimalNumber> sires, dams;  // the candidates, each once, in the order given
  std::vector<std::uint32_t> sire, dam;   // of each pair: indices into `sires` and `dams`
  std::vector<double> offspringInbreeding;
  std::vector<double> meanRelationship;   // of each candidate sire
  std::vector<std::string> warnings;      // CandidateWarnings of the lists "sires" and "dams"
};
// Names that are no animal of the pedigree are refused (a pedigree error naming them).
Outcome Mate(const Request& request, const Pedigree& pedigree, const std::vector<std::string>& sires,
             const std::vector<std::string>& dams, std::size_t best, Matings& result);

// Warnings for what is most likely a slip in the candidate lists, a line each: a candidate
// sire that the pedigree knows only as a dam, a candidate dam known only as a sire, and an
// animal on both lists (whose pair with itself is a selfing), at most `limit` of each kind (0:
// all) and a line counting the rest; `sireSource` and `damSource` name the lists.
std::vector<std::string> CandidateWarnings(const batch::PedigreeTable& table, const std::vector<AnimalNumber>& sires,
                                           const std::vector<AnimalNumber>& dams, std::string_view sireSource,
                                           std::string_view damSource, std::size_t limit);

}  // namespace inbreed::api
