// The side with fewer animals gives the columns; a heap per dam keeps her best sires so far.
#include "batch/engine/Matings.h"

#include <algorithm>
#include <cassert>

#include "batch/engine/AncestorPedigree.h"
#include "batch/engine/RelationshipsAcross.h"
#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

namespace {

// The candidates and their ancestors alone, with their final inbreeding: the columns' passes
// run over this part, not over the whole pedigree.
struct MatingPedigree {
  MatingPedigree(const SortedPedigree& whole, const std::vector<double>& inbreeding,
                 std::span<const AnimalNumber> sires, std::span<const AnimalNumber> dams) {
    std::vector<AnimalNumber> listed(sires.begin(), sires.end());
    listed.insert(listed.end(), dams.begin(), dams.end());
    part = Ancestors(whole, inbreeding, listed);
    this->sires = std::span<const AnimalNumber>(part.listed).first(sires.size());
    this->dams = std::span<const AnimalNumber>(part.listed).subspan(sires.size());
    roomBytes = PartRoomPerAnimal * (std::size_t{whole.Count()} + 1);
  }

  AncestorPedigree part;
  std::span<const AnimalNumber> sires, dams;
  std::size_t roomBytes = 0;  // for the columns' sets
};

}  // namespace

void ForEachMating(const SortedPedigree& pedigree, const std::vector<double>& inbreeding,
                   std::span<const AnimalNumber> sires, std::span<const AnimalNumber> dams, WorkerPool& pool,
                   const std::function<void(std::size_t, std::size_t, double)>& visit,
                   const std::function<void(double)>& progress) {
  const MatingPedigree m(pedigree, inbreeding, sires, dams);
  const AcrossSettings settings{.roomBytes = m.roomBytes, .progress = progress};
  if (SiresGiveColumns(sires, dams))
    RelationshipsAcross(
        m.part.pedigree, m.part.value, m.sires, m.dams, pool,
        [&](std::size_t s, std::span<const double> a) {
          for (std::size_t d = 0; d < a.size(); ++d) visit(s, d, a[d]);
        },
        settings);
  else
    RelationshipsAcross(
        m.part.pedigree, m.part.value, m.dams, m.sires, pool,
        [&](std::size_t d, std::span<const double> a) {
          for (std::size_t s = 0; s < a.size(); ++s) visit(s, d, a[s]);
        },
        settings);
}

namespace {

using SireChoice = std::pair<double, std::size_t>;

// Keeps in `list`, a max-heap, the `kept` lowest entries offered so far.
void Offer(std::vector<SireChoice>& list, std::size_t kept, const SireChoice& entry) {
  if (list.size() < kept) {
    list.push_back(entry);
    std::push_heap(list.begin(), list.end());
  } else if (entry < list.front()) {
    std::pop_heap(list.begin(), list.end());
    list.back() = entry;
    std::push_heap(list.begin(), list.end());
  }
}

// Dams (or sires) a task when a window's values are shared out by them: few enough heaps or
// sums to stay in a core's cache while the window's rows pass over them.
constexpr std::size_t AnimalsATask = 1024;

std::size_t Tasks(std::size_t animals) { return (animals + AnimalsATask - 1) / AnimalsATask; }

}  // namespace

bool SiresGiveColumns(std::span<const AnimalNumber> sires, std::span<const AnimalNumber> dams) {
  return sires.size() <= dams.size();
}

std::span<const AnimalNumber> MatingColumns(std::span<const AnimalNumber> sires, std::span<const AnimalNumber> dams) {
  return SiresGiveColumns(sires, dams) ? sires : dams;
}

// Each window of columns is shared out on the pool: each dam's heap is offered the sires in
// increasing order, and each sire's sum adds the dams in increasing order, whichever thread
// does it, so the lists and sums are those of one thread, bit for bit.
std::vector<std::vector<std::pair<double, std::size_t>>> BestSires(
    const SortedPedigree& pedigree, const std::vector<double>& inbreeding, std::span<const AnimalNumber> sires,
    std::span<const AnimalNumber> dams, WorkerPool& pool, std::size_t best, std::vector<double>& relationshipSum,
    const std::function<void(double)>& progress) {
  assert(relationshipSum.size() == sires.size());
  const std::size_t kept = std::min(best, sires.size());
  std::vector<std::vector<SireChoice>> chosen(dams.size());
  const bool siresGiveColumns = SiresGiveColumns(sires, dams);
  const std::size_t k = siresGiveColumns ? dams.size() : sires.size();
  const MatingPedigree m(pedigree, inbreeding, sires, dams);
  RelationshipWindows(
      m.part.pedigree, m.part.value, siresGiveColumns ? m.sires : m.dams, siresGiveColumns ? m.dams : m.sires, pool,
      [&](std::size_t first, std::size_t count, std::span<const double> values) {
        const std::size_t chunks = Tasks(k);
        pool.Run(0, chunks + count, [&](std::size_t task, unsigned) {
          if (siresGiveColumns) {
            if (task < chunks) {  // these dams' heaps, offered the window's sires in order
              const std::size_t from = task * AnimalsATask, to = std::min(k, from + AnimalsATask);
              for (std::size_t row = 0; row < count; ++row)
                for (std::size_t d = from; d < to; ++d) Offer(chosen[d], kept, {values[row * k + d], first + row});
            } else {  // one sire's sum over every dam
              const std::size_t row = task - chunks;
              double& sum = relationshipSum[first + row];
              for (std::size_t d = 0; d < k; ++d) sum += values[row * k + d];
            }
          } else {
            if (task < chunks) {  // these sires' sums, adding the window's dams in order
              const std::size_t from = task * AnimalsATask, to = std::min(k, from + AnimalsATask);
              for (std::size_t row = 0; row < count; ++row)
                for (std::size_t s = from; s < to; ++s) relationshipSum[s] += values[row * k + s];
            } else {  // one dam's heap, offered every sire
              const std::size_t row = task - chunks;
              for (std::size_t s = 0; s < k; ++s) Offer(chosen[first + row], kept, {values[row * k + s], s});
            }
          }
        });
      },
      {.roomBytes = m.roomBytes, .progress = progress});
  for (auto& list : chosen) std::sort_heap(list.begin(), list.end());
  return chosen;
}

}  // namespace inbreed::batch
