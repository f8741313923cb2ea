// The relationship columns of the sires of one batch, and from them the inbreeding of their
// offspring. With w = D T' e_s, a(s, i) = w_i + (a(s, sire of i) + a(s, dam of i)) / 2, and w
// is non-zero only on s and his ancestors, so a(s, i) is zero for animals older than his
// oldest ancestor. The backward step visits the sires' ancestors youngest first; the forward
// step visits the mates and their ancestors no older than that, oldest first. The cost is
// those two sets, never the whole range of the pedigree between them; only where the sires'
// ancestors fill much of that range (deep pedigrees of a small population) do both steps
// take every parent of the range in order instead.
#pragma once

#include <cstddef>
#include <vector>

#include "batch/engine/LaneValues.h"
#include "batch/engine/RankedSet.h"
#include "batch/engine/SirePlan.h"
#include "batch/engine/WorkingRoom.h"

namespace inbreed::batch {

// Sparse: the two sets; dense: passes over every parent of the range; chosen: sparse unless
// the sires' ancestors turn out to be dense. The values are the same bit for bit.
enum class ColumnMode { Chosen, Sparse, Dense };

// Sires one batch may take: up to four values of four lanes each per visit of an animal, so
// that where sires share much of their ancestry (deep pedigrees that mix at random) one walk
// of the shared ancestors and mates, or one dense pass, serves them all. Each lane's sums are
// the same whatever the lanes beside it, so the values do not depend on how sires are batched.
constexpr std::size_t WidestBatch = 4 * SiresPerBatch;

// A working room shared by the threads, and the part of it one batch of more than four sires
// may take (a batch of four takes what it needs), which bounds how many sires go together.
struct ColumnRoom {
  WorkingRoom& room;
  std::size_t shareBytes;
};

// One per thread: the sets are kept to reuse them; the values of a batch live in a block of
// a working room that all threads share.
//
// Thread safety: the objects of the threads share `inbreeding`, the parent inbreeding, the
// parents' Mendelian variances (read only; those of a batch's sires and their ancestors are
// set before the batch starts) and the working rooms. A batch writes the inbreeding of its
// sires' offspring only (each offspring has one sire, so no entry is written by two batches)
// and reads only the inbreeding of their ancestors, which batches of earlier rounds wrote; the
// caller starts a batch only once those writes are ordered before its reads. A working room
// hands out blocks under its own lock.
class SireColumns {
 public:
  // The references must outlive this object. `parentVariance`: the Mendelian variance of each
  // parent, by parent number, for every ancestor of the sires a run is given. Dense blocks are
  // taken from the `large` room, sparse ones from the `ordinary` room, or from the large one
  // where they exceed this thread's share of the ordinary room once dense passes have run, or
  // four shares before; where the large room's memory cannot be had, everything from the
  // ordinary one. Both may be the same room. `keptSteps`: the walks that close the sets keep
  // each member's parents (and an ancestor's variance) in the order they went, and the steps
  // over the values read them in turn rather than jump across the parents' tables again, for
  // needed sets of up to `keptSteps` members and ancestors of a quarter of that (a larger set
  // reads the tables); 0 keeps none.
  SireColumns(const ParentPedigree& parents, std::vector<double>& parentInbreeding,
              const std::vector<double>& parentVariance, ColumnRoom ordinary, ColumnRoom large,
              std::size_t keptSteps = 0);

  // The steps worth keeping where the parents' tables lie far beyond the caches: one for every
  // 16 parents, 65,536 at least.
  static std::size_t KeptStepsFor(AnimalNumber parentCount);
  // The most memory one thread's kept steps take.
  static std::size_t KeptStepBytes(std::size_t keptSteps);

  // Computes the inbreeding of the offspring of plan.sire[first..end) (at most WidestBatch
  // sires) into `inbreeding` (by animal) and into the parent inbreeding (for offspring that
  // are parents). Needs the inbreeding of every ancestor of these sires to be final.
  void Run(const SirePlan& plan, std::size_t first, std::size_t end, std::vector<double>& inbreeding,
           ColumnMode mode = ColumnMode::Chosen);

 private:
  // An offspring to settle from its dam's row, in the lane of its sire.
  struct Mate {
    AnimalNumber dam;
    std::uint32_t lane;
    const Offspring* child;
  };
  // A sparse batch's ancestors' values by rank, the needed values of the last `slots` rows,
  // and the mates by dam; each value holds 4 x Groups lanes.
  template <int Groups>
  struct Columns {
    LaneGroups<Groups>*ancestorValues, *neededValues;
    Mate* mates;
    std::size_t slots, mateCount;
  };
  // The builds of the passes for each instruction set, and the choice among them (SireColumns.cpp).
  friend struct SireColumnPasses;
  void Passes(const SirePlan& plan, std::size_t first, std::size_t end, std::vector<double>& inbreeding,
              ColumnMode mode);
  // Closes the set of ancestors over the sires; false when they turn out to fill much of the
  // range they span (never in ColumnMode::Sparse), which dense passes then take.
  bool WalkAncestors(const SirePlan& plan, std::size_t first, std::size_t end, ColumnMode mode);
  // The sparse steps over the ancestors just walked, or the dense passes, with as many lanes
  // as the sires need. Sparse: false, with nothing written, when a wide batch's values would
  // take more than the share of the room.
  bool Sparse(const SirePlan& plan, std::size_t first, std::size_t end, std::vector<double>& inbreeding);
  void Dense(const SirePlan& plan, std::size_t first, std::size_t end, std::vector<double>& inbreeding);
  // A wide batch taken four sires at a time.
  void InFours(const SirePlan& plan, std::size_t first, std::size_t end, std::vector<double>& inbreeding,
               ColumnMode mode);
  template <int Groups>
  bool SparseSteps(const SirePlan& plan, std::size_t first, std::size_t end, std::vector<double>& inbreeding);
  // step(rank, parents, variance) for every ancestor, youngest first; row(rank, animal,
  // parents) for every needed animal, oldest first: from the kept steps where they hold the
  // whole set, else from the sets and the parents' tables.
  template <class Step>
  void EachAncestorStep(Step step);
  template <class Row>
  void EachNeededRow(Row row) const;
  template <int Groups>
  void SparseForward(AnimalNumber oldest, const Columns<Groups>& columns, std::vector<double>& inbreeding);
  template <int Groups>
  void DenseRun(const SirePlan& plan, std::size_t first, std::size_t end, std::vector<double>& inbreeding);
  // The dense pass in a band (SireColumnBands.h): false, with nothing written, where its block
  // would take more than three quarters of the direct pass's `directBytes`.
  template <int Groups>
  bool BandedRun(const SirePlan& plan, std::size_t first, std::size_t end, AnimalNumber youngest,
                 std::size_t directBytes, std::vector<double>& inbreeding);
  // The places of the band's ring: a power of two beyond the farthest any parent lies behind
  // its offspring, found at the first call.
  std::size_t BandPlaces();
  void Settle(const Offspring& child, double f, std::vector<double>& inbreeding);
  // A block of the large room when `large` asks for it and that room could be had, else of
  // the ordinary one.
  RoomBlock Block(std::size_t bytes, bool large);

  const ParentPedigree& parents_;
  std::vector<double>& parentInbreeding_;
  const std::vector<double>& parentVariance_;
  const ColumnRoom ordinary_, large_;
  std::size_t home_ = 0, largeHome_ = 0;  // where this thread's last block lay in each room
  const std::size_t mostSteps_;  // needed steps kept (ancestors' a quarter); a larger set has none
  RankedSet ancestors_, needed_;
  // The closing walks' steps in the order they went, youngest first: kept where they hold the
  // whole set.
  struct AncestorStep {
    ParentPair pair;
    double variance;
  };
  std::vector<AncestorStep> ancestorSteps_;
  // A needed animal's parents only: the walk of the set, from the core's own caches, gives the
  // animal.
  std::vector<ParentPair> neededSteps_;
  // Which parents the current dense pass has reached, made at the first dense batch.
  std::vector<std::uint8_t> touched_;
  std::uint8_t pass_ = 0;
  std::size_t bandPlaces_ = 0;
  bool metDense_ = false;      // this thread has run a dense pass
  bool largeRefused_ = false;  // the large room's memory could not be had
  // Wide batches left to go four sires at a time before the next is tried whole again.
  std::size_t widePause_ = 0;
};

}  // namespace inbreed::batch
