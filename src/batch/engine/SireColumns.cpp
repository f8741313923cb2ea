// Both sets are closed under parents by walking them youngest first (so the parents are read
// in order, not all over the pedigree), then walked in order through their bit sets; values
// live in arrays indexed by rank in the sets, in a block of the shared working room that the
// batch takes once it knows both sets' sizes. The forward step keeps only as many rows as a
// needed parent can lie back, which in deep pedigrees is a small share of the set. The steps
// are built for 4, 8 and 16 lanes; the lanes beside a sire's only ever add zeros to his sums.
#include "batch/engine/SireColumns.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "batch/engine/SireColumnBands.h"

namespace inbreed::batch {

namespace {
// Where the sires' ancestors are more than one in this many of the parents walked through,
// the mates' ancestors fill their range too, and passes over every parent in order cost less
// than finding and ranking them (deep pedigrees of small populations). Ranges of fewer
// parents than the smallest stay sparse.
constexpr std::size_t DenseAncestorShare = 3;
constexpr std::size_t SmallestDenseRange = 1 << 15;
// A wide sparse batch walks the sires' shared ancestors and the mates' once for 16 columns.
// Where its values stay in the caches it takes half the time of four batches of four sires
// (at 10^5 animals); at 10^6, where batches of 4 to 30 MB are common and stay out of the
// caches, deep pedigrees still gain (a third less time with 50 cohorts, against builds run
// side by side: the union of 16 sires' ancestry is less than half the sum of four batches')
// and shallower ones come out even or gain. (A wide batch misses a core's second-level cache
// more often than four narrow ones at 10^6, about 11 % in a simulated cache, but it walks far
// fewer animals: held at four sires at 10^6, the 5 %, 20 % and 50-cohort shapes each took 10 to
// 45 % longer.) Wide batches that turn out larger than this (or than their share of the room)
// are followed by this many taken four sires at a time before the next is tried whole.
constexpr std::size_t WideSparseBytes = std::size_t{32} << 20;
constexpr std::size_t WidePause = 8;
// Where the parents' tables lie far beyond the caches, the walks' steps kept of the needed
// set, at most one for every this many parents (and this few at least); of the ancestors a
// quarter of the needed (a batch's ancestors are about a tenth of its needed animals where
// steps pay): a batch whose set grows larger (a heavily used sire's mates and ancestors in a
// large herd) reads the parents' tables again, so that the steps take a byte or two per parent
// for each thread.
constexpr std::size_t ParentsPerKeptStep = 16;
constexpr std::size_t FewestKeptSteps = std::size_t{1} << 16;
constexpr std::size_t NeededPerAncestorStep = 4;
// The walks that close the sets read each member's parents from tables far larger than the
// caches, at places the set's bits already tell: this many members ahead of the one visited,
// its entries are asked for, so that the reads wait on memory together rather than in turn.
constexpr int MembersAhead = 16;

// As set.VisitDescending(visit), with the parents' entries (and, given, the variances) of
// the members up to MembersAhead further on fetched into the cache, as far as the set holds
// them within FetchSpan numbers of the last one fetched: members added behind the fetching
// (the walk adds each member's parents) are visited all the same, only without their entries
// fetched ahead, and where the set has none near yet (a walk starts with a few members), the
// next visit looks again.
constexpr AnimalNumber FetchSpan = AnimalNumber{1} << 14;
template <class Visit>
bool VisitFetchingAhead(RankedSet& set, const ParentPair* pairs, const double* variances, Visit visit) {
  AnimalNumber ahead = UINT32_MAX;  // the last member fetched
  int lead = 0;                     // members fetched beyond the one visited, about
  return set.VisitDescending([&](AnimalNumber animal) {
    if (ahead >= animal) {
      ahead = animal;
      lead = 0;
    } else if (lead > 0) {
      --lead;
    }
    for (; lead < MembersAhead; ++lead) {
      const AnimalNumber next = set.Below(ahead, ahead > FetchSpan ? ahead - FetchSpan : 0);
      if (next == 0) break;
      ahead = next;
      __builtin_prefetch(pairs + ahead);
      if (variances != nullptr) __builtin_prefetch(variances + ahead);
    }
    return visit(animal);
  });
}
}  // namespace

std::size_t SireColumns::KeptStepsFor(AnimalNumber parentCount) {
  return std::max(FewestKeptSteps, static_cast<std::size_t>(parentCount) / ParentsPerKeptStep);
}

std::size_t SireColumns::KeptStepBytes(std::size_t keptSteps) {
  return keptSteps * sizeof(ParentPair) + keptSteps / NeededPerAncestorStep * sizeof(AncestorStep);
}

// The passes are built for any x86-64, for one with a popcount instruction (a rank in one
// instruction rather than a library call) and for one with AVX2 as well (four doubles in one
// register): each build is an entry point of its own into which every step of the passes is
// inlined, and Run calls the one the processor runs, chosen once. Products are never fused
// with sums in this file (-ffp-contract=off), so all give the same values bit for bit.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__AVX2__)
#define INBREED_PASSES_DISPATCHED 1
#endif

struct SireColumnPasses {
  using Pass = void (*)(SireColumns&, const SirePlan&, std::size_t, std::size_t, std::vector<double>&, ColumnMode);

  static void Portable(SireColumns& columns, const SirePlan& plan, std::size_t first, std::size_t end,
                       std::vector<double>& inbreeding, ColumnMode mode) {
    columns.Passes(plan, first, end, inbreeding, mode);
  }
#ifdef INBREED_PASSES_DISPATCHED
  __attribute__((target("popcnt"), flatten)) static void Popcount(SireColumns& columns, const SirePlan& plan,
                                                                  std::size_t first, std::size_t end,
                                                                  std::vector<double>& inbreeding, ColumnMode mode) {
    columns.Passes(plan, first, end, inbreeding, mode);
  }
  __attribute__((target("avx2,popcnt"), flatten)) static void Avx2(SireColumns& columns, const SirePlan& plan,
                                                                   std::size_t first, std::size_t end,
                                                                   std::vector<double>& inbreeding, ColumnMode mode) {
    columns.Passes(plan, first, end, inbreeding, mode);
  }
#endif

  static Pass Chosen() {
#ifdef INBREED_PASSES_DISPATCHED
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return Avx2;
    if (__builtin_cpu_supports("popcnt")) return Popcount;
#endif
    return Portable;
  }
};

SireColumns::SireColumns(const ParentPedigree& parents, std::vector<double>& parentInbreeding,
                         const std::vector<double>& parentVariance, ColumnRoom ordinary, ColumnRoom large,
                         std::size_t keptSteps)
    : parents_(parents),
      parentInbreeding_(parentInbreeding),
      parentVariance_(parentVariance),
      ordinary_(ordinary),
      large_(large),
      mostSteps_(keptSteps),
      ancestors_(parents.Count() + 1),
      needed_(parents.Count() + 1) {}

void SireColumns::Run(const SirePlan& plan, std::size_t first, std::size_t end, std::vector<double>& inbreeding,
                      ColumnMode mode) {
  static const SireColumnPasses::Pass pass = SireColumnPasses::Chosen();
  pass(*this, plan, first, end, inbreeding, mode);
}

void SireColumns::Passes(const SirePlan& plan, std::size_t first, std::size_t end, std::vector<double>& inbreeding,
                         ColumnMode mode) {
  assert(first < end && end - first <= WidestBatch);
  if (end - first > SiresPerBatch && widePause_ > 0) {
    --widePause_;
    return InFours(plan, first, end, inbreeding, mode);
  }
  if (mode == ColumnMode::Dense || !WalkAncestors(plan, first, end, mode)) return Dense(plan, first, end, inbreeding);
  if (Sparse(plan, first, end, inbreeding)) return;
  // These sires share too little of their ancestry for their values to fit in the caches or in
  // this thread's share of the room together: the next few wide batches, much like this one, go
  // four sires at a time without trying.
  widePause_ = WidePause;
  InFours(plan, first, end, inbreeding, mode);
}

void SireColumns::InFours(const SirePlan& plan, std::size_t first, std::size_t end, std::vector<double>& inbreeding,
                          ColumnMode mode) {
  for (std::size_t part = first; part < end; part += SiresPerBatch) {
    const std::size_t partEnd = std::min(end, part + SiresPerBatch);
    if (mode == ColumnMode::Dense || !WalkAncestors(plan, part, partEnd, mode)) {
      DenseRun<1>(plan, part, partEnd, inbreeding);
    } else {
      SparseSteps<1>(plan, part, partEnd, inbreeding);
    }
  }
}

bool SireColumns::WalkAncestors(const SirePlan& plan, std::size_t first, std::size_t end, ColumnMode mode) {
  const ParentPair* pairs = parents_.parents.data();
  ancestors_.Clear();
  AnimalNumber youngestSire = 0;
  for (std::size_t k = first; k < end; ++k) {
    ancestors_.Add(plan.sire[k]);
    youngestSire = std::max(youngestSire, plan.sire[k]);
  }
  std::size_t found = end - first;
  ancestorSteps_.clear();
  return VisitFetchingAhead(ancestors_, pairs, parentVariance_.data(), [&](AnimalNumber animal) {
    const ParentPair pair = pairs[animal];
    if (ancestorSteps_.size() < mostSteps_ / NeededPerAncestorStep) ancestorSteps_.push_back({pair, parentVariance_[animal]});
    if (pair.sire != UnknownParent) found += ancestors_.Add(pair.sire);
    if (pair.dam != UnknownParent) found += ancestors_.Add(pair.dam);
    return mode == ColumnMode::Sparse || found < SmallestDenseRange / DenseAncestorShare ||
           found < (youngestSire - animal) / DenseAncestorShare;
  });
}

bool SireColumns::Sparse(const SirePlan& plan, std::size_t first, std::size_t end, std::vector<double>& inbreeding) {
  const std::size_t groups = (end - first + Lanes - 1) / Lanes;
  if (groups == 1) return SparseSteps<1>(plan, first, end, inbreeding);
  if (groups == 2) return SparseSteps<2>(plan, first, end, inbreeding);
  return SparseSteps<4>(plan, first, end, inbreeding);
}

void SireColumns::Dense(const SirePlan& plan, std::size_t first, std::size_t end, std::vector<double>& inbreeding) {
  // As many lanes as the sires need, or as fit in this thread's share of the large room (four
  // at least); a dense block holds values for every parent up to the youngest sire or mate.
  AnimalNumber youngest = 0;
  for (std::size_t k = first; k < end; ++k) {
    youngest = std::max(youngest, plan.sire[k]);
    for (const Offspring& child : plan.OffspringOf(k)) youngest = std::max(youngest, child.dam);
  }
  const std::size_t needs = (end - first + Lanes - 1) / Lanes, valueCount = static_cast<std::size_t>(youngest) + 1;
  std::size_t groups = 1;
  while (groups < needs && RoomBlock::Bytes<LaneGroups<2>>(groups * valueCount) <= (largeRefused_ ? ordinary_ : large_).shareBytes)
    groups *= 2;
  const std::size_t sires = groups * Lanes;
  for (std::size_t part = first; part < end; part += sires) {
    const std::size_t partEnd = std::min(end, part + sires);
    if (groups == 1) {
      DenseRun<1>(plan, part, partEnd, inbreeding);
    } else if (groups == 2) {
      DenseRun<2>(plan, part, partEnd, inbreeding);
    } else {
      DenseRun<4>(plan, part, partEnd, inbreeding);
    }
  }
}

template <int Groups>
bool SireColumns::SparseSteps(const SirePlan& plan, std::size_t first, std::size_t end,
                              std::vector<double>& inbreeding) {
  using Values = LaneGroups<Groups>;
  assert(end - first <= Groups * Lanes);
  const ParentPair* pairs = parents_.parents.data();
  const AnimalNumber oldest = ancestors_.Smallest();

  // The mates no older than the oldest ancestor, with their ancestors down to it, and how far
  // back from a needed animal its needed parents reach at most (in numbers, so at least as
  // far in ranks). Offspring of mates older than that are not inbred through these sires.
  needed_.Clear();
  std::size_t mateCount = 0;
  for (std::size_t k = first; k < end; ++k) {
    for (const Offspring& child : plan.OffspringOf(k)) {
      if (child.dam >= oldest) {  // the unknown parent, 0, is older than every animal
        needed_.Add(child.dam);
        ++mateCount;
      }
    }
  }
  AnimalNumber reach = 0;
  neededSteps_.clear();
  VisitFetchingAhead(needed_, pairs, nullptr, [&](AnimalNumber animal) {
    const ParentPair pair = pairs[animal];
    if (neededSteps_.size() < mostSteps_) neededSteps_.push_back(pair);
    if (pair.sire >= oldest) {
      needed_.Add(pair.sire);
      reach = std::max(reach, animal - pair.sire);
    }
    if (pair.dam >= oldest) {
      needed_.Add(pair.dam);
      reach = std::max(reach, animal - pair.dam);
    }
    return true;
  });

  // Both sets known, the batch takes its room: the ancestors' values, the needed values only
  // as far back as parents reach, and the mates.
  const std::size_t ancestorCount = ancestors_.Count(), neededCount = needed_.Count();
  const std::size_t slots = std::min(neededCount, static_cast<std::size_t>(reach) + 1);
  if (Groups > 1 && RoomBlock::Bytes<Values>(ancestorCount + slots) > std::min(ordinary_.shareBytes, WideSparseBytes))
    return false;
  const std::size_t bytes = RoomBlock::Bytes<Values>(ancestorCount) + RoomBlock::Bytes<Values>(slots) +
                            RoomBlock::Bytes<Mate>(mateCount);
  // Once this thread has met dense passes (a deep pedigree that mixes at random), its sparse
  // batches there are nearly as large: beyond its share, they too take the large room. Before
  // that, a batch of more than four shares (the ordinary room is small where most animals are
  // parents) would keep other threads' batches waiting for it: it takes the large room at once.
  const bool large = bytes > ordinary_.shareBytes && (metDense_ || bytes > 4 * ordinary_.shareBytes);
  RoomBlock block = Block(bytes, large);
  Columns<Groups> columns{block.Carve<Values>(ancestorCount), block.Carve<Values>(slots), block.Carve<Mate>(mateCount),
                          slots, mateCount};
  ancestors_.RankMembers();
  needed_.RankMembers();
  Mate* mate = columns.mates;
  for (std::size_t k = first; k < end; ++k)
    for (const Offspring& child : plan.OffspringOf(k))
      if (child.dam >= oldest) {
        *mate++ = {child.dam, static_cast<std::uint32_t>(k - first), &child};
      } else {
        Settle(child, 0.0, inbreeding);
      }
  if (slots < neededCount)
    std::sort(columns.mates, columns.mates + mateCount, [](const Mate& a, const Mate& b) { return a.dam < b.dam; });
  Values* ancestorValues = columns.ancestorValues;
  for (std::size_t r = 0; r < ancestorCount; ++r)
    for (int g = 0; g < Groups; ++g) ancestorValues[r].group[g] = ZeroLanes;
  for (std::size_t k = first; k < end; ++k)
    ancestorValues[ancestors_.Rank(plan.sire[k])].group[(k - first) / Lanes][(k - first) % Lanes] = 1.0;

  // T' e: youngest first, every animal passes half of what it carries to each parent, so that
  // an animal holds all it carries before its turn; then D scales it.
  EachAncestorStep([&](std::size_t r, ParentPair pair, double variance) {
    Values& carried = ancestorValues[r];
    Values passed;
    for (int g = 0; g < Groups; ++g) passed.group[g] = carried.group[g] * HalfLanes;
    if (pair.sire != UnknownParent) AddTo(ancestorValues[ancestors_.Rank(pair.sire)], passed);
    if (pair.dam != UnknownParent) AddTo(ancestorValues[ancestors_.Rank(pair.dam)], passed);
    for (int g = 0; g < Groups; ++g) carried.group[g] = carried.group[g] * variance;
  });

  SparseForward<Groups>(oldest, columns, inbreeding);
  return true;
}

template <class Step>
void SireColumns::EachAncestorStep(Step step) {
  const std::size_t count = ancestors_.Count();
  if (ancestorSteps_.size() == count) {
    for (std::size_t v = 0; v < count; ++v) step(count - 1 - v, ancestorSteps_[v].pair, ancestorSteps_[v].variance);
    return;
  }
  std::size_t r = count;
  ancestors_.VisitDescending([&](AnimalNumber animal) {
    step(--r, parents_.parents[animal], parentVariance_[animal]);
    return true;
  });
}

template <class Row>
void SireColumns::EachNeededRow(Row row) const {
  const std::size_t count = needed_.Count();
  std::size_t r = 0;
  if (neededSteps_.size() == count) {
    needed_.VisitAscending([&](AnimalNumber animal) {
      row(r, animal, neededSteps_[count - 1 - r]);
      ++r;
    });
    return;
  }
  needed_.VisitAscending([&](AnimalNumber animal) { row(r++, animal, parents_.parents[animal]); });
}

template <int Groups>
void SireColumns::SparseForward(AnimalNumber oldest, const Columns<Groups>& columns, std::vector<double>& inbreeding) {
  using Values = LaneGroups<Groups>;
  const Values* ancestorValues = columns.ancestorValues;
  Values* neededValues = columns.neededValues;
  const std::size_t count = needed_.Count(), slots = columns.slots;
  const auto lane = [](const Values& value, std::uint32_t l) { return value.group[l / Lanes][l % Lanes]; };
  // T w: oldest first, every animal gets its own share plus half of each parent's; every
  // parent no older than `oldest` is needed too and so comes earlier. `place` says where the
  // values of a parent of row r are kept, `self` where row r's go; `known` is told each row.
  const auto rows = [&](auto place, auto self, auto known) {
    EachNeededRow([&](std::size_t r, AnimalNumber animal, ParentPair pair) {
      // Every term read, a missing one from the zeros: no branch inside the sums.
      const Values& own = ancestors_.Contains(animal) ? ancestorValues[ancestors_.Rank(animal)] : ZeroGroups<Groups>;
      const Values& fromSire = pair.sire >= oldest ? neededValues[place(r, pair.sire)] : ZeroGroups<Groups>;
      const Values& fromDam = pair.dam >= oldest ? neededValues[place(r, pair.dam)] : ZeroGroups<Groups>;
      Values& value = neededValues[self(r)];
      for (int g = 0; g < Groups; ++g)
        value.group[g] = own.group[g] + (fromSire.group[g] + fromDam.group[g]) * HalfLanes;
      known(animal, value);
    });
  };
  if (slots == count) {
    // Every row has its own place, and the mates are read at the end.
    rows([&](std::size_t, AnimalNumber member) { return needed_.Rank(member); }, [](std::size_t r) { return r; },
         [](AnimalNumber, const Values&) {});
    for (const Mate* mate = columns.mates; mate != columns.mates + columns.mateCount; ++mate)
      Settle(*mate->child, 0.5 * lane(neededValues[needed_.Rank(mate->dam)], mate->lane), inbreeding);
    return;
  }
  // Row r is kept in place r mod `slots`, which no row that reads it overwrites before; a
  // mate's offspring are settled as soon as its row is known.
  std::size_t slot = 0;  // of row r
  const Mate* mate = columns.mates;
  const Mate* const lastMate = columns.mates + columns.mateCount;
  rows(
      [&](std::size_t r, AnimalNumber member) {
        const std::size_t back = r - needed_.Rank(member);
        assert(back < slots);
        return slot >= back ? slot - back : slot + slots - back;
      },
      [&](std::size_t) { return slot; },
      [&](AnimalNumber animal, const Values& value) {
        for (; mate != lastMate && mate->dam == animal; ++mate)
          Settle(*mate->child, 0.5 * lane(value, mate->lane), inbreeding);
        if (++slot == slots) slot = 0;
      });
  assert(mate == lastMate);
}

template <int Groups>
void SireColumns::DenseRun(const SirePlan& plan, std::size_t first, std::size_t end, std::vector<double>& inbreeding) {
  // As the sparse steps, over every parent from the youngest sire back to the oldest ancestor
  // and then on to the youngest mate: the same sums in the same order, so the same values.
  // The batch's block holds a value for every parent up to the youngest of them; rather than
  // clearing it, `pass_` numbers the batches and `touched_` tells which parents the current
  // backward step has reached (the forward step writes each value before reading it).
  using Values = LaneGroups<Groups>;
  assert(end - first <= Groups * Lanes);
  const ParentPair* pairs = parents_.parents.data();
  if (touched_.empty()) touched_.assign(static_cast<std::size_t>(parents_.Count()) + 1, 0);
  metDense_ = true;
  if (++pass_ == 0) {
    std::fill(touched_.begin(), touched_.end(), 0);
    pass_ = 1;
  }
  AnimalNumber youngest = 0, youngestMate = 0;
  for (std::size_t k = first; k < end; ++k) {
    youngest = std::max(youngest, plan.sire[k]);
    for (const Offspring& child : plan.OffspringOf(k)) youngestMate = std::max(youngestMate, child.dam);
  }
  const std::size_t valueCount = static_cast<std::size_t>(std::max(youngest, youngestMate)) + 1;
  // A block beyond this thread's share of the room would keep other threads waiting: where
  // parents lie close behind their offspring, the band holds what the pass needs in less.
  const std::size_t directBytes = RoomBlock::Bytes<Values>(valueCount);
  if (directBytes > (largeRefused_ ? ordinary_ : large_).shareBytes && valueCount > 2 * BandPlaces() &&
      BandedRun<Groups>(plan, first, end, youngest, directBytes, inbreeding))
    return;
  RoomBlock block = Block(directBytes, true);
  Values* values = block.Carve<Values>(valueCount);
  std::uint8_t* touched = touched_.data();
  const std::uint8_t pass = pass_;
  auto add = [&](AnimalNumber animal, const Values& value) {
    Values& to = values[animal];
    if (touched[animal] == pass) {
      AddTo(to, value);
    } else {
      to = value;
      touched[animal] = pass;
    }
  };
  for (std::size_t k = first; k < end; ++k) {
    Values unit;
    for (int g = 0; g < Groups; ++g) unit.group[g] = ZeroLanes;
    unit.group[(k - first) / Lanes][(k - first) % Lanes] = 1.0;
    add(plan.sire[k], unit);
  }
  AnimalNumber oldest = youngest;
  for (AnimalNumber animal = youngest; animal >= 1; --animal) {
    if (touched[animal] != pass) continue;
    Values& carried = values[animal];
    Values passed;
    for (int g = 0; g < Groups; ++g) passed.group[g] = carried.group[g] * HalfLanes;
    const ParentPair pair = pairs[animal];
    if (pair.sire != UnknownParent) add(pair.sire, passed);
    if (pair.dam != UnknownParent) add(pair.dam, passed);
    const double variance = parentVariance_[animal];
    for (int g = 0; g < Groups; ++g) carried.group[g] = carried.group[g] * variance;
    oldest = animal;
  }
  for (AnimalNumber animal = oldest; animal <= youngestMate; ++animal) {
    const ParentPair pair = pairs[animal];
    Values& value = values[animal];
    const Values& own = animal <= youngest && touched[animal] == pass ? value : ZeroGroups<Groups>;
    const Values& fromSire = pair.sire >= oldest ? values[pair.sire] : ZeroGroups<Groups>;
    const Values& fromDam = pair.dam >= oldest ? values[pair.dam] : ZeroGroups<Groups>;
    for (int g = 0; g < Groups; ++g) value.group[g] = own.group[g] + (fromSire.group[g] + fromDam.group[g]) * HalfLanes;
  }
  for (std::size_t k = first; k < end; ++k)
    for (const Offspring& child : plan.OffspringOf(k))
      Settle(child,
             child.dam >= oldest ? 0.5 * values[child.dam].group[(k - first) / Lanes][(k - first) % Lanes] : 0.0,
             inbreeding);
}

RoomBlock SireColumns::Block(std::size_t bytes, bool large) {
  if (large && !largeRefused_) {
    try {
      return RoomBlock(large_.room, bytes, largeHome_);
    } catch (const std::bad_alloc&) {
      // No memory for the large room (or a limit on the address space): this thread goes on
      // in the ordinary room, as all threads did before it, with the same values.
      largeRefused_ = true;
    }
  }
  return RoomBlock(ordinary_.room, bytes, home_);
}

void SireColumns::Settle(const Offspring& child, double f, std::vector<double>& inbreeding) {
  inbreeding[child.animal] = f;
  if (child.asParent != 0) parentInbreeding_[child.asParent] = f;
}

}  // namespace inbreed::batch
