// Block by block: a block is a run of animals among which no parent is a parent of another, so
// the rows of its parents rest on older rows alone. Its parents take free slots (from a ring, so
// that slots taken together mostly lie side by side); then, on the pool's threads, each range
// of the older slots gets the block's rows over it and writes them back as the block's columns
// of the older rows, and each parent of the block its relationships with the block's other
// parents and its own diagonal, from its parents' rows only. What one item writes no other
// reads or writes in the same round, so there are no locks, and the values do not depend on
// how the ranges fall. After the block, the inbreeding of the animals read there is read off
// and the parents whose last use it held give their slots back.
#include "batch/engine/LiveRelationships.h"

#include <algorithm>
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
// Below this many row elements a block is done on the calling thread.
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

// The end (exclusive) of the block that starts at `first`, and the parents in it: it stops
// before a parent whose sire or dam is in it, or once it holds MostBlockParents.
AnimalNumber BlockEnd(const SortedPedigree& pedigree, const LiveParentPlan& plan, AnimalNumber first,
                      std::size_t& parents) {
  parents = 0;
  AnimalNumber a = first;
  for (; a <= pedigree.Count(); ++a) {
    if (!IsParent(plan, a)) continue;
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
  // First who is read at its own place (a parent: an animal with offspring; a kept animal),
  // then each parent's last use. Each range walks its animals youngest first, so that a parent
  // it meets again is only read.
  std::vector<AnimalNumber> counts(static_cast<std::size_t>(n) + 1, 0);
  const AnimalRanges ranges = AnimalRanges::For(n, pool);
  ranges.Run(pool, [&](std::size_t, AnimalNumber first, AnimalNumber end) {
    for (AnimalNumber a = end; a-- > first;) {
      Mark(counts[pedigree.sire[a]]);
      Mark(counts[pedigree.dam[a]]);
    }
  });
  for (const AnimalNumber animal : kept) counts[animal] = 1;
  LiveParentPlan plan;
  plan.kept.assign(kept.begin(), kept.end());
  std::sort(plan.kept.begin(), plan.kept.end());
  std::vector<char> own(static_cast<std::size_t>(n) + 1, 0);
  for (AnimalNumber a = 1; a <= n; ++a) own[a] = counts[a] != 0;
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
  std::vector<AnimalNumber>& endingAt = counts;
  std::fill(endingAt.begin(), endingAt.end(), 0);
  for (AnimalNumber a = 1; a <= n; ++a)
    if (plan.lastUse[a] != 0) ++endingAt[plan.lastUse[a]];

  // The live count after each block's parents are born, given up once it cannot fit.
  const std::size_t budget = std::max(SmallestMatrixBudget, MatrixBytesPerAnimal * n);
  std::size_t live = 0, most = 0, parents = 0;
  for (AnimalNumber first = 1; first <= n;) {
    std::size_t inBlock = 0;
    const AnimalNumber end = BlockEnd(pedigree, plan, first, inBlock);
    live += inBlock;
    parents += inBlock;
    most = std::max(most, live);
    if (!forced && MatrixBytes(most) > budget) return std::nullopt;
    for (AnimalNumber a = first; a < end; ++a) live -= endingAt[a];
    first = end;
  }
  assert(live == 0);
  // Some spare slots, so that the ring mostly finds the next one free.
  plan.slots = std::max<std::size_t>(1, most + most / 16);
  if (!forced && MatrixBytes(plan.slots) > budget) plan.slots = most;
  plan.cost = static_cast<double>(parents) * static_cast<double>(plan.slots) + n;
  if (!forced && plan.cost > WindowShareOfColumns * ColumnCost(pedigree)) return std::nullopt;

  // The read order, by counting the animals read at each place: start[at], those read before.
  std::vector<AnimalNumber>& start = counts;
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
  // The block's rows are shared out in tiles, a range of older slots by a group of the
  // block's parents: several tiles per thread, so that a slow thread holds up little of a
  // block, each small enough for its rows to stay in the core's cache while it writes them
  // back as columns. Ranges and groups are of slots aligned to whole 64-byte lines, so that
  // no two tiles write the same line.
  const bool shared = pool.Threads() > 1;
  const std::size_t width = shared ? 256 : 512, groupSlots = shared ? 32 : MostBlockParents;

  LiveMatrix matrix(slots);
  std::vector<AnimalNumber> slotOf(static_cast<std::size_t>(n) + 1, 0);
  std::vector<char> taken(slots + 1, 0);
  taken[0] = 1;  // the unknown parent's
  std::size_t ring = 0;
  std::vector<Member> members;
  // The members in the order of their slots; where each group starts there; the block's slots
  // side by side, and where each group's start; the older slots' ranges.
  std::vector<std::size_t> bySlot, groupStart, groupRuns;
  std::vector<SlotRange> runs, ranges;

  // Tile (range, group): the group's rows over the range, then their columns in the range's
  // live rows. Beyond the tiles: a member's row over the block's slots.
  const std::function<void(std::size_t, unsigned)> item = [&](std::size_t k, unsigned) {
    const std::size_t groups = groupStart.size() - 1, tiles = ranges.size() * groups;
    if (k < tiles) {
      const SlotRange range = ranges[k / groups];
      const std::size_t group = k % groups;
      for (std::size_t i = groupStart[group]; i < groupStart[group + 1]; ++i) {
        const Member& m = members[bySlot[i]];
        double* __restrict row = matrix.Row(m.slot);
        const double* __restrict viaSire = matrix.Row(m.sireSlot);
        const double* __restrict viaDam = matrix.Row(m.damSlot);
        for (std::size_t j = range.first; j < range.end; ++j) row[j] = 0.5 * (viaSire[j] + viaDam[j]);
      }
      // Eight older rows at a time: each line of a block row is read once and written down
      // the eight rows.
      for (std::size_t from = range.first; from < range.end; from += RowAlignment) {
        double* older[RowAlignment];
        std::size_t at[RowAlignment], count = 0;
        for (std::size_t j = from; j < std::min(range.end, from + RowAlignment); ++j)
          if (taken[j] != 0) older[count] = matrix.Row(j), at[count++] = j;
        for (std::size_t r = groupRuns[group]; r < groupRuns[group + 1]; ++r)
          for (std::size_t s = runs[r].first; s < runs[r].end; ++s) {
            const double* row = matrix.Row(s);
            for (std::size_t t = 0; t < count; ++t) older[t][s] = row[at[t]];
          }
      }
      return;
    }
    const std::size_t index = k - tiles;
    const Member& m = members[index];
    double* __restrict row = matrix.Row(m.slot);
    const double* viaSire = matrix.Row(m.sireSlot);
    const double* viaDam = matrix.Row(m.damSlot);
    // Both a(m, other) and the other's a(other, m) are the recursion on the younger of the
    // two, taken one more step down to older rows; the matrix holding each value both ways,
    // this row's are read off m's parents' rows alone.
    for (std::size_t o = 0; o < members.size(); ++o) {
      const Member& other = members[o];
      if (o < index) {
        row[other.slot] = 0.5 * (0.5 * (viaSire[other.sireSlot] + viaSire[other.damSlot]) +
                                 0.5 * (viaDam[other.sireSlot] + viaDam[other.damSlot]));
      } else if (o > index) {
        row[other.slot] = 0.5 * (0.5 * (viaSire[other.sireSlot] + viaDam[other.sireSlot]) +
                                 0.5 * (viaSire[other.damSlot] + viaDam[other.damSlot]));
      }
    }
    row[m.slot] = m.sireSlot != 0 && m.damSlot != 0 ? 1.0 + 0.5 * viaSire[m.damSlot] : 1.0 + inbreeding[m.animal];
  };

  double reported = 0;
  std::size_t read = 0;  // the animals of the read order read so far
  for (AnimalNumber first = 1; first <= n;) {
    if (settings.stop && settings.stop()) return;
    std::size_t inBlock = 0;
    const AnimalNumber end = BlockEnd(pedigree, plan, first, inBlock);
    members.clear();
    for (AnimalNumber a = first; a < end; ++a) {
      if (!IsParent(plan, a)) continue;
      while (taken[ring] != 0) ring = ring == slots ? 0 : ring + 1;
      taken[ring] = 1;
      slotOf[a] = static_cast<AnimalNumber>(ring);
      members.push_back({a, ring, slotOf[pedigree.sire[a]], slotOf[pedigree.dam[a]]});
    }
    assert(members.size() == inBlock);
    bySlot.resize(members.size());
    std::iota(bySlot.begin(), bySlot.end(), std::size_t{0});
    std::sort(bySlot.begin(), bySlot.end(), [&](std::size_t x, std::size_t y) { return members[x].slot < members[y].slot; });
    groupStart.clear();
    groupRuns.clear();
    runs.clear();
    ranges.clear();
    std::size_t from = 1;  // the first older slot not yet in a range
    for (std::size_t k = 0; k <= bySlot.size(); ++k) {
      const std::size_t slot = k < bySlot.size() ? members[bySlot[k]].slot : slots + 1;
      for (std::size_t at = from; at < slot;) {
        const std::size_t end = std::min(slot, (at / width + 1) * width);
        ranges.push_back({at, end});
        at = end;
      }
      from = slot + 1;
      if (k == bySlot.size()) break;
      if (k == 0 || slot / groupSlots != members[bySlot[k - 1]].slot / groupSlots) {
        groupStart.push_back(k);
        groupRuns.push_back(runs.size());
        runs.push_back({slot, slot + 1});
      } else if (runs.back().end == slot) {
        ++runs.back().end;
      } else {
        runs.push_back({slot, slot + 1});
      }
    }
    groupStart.push_back(bySlot.size());
    groupRuns.push_back(runs.size());
    const std::size_t items = ranges.size() * (groupStart.size() - 1) + members.size();
    if (shared && members.size() * slots >= SmallestSharedBlock) {
      pool.Run(0, items, item);
    } else {
      for (std::size_t k = 0; k < items; ++k) item(k, 0);
    }
    // The animals read here: their inbreeding, and the parents whose last use this is. A
    // parent met twice gives its slot back once; a slot is taken again only in a later block.
    const std::size_t readFrom = read;
    for (; read < plan.readOrder.size() && ReadAt(pedigree, plan, plan.readOrder[read]) < end; ++read) {
      const AnimalNumber x = plan.readOrder[read];
      if (pedigree.BothParentsKnown(x))
        inbreeding[x] = 0.5 * matrix.Row(slotOf[pedigree.sire[x]])[slotOf[pedigree.dam[x]]];
    }
    if (watch) watch(LiveBlock{first, end, slotOf, matrix.Rows(), matrix.RowStride()});
    for (std::size_t k = readFrom; k < read; ++k)
      for (const AnimalNumber parent : {pedigree.sire[plan.readOrder[k]], pedigree.dam[plan.readOrder[k]]})
        if (parent != UnknownParent && plan.lastUse[parent] >= first && plan.lastUse[parent] < end)
          taken[slotOf[parent]] = 0;
    first = end;
    if (settings.progress && static_cast<double>(first - 1) >= reported + 0.01 * n) {
      reported = static_cast<double>(first - 1);
      settings.progress(reported / n);
    }
  }
}

}  // namespace inbreed::batch
