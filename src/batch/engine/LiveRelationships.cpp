// Block by block: a block is a run of animals among which no parent is a parent of another, so
// the rows of its parents rest on older rows alone. The slots are cut into strips of whole
// 64-byte lines, one a thread, and each round does, strip by strip, what touches that strip's
// columns alone: the rows of this block's parents over the strip's columns (the mean of their
// parents' entries there), and for the block before, its parents' columns in the strip: their
// entries in the older rows (copies of their rows' entries) and among themselves (from their
// parents' rows only). A thread takes its own strip first, so each strip's columns mostly stay
// in one core's cache; one wait a block, and what one strip writes no other reads or writes in
// the same round, so there are no locks and the values do not depend on the strips. A block is
// complete one round after its own: then the inbreeding of the animals read there is read off,
// and the parents whose last use it held give their slots back, to be taken from the round
// after the next (the round between still reads the block's rows).
#include "batch/engine/LiveRelationships.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <functional>
#include <numeric>

#include "batch/engine/AnimalRanges.h"
#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

namespace {

// Parents in a block at most: large enough that a round's threads have work for their wake,
// small enough that the pairs inside it stay a small share of its rows.
constexpr std::size_t MostBlockParents = 256;
// The matrix may take the larger of these; beyond them the columns do with far less.
constexpr std::size_t SmallestMatrixBudget = std::size_t{64} << 20;
constexpr std::size_t MatrixBytesPerAnimal = 100;
// The window is taken when its updates, each a row element, are fewer than this share of the
// columns' estimate (the ranges the sires' columns span): on the generated closed population
// of 10^5 a row element cost about half what an element of the estimate did (0.8 s for
// 1.7·10^8 against 20.6 s for 2.1·10^9), and the margin leaves every shape where the columns
// may be as fast to them.
constexpr double WindowShareOfColumns = 0.25;
// Below this many elements a round is done on the calling thread.
constexpr std::size_t SmallestSharedBlock = std::size_t{1} << 15;
constexpr std::size_t RowAlignment = 8;  // doubles: rows start on 64-byte lines

bool IsParent(const LiveParentPlan& plan, AnimalNumber animal) { return plan.lastUse[animal] != 0; }

// Where `animal`, one with a known parent, is read: its own place for a parent or a kept
// animal, else its younger parent's, where both parents first have rows.
AnimalNumber ReadAt(const SortedPedigree& pedigree, AnimalNumber animal, bool own) {
  return own ? animal : std::max(pedigree.sire[animal], pedigree.dam[animal]);
}
AnimalNumber ReadAt(const SortedPedigree& pedigree, const LiveParentPlan& plan, AnimalNumber animal) {
  return ReadAt(pedigree, animal,
                IsParent(plan, animal) || std::binary_search(plan.kept.begin(), plan.kept.end(), animal));
}

// The end (exclusive) of the block that starts at `first`, and the parents in it (those with
// a nonzero `mark`): it stops before a parent whose sire or dam is in it, or once it holds
// MostBlockParents.
AnimalNumber BlockEnd(const SortedPedigree& pedigree, const std::vector<AnimalNumber>& mark, AnimalNumber first,
                      std::size_t& parents) {
  parents = 0;
  AnimalNumber a = first;
  for (; a <= pedigree.Count(); ++a) {
    if (mark[a] == 0) continue;
    if (parents == MostBlockParents || pedigree.sire[a] >= first || pedigree.dam[a] >= first) break;
    ++parents;
  }
  return a;
}

// Rows of whole 64-byte lines, an odd number of them: rows a power of two apart would fall on
// the same cache sets, and writing the block's columns reads down many rows at once.
std::size_t Stride(std::size_t slots) {
  const std::size_t lines = (slots + 1 + RowAlignment - 1) / RowAlignment;
  return (lines | 1) * RowAlignment;
}

std::size_t MatrixBytes(std::size_t slots) { return (slots + 1) * Stride(slots) * sizeof(double); }

// The columns' work as the ranges their sires span: for each sire, from his oldest ancestor to
// the youngest of his offspring's parents.
double ColumnCost(const SortedPedigree& pedigree) {
  const AnimalNumber n = pedigree.Count();
  std::vector<AnimalNumber> oldest(static_cast<std::size_t>(n) + 1), youngest(static_cast<std::size_t>(n) + 1, 0);
  for (AnimalNumber a = 1; a <= n; ++a) {
    const AnimalNumber sire = pedigree.sire[a], dam = pedigree.dam[a];
    oldest[a] = a;
    if (sire != UnknownParent) oldest[a] = std::min(oldest[a], oldest[sire]);
    if (dam != UnknownParent) oldest[a] = std::min(oldest[a], oldest[dam]);
    if (sire != UnknownParent && dam != UnknownParent) youngest[sire] = std::max({youngest[sire], sire, dam});
  }
  double cost = 0;
  for (AnimalNumber s = 1; s <= n; ++s)
    if (youngest[s] != 0) cost += static_cast<double>(youngest[s] - oldest[s] + 1);
  return cost;
}

// A parent of the block: its animal, its slot and its parents' slots (0 for unknown: a row
// and a column of zeros).
struct Member {
  AnimalNumber animal;
  std::size_t slot, sireSlot, damSlot;
};

struct SlotRange {
  std::size_t first, end;
};

class LiveMatrix {
 public:
  explicit LiveMatrix(std::size_t slots)
      : stride_(Stride(slots)), storage_((slots + 1) * stride_ + RowAlignment, 0.0) {
    const auto address = reinterpret_cast<std::uintptr_t>(storage_.data());
    const std::size_t misaligned = address % (RowAlignment * sizeof(double)) / sizeof(double);
    base_ = storage_.data() + (misaligned == 0 ? 0 : RowAlignment - misaligned);
  }
  double* Row(std::size_t slot) { return base_ + slot * stride_; }
  const double* Rows() const { return base_; }
  std::size_t RowStride() const { return stride_; }

 private:
  std::size_t stride_;
  std::vector<double> storage_;
  double* base_;
};

}  // namespace

std::optional<LiveParentPlan> ChooseLiveParents(const SortedPedigree& pedigree, InbreedingMethod method,
                                                WorkerPool& pool, std::span<const AnimalNumber> kept) {
  if (method != InbreedingMethod::Chosen && method != InbreedingMethod::Window) return std::nullopt;
  const bool forced = method == InbreedingMethod::Window;
  const AnimalNumber n = pedigree.Count();
  // First each animal's youngest offspring (nonzero: a parent). Each range walks its animals
  // youngest first, so that a parent it meets again is only read.
  std::vector<AnimalNumber> youngest(static_cast<std::size_t>(n) + 1, 0);
  const AnimalRanges ranges = AnimalRanges::For(n, pool);
  ranges.Run(pool, [&](std::size_t, AnimalNumber first, AnimalNumber end) {
    for (AnimalNumber a = end; a-- > first;) {
      RaiseTo(youngest[pedigree.sire[a]], a);
      RaiseTo(youngest[pedigree.dam[a]], a);
    }
  });
  youngest[UnknownParent] = 0;
  const std::size_t budget = std::max(SmallestMatrixBudget, MatrixBytesPerAnimal * n);
  // A first look that gives up as soon as the matrix cannot fit, so that other pedigrees lose
  // little to the choice: the live count if each parent lived to its youngest offspring.
  if (!forced) {
    std::size_t live = 0;
    for (AnimalNumber first = 1; first <= n;) {
      std::size_t inBlock = 0;
      const AnimalNumber end = BlockEnd(pedigree, youngest, first, inBlock);
      live += inBlock;
      if (MatrixBytes(live) > budget) return std::nullopt;
      for (AnimalNumber x = first; x < end; ++x) {
        const AnimalNumber sire = pedigree.sire[x], dam = pedigree.dam[x];
        live -= sire != UnknownParent && youngest[sire] == x;
        live -= dam != UnknownParent && dam != sire && youngest[dam] == x;
      }
      first = end;
    }
  }

  // Who is read at their own place: the parents and the kept animals.
  std::vector<char> own(static_cast<std::size_t>(n) + 1, 0);
  for (AnimalNumber a = 1; a <= n; ++a) own[a] = youngest[a] != 0;
  for (const AnimalNumber animal : kept) own[animal] = 1;
  LiveParentPlan plan;
  plan.kept.assign(kept.begin(), kept.end());
  std::sort(plan.kept.begin(), plan.kept.end());
  // The place an animal with a known parent is read at; 0 for a founder.
  const auto readAt = [&](AnimalNumber a) {
    return pedigree.sire[a] == UnknownParent && pedigree.dam[a] == UnknownParent ? UnknownParent
                                                                                : ReadAt(pedigree, a, own[a] != 0);
  };
  plan.lastUse.assign(static_cast<std::size_t>(n) + 1, 0);
  ranges.Run(pool, [&](std::size_t, AnimalNumber first, AnimalNumber end) {
    for (AnimalNumber a = end; a-- > first;) {
      const AnimalNumber at = readAt(a);
      RaiseTo(plan.lastUse[pedigree.sire[a]], at);
      RaiseTo(plan.lastUse[pedigree.dam[a]], at);
    }
  });
  plan.lastUse[UnknownParent] = 0;

  // How many parents' last use falls at each place.
  std::vector<AnimalNumber>& endingAt = youngest;  // taken over
  std::fill(endingAt.begin(), endingAt.end(), 0);
  for (AnimalNumber a = 1; a <= n; ++a)
    if (plan.lastUse[a] != 0) ++endingAt[plan.lastUse[a]];

  // The live count after each block's parents are born, given up once it cannot fit.
  // A block's dead give their slots back once the next block's are taken.
  std::size_t live = 0, most = 0, parents = 0, dying = 0;
  for (AnimalNumber first = 1; first <= n;) {
    std::size_t inBlock = 0;
    const AnimalNumber end = BlockEnd(pedigree, plan.lastUse, first, inBlock);
    live += inBlock;
    parents += inBlock;
    most = std::max(most, live);
    if (!forced && MatrixBytes(most) > budget) return std::nullopt;
    live -= dying;
    dying = 0;
    for (AnimalNumber a = first; a < end; ++a) dying += endingAt[a];
    first = end;
  }
  assert(live == dying);
  // Some spare slots, so that the ring mostly finds the next one free.
  plan.slots = std::max<std::size_t>(1, most + most / 16);
  if (!forced && MatrixBytes(plan.slots) > budget) plan.slots = most;
  plan.cost = static_cast<double>(parents) * static_cast<double>(plan.slots) + n;
  if (!forced && plan.cost > WindowShareOfColumns * ColumnCost(pedigree)) return std::nullopt;

  // The read order, by counting the animals read at each place: start[at], those read before.
  std::vector<AnimalNumber>& start = youngest;
  std::fill(start.begin(), start.end(), 0);
  std::size_t read = 0;
  for (AnimalNumber a = 1; a <= n; ++a)
    if (const AnimalNumber at = readAt(a); at != UnknownParent) {
      ++read;
      if (at < n) ++start[at + 1];
    }
  for (AnimalNumber at = 1; at <= n; ++at) start[at] += start[at - 1];
  plan.readOrder.resize(read);
  for (AnimalNumber a = 1; a <= n; ++a)
    if (const AnimalNumber at = readAt(a); at != UnknownParent) plan.readOrder[start[at]++] = a;
  return plan;
}

void ComputeByLiveParents(const SortedPedigree& pedigree, const LiveParentPlan& plan, std::vector<double>& inbreeding,
                          const InbreedingSettings& settings, const std::function<void(const LiveBlock&)>& watch) {
  const AnimalNumber n = pedigree.Count();
  const std::size_t slots = plan.slots;
  WorkerPool alone(1);
  WorkerPool& pool = settings.pool != nullptr ? *settings.pool : alone;

  // The strips: slots 1 to `slots` in as many runs of whole lines as there are threads.
  const std::size_t lines = (slots + RowAlignment) / RowAlignment;  // of slots 0 to `slots`
  const std::size_t stripCount = std::min<std::size_t>(pool.Threads(), lines);
  std::vector<SlotRange> strips(stripCount);
  for (std::size_t t = 0; t < stripCount; ++t)
    strips[t] = {std::max<std::size_t>(1, t * lines / stripCount * RowAlignment),
                 std::min(slots + 1, (t + 1) * lines / stripCount * RowAlignment)};
  const auto stripOf = [&](std::size_t slot) {
    std::size_t t = std::min(stripCount - 1, slot / RowAlignment * stripCount / lines);
    while (slot < strips[t].first) --t;
    while (slot >= strips[t].end) ++t;
    return t;
  };

  LiveMatrix matrix(slots);
  std::vector<AnimalNumber> slotOf(static_cast<std::size_t>(n) + 1, 0);
  std::vector<char> taken(slots + 1, 0), inRound(slots + 1, 0);
  taken[0] = 1;  // the unknown parent's
  std::vector<std::size_t> cursor(stripCount);  // each strip's ring
  for (std::size_t t = 0; t < stripCount; ++t) cursor[t] = strips[t].first;
  std::size_t placed = 0;  // parents given slots so far: the next one's strip
  // This block's parents and the block before's (in the order of the pedigree); the latter by
  // strip, in the order of their slots; the older rows that take the latter's columns.
  std::vector<Member> members, previous;
  std::vector<std::vector<std::size_t>> previousIn(stripCount);
  std::vector<std::size_t> older;

  const auto strip = [&](std::size_t t) {
    const SlotRange range = strips[t];
    const std::vector<std::size_t>& mine = previousIn[t];
    // The block before's columns in the older rows: a(older, m) = a(m, older).
    if (!mine.empty()) {
      const double* from[MostBlockParents];
      std::size_t at[MostBlockParents];
      for (std::size_t k = 0; k < mine.size(); ++k) from[k] = matrix.Row(previous[mine[k]].slot), at[k] = previous[mine[k]].slot;
      for (const std::size_t j : older) {
        double* __restrict row = matrix.Row(j);
        for (std::size_t k = 0; k < mine.size(); ++k) row[at[k]] = from[k][j];
      }
    }
    // Among the block before's parents: both a(m, o) and a(o, m) are the recursion on the
    // younger of the two, taken one more step down to older rows, read off m's parents' rows.
    for (std::size_t index = 0; index < previous.size() && !mine.empty(); ++index) {
      const Member& m = previous[index];
      double* __restrict row = matrix.Row(m.slot);
      const double* viaSire = matrix.Row(m.sireSlot);
      const double* viaDam = matrix.Row(m.damSlot);
      for (const std::size_t o : mine) {
        const Member& other = previous[o];
        if (o < index) {
          row[other.slot] = 0.5 * (0.5 * (viaSire[other.sireSlot] + viaSire[other.damSlot]) +
                                   0.5 * (viaDam[other.sireSlot] + viaDam[other.damSlot]));
        } else if (o > index) {
          row[other.slot] = 0.5 * (0.5 * (viaSire[other.sireSlot] + viaDam[other.sireSlot]) +
                                   0.5 * (viaSire[other.damSlot] + viaDam[other.damSlot]));
        } else {
          row[m.slot] = m.sireSlot != 0 && m.damSlot != 0 ? 1.0 + 0.5 * viaSire[m.damSlot] : 1.0 + inbreeding[m.animal];
        }
      }
    }
    // This block's rows over the strip (their entries at this block's own slots are made in
    // the next round).
    for (const Member& m : members) {
      double* __restrict row = matrix.Row(m.slot);
      const double* __restrict viaSire = matrix.Row(m.sireSlot);
      const double* __restrict viaDam = matrix.Row(m.damSlot);
      for (std::size_t j = range.first; j < range.end; ++j) row[j] = 0.5 * (viaSire[j] + viaDam[j]);
    }
  };
  // A thread takes its own strip if it is left, else the next one left.
  std::vector<std::atomic<bool>> claimed(stripCount);
  const std::function<void(std::size_t, unsigned)> item = [&](std::size_t, unsigned thread) {
    for (std::size_t k = 0; k < stripCount; ++k) {
      const std::size_t t = (thread + k) % stripCount;
      if (!claimed[t].exchange(true, std::memory_order_relaxed)) return strip(t);
    }
  };

  double reported = 0;
  std::size_t read = 0;  // the animals of the read order read so far
  AnimalNumber previousFirst = 1, previousEnd = 1;
  for (AnimalNumber first = 1;;) {
    if (settings.stop && settings.stop()) return;
    std::size_t inBlock = 0;
    const AnimalNumber end = first <= n ? BlockEnd(pedigree, plan.lastUse, first, inBlock) : first;
    members.clear();
    for (AnimalNumber a = first; a < end; ++a) {
      if (!IsParent(plan, a)) continue;
      std::size_t t = placed++ % stripCount, left = stripCount;
      for (; left > 0; --left, t = t + 1 == stripCount ? 0 : t + 1) {
        const SlotRange range = strips[t];
        std::size_t slot = cursor[t], seen = 0;
        for (; seen < range.end - range.first && taken[slot] != 0; ++seen) slot = slot + 1 == range.end ? range.first : slot + 1;
        if (seen == range.end - range.first) continue;  // a full strip
        taken[slot] = 1;
        cursor[t] = slot;
        slotOf[a] = static_cast<AnimalNumber>(slot);
        break;
      }
      assert(left > 0);
      members.push_back({a, slotOf[a], slotOf[pedigree.sire[a]], slotOf[pedigree.dam[a]]});
    }
    assert(members.size() == inBlock);

    // The older rows: live, neither of this block nor of the one before.
    for (const Member& m : members) inRound[m.slot] = 1;
    for (const Member& m : previous) inRound[m.slot] = 1;
    older.clear();
    for (std::size_t j = 1; j <= slots; ++j)
      if (taken[j] != 0 && inRound[j] == 0) older.push_back(j);
    for (const Member& m : members) inRound[m.slot] = 0;
    for (const Member& m : previous) inRound[m.slot] = 0;

    const std::size_t work = members.size() * slots + previous.size() * (older.size() + previous.size());
    if (pool.Threads() > 1 && stripCount > 1 && work >= SmallestSharedBlock) {
      for (std::atomic<bool>& c : claimed) c.store(false, std::memory_order_relaxed);
      pool.Run(0, stripCount, item);
    } else {
      for (std::size_t t = 0; t < stripCount; ++t) strip(t);
    }

    if (previousEnd > previousFirst) {
      // The block before is complete: the animals read there, then the parents whose last use
      // it held give their slots back (each parent met twice gives it back twice).
      const std::size_t readFrom = read;
      for (; read < plan.readOrder.size() && ReadAt(pedigree, plan, plan.readOrder[read]) < previousEnd; ++read) {
        const AnimalNumber x = plan.readOrder[read];
        if (pedigree.BothParentsKnown(x))
          inbreeding[x] = 0.5 * matrix.Row(slotOf[pedigree.sire[x]])[slotOf[pedigree.dam[x]]];
      }
      if (watch) watch(LiveBlock{previousFirst, previousEnd, slotOf, matrix.Rows(), matrix.RowStride()});
      for (std::size_t k = readFrom; k < read; ++k)
        for (const AnimalNumber parent : {pedigree.sire[plan.readOrder[k]], pedigree.dam[plan.readOrder[k]]})
          if (parent != UnknownParent && plan.lastUse[parent] >= previousFirst && plan.lastUse[parent] < previousEnd)
            taken[slotOf[parent]] = 0;
      if (settings.progress && static_cast<double>(previousEnd - 1) >= reported + 0.01 * n) {
        reported = static_cast<double>(previousEnd - 1);
        settings.progress(reported / n);
      }
    }
    if (first > n) break;
    previous.swap(members);
    for (std::vector<std::size_t>& in : previousIn) in.clear();
    for (std::size_t k = 0; k < previous.size(); ++k) previousIn[stripOf(previous[k].slot)].push_back(k);
    for (std::vector<std::size_t>& in : previousIn)
      std::sort(in.begin(), in.end(), [&](std::size_t x, std::size_t y) { return previous[x].slot < previous[y].slot; });
    previousFirst = first;
    previousEnd = end;
    first = end;
  }
}

}  // namespace inbreed::batch
