// A-inverse by Henderson's rules with inbreeding: the diagonal is summed over the offspring,
// and the off-diagonal entries of a row come from the animal's own parents and from its
// offspring with an older mate, gathered by younger parent in a second pass; both passes run
// on every thread, each owning a range of parents.
#include "batch/engine/AInverse.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

namespace {

// Animals per task where each animal is independent of the others.
constexpr AnimalNumber ChunkAnimals = 1 << 16;

// Calls job(first, end) for the chunks of animals 1..count on the pool's threads.
template <typename Job>
void ForChunks(WorkerPool& pool, AnimalNumber count, Job&& job) {
  const std::size_t chunks = (static_cast<std::size_t>(count) + ChunkAnimals - 1) / ChunkAnimals;
  pool.Run(0, chunks, [&](std::size_t chunk, unsigned) {
    const AnimalNumber first = static_cast<AnimalNumber>(chunk * ChunkAnimals) + 1;
    job(first, static_cast<AnimalNumber>(std::min<std::size_t>(count + std::size_t{1}, first + std::size_t{ChunkAnimals})));
  });
}

}  // namespace

AInverse::AInverse(const SortedPedigree& pedigree, const std::vector<double>& inbreeding, WorkerPool* pool)
    : pedigree_(pedigree) {
  const AnimalNumber count = pedigree.Count();
  assert(inbreeding.size() == static_cast<std::size_t>(count) + 1);
  WorkerPool alone(1);
  WorkerPool& threads = pool != nullptr ? *pool : alone;
  variance_.assign(static_cast<std::size_t>(count) + 1, 0.0);
  diagonal_.assign(static_cast<std::size_t>(count) + 1, 0.0);
  firstMate_.assign(static_cast<std::size_t>(count) + 2, 0);
  ForChunks(threads, count, [&](AnimalNumber first, AnimalNumber end) {
    for (AnimalNumber animal = first; animal < end; ++animal) {
      assert(pedigree.sire[animal] < animal && pedigree.dam[animal] < animal);
      variance_[animal] = batch::MendelianVariance(animal, pedigree.sire[animal], pedigree.dam[animal], inbreeding);
    }
  });
  // Each task owns the diagonal entries and the mate counts of a range of parents and scans the
  // animals from the range on, so that each entry takes its terms in the order of the animals
  // (its own, then its offspring's), as one pass would add them: the sums are the same bits on
  // any number of threads. The first range's scan is the longest, one pass over the animals.
  const AnimalNumber ranges = std::min<AnimalNumber>(threads.Threads(), std::max<AnimalNumber>(count, 1));
  const AnimalNumber width = (count + ranges - 1) / std::max<AnimalNumber>(ranges, 1);
  const auto byRange = [&](auto&& visit) {
    threads.Run(0, ranges, [&](std::size_t range, unsigned) {
      const AnimalNumber low = static_cast<AnimalNumber>(range) * width + 1;
      const AnimalNumber high = static_cast<AnimalNumber>(std::min<std::uint64_t>(count + std::uint64_t{1}, std::uint64_t{low} + width));
      for (AnimalNumber animal = low; animal <= count; ++animal) visit(animal, low, high);
    });
  };
  byRange([&](AnimalNumber animal, AnimalNumber low, AnimalNumber high) {
    const auto owned = [low, high](AnimalNumber parent) { return parent >= low && parent < high; };
    const AnimalNumber sire = pedigree.sire[animal], dam = pedigree.dam[animal];
    const bool own = animal < high, bySire = owned(sire), byDam = owned(dam);
    if (!own && !bySire && !byDam) return;
    const double weight = 1.0 / variance_[animal];
    if (own) diagonal_[animal] = weight;
    if (bySire) diagonal_[sire] += weight / 4;
    if (byDam) diagonal_[dam] += weight / 4;
    if (sire == dam && bySire) diagonal_[sire] += weight / 2;  // (e_s + e_s)/2 squared
    if (pedigree.BothParentsKnown(animal) && sire != dam && owned(std::max(sire, dam)))
      ++firstMate_[std::max(sire, dam) + 1];
  });
  for (AnimalNumber animal = 1; animal <= count + 1; ++animal) firstMate_[animal] += firstMate_[animal - 1];
  mate_.resize(firstMate_[count + 1]);
  mateValue_.resize(firstMate_[count + 1]);
  std::vector<AnimalNumber> next(firstMate_.begin(), firstMate_.end() - 1);
  byRange([&](AnimalNumber animal, AnimalNumber low, AnimalNumber high) {
    const AnimalNumber sire = pedigree.sire[animal], dam = pedigree.dam[animal];
    const AnimalNumber younger = std::max(sire, dam);
    if (!pedigree.BothParentsKnown(animal) || sire == dam || younger < low || younger >= high) return;
    const AnimalNumber slot = next[younger]++;
    mate_[slot] = std::min(sire, dam);
    mateValue_[slot] = 0.25 / variance_[animal];
  });
}

std::vector<AnimalNumber> InbreedingReadByAInverse(const SortedPedigree& pedigree) {
  const AnimalNumber count = pedigree.Count();
  std::vector<bool> read(static_cast<std::size_t>(count) + 1, false);
  for (AnimalNumber animal = 1; animal <= count; ++animal) {
    read[pedigree.sire[animal]] = read[pedigree.dam[animal]] = true;
    if (!pedigree.BothParentsKnown(animal)) read[animal] = true;
  }
  std::vector<AnimalNumber> animals;
  for (AnimalNumber animal = 1; animal <= count; ++animal)
    if (read[animal]) animals.push_back(animal);
  return animals;
}

AnimalNumber AInverse::FirstWithoutVariance() const {
  for (AnimalNumber animal = 1; animal < variance_.size(); ++animal)
    if (!(variance_[animal] > 0)) return animal;
  return UnknownParent;
}

double AInverse::LogDeterminant() const {
  double sum = 0.0;
  for (AnimalNumber animal = 1; animal <= pedigree_.Count(); ++animal) sum += std::log(variance_[animal]);
  return sum;
}

void AInverse::Row(AnimalNumber animal, std::vector<MatrixEntry>& entries) const {
  assert(animal >= 1 && animal <= pedigree_.Count());
  entries.clear();
  const AnimalNumber sire = pedigree_.sire[animal], dam = pedigree_.dam[animal];
  const double weight = 1.0 / variance_[animal];
  if (sire != UnknownParent) entries.push_back({sire, -weight / 2});
  if (dam != UnknownParent) entries.push_back({dam, -weight / 2});
  for (AnimalNumber k = firstMate_[animal]; k < firstMate_[animal + 1]; ++k)
    entries.push_back({mate_[k], mateValue_[k]});
  std::sort(entries.begin(), entries.end(),
            [](const MatrixEntry& a, const MatrixEntry& b) { return a.column < b.column; });
  // Sum the entries of each column in place; equal columns are adjacent now.
  std::size_t kept = 0;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (kept > 0 && entries[kept - 1].column == entries[k].column)
      entries[kept - 1].value += entries[k].value;
    else
      entries[kept++] = entries[k];
  }
  entries.resize(kept);
  entries.push_back({animal, diagonal_[animal]});
}

std::uint64_t AInverse::LowerTriangleEntries(WorkerPool* pool) const {
  WorkerPool alone(1);
  WorkerPool& threads = pool != nullptr ? *pool : alone;
  const AnimalNumber count = pedigree_.Count();
  std::vector<std::uint64_t> entriesOf((static_cast<std::size_t>(count) + ChunkAnimals - 1) / ChunkAnimals, 0);
  ForChunks(threads, count, [&](AnimalNumber first, AnimalNumber end) {
    std::vector<MatrixEntry> entries;
    std::uint64_t total = 0;
    for (AnimalNumber animal = first; animal < end; ++animal) {
      Row(animal, entries);
      total += entries.size();
    }
    entriesOf[(first - 1) / ChunkAnimals] = total;
  });
  std::uint64_t total = 0;
  for (const std::uint64_t entries : entriesOf) total += entries;
  return total;
}

std::string SingularMessage(std::string_view animal) {
  return "A has no inverse: both parents of " + std::string(animal) +
         " have F = 1, so its Mendelian sampling variance is 0";
}

}  // namespace inbreed::batch
