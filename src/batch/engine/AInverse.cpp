// A-inverse by Henderson's rules with inbreeding: the diagonal is summed in one pass over the
// offspring, and the off-diagonal entries of a row come from the animal's own parents and from
// its offspring with an older mate, so a row needs only the offspring grouped by younger parent.
#include "batch/engine/AInverse.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace inbreed::batch {

AInverse::AInverse(const SortedPedigree& pedigree, const std::vector<double>& inbreeding)
    : pedigree_(pedigree), inbreeding_(inbreeding) {
  const AnimalNumber count = pedigree.Count();
  assert(inbreeding.size() == static_cast<std::size_t>(count) + 1);
  diagonal_.assign(static_cast<std::size_t>(count) + 1, 0.0);
  firstMateOffspring_.assign(static_cast<std::size_t>(count) + 2, 0);
  for (AnimalNumber animal = 1; animal <= count; ++animal) {
    const AnimalNumber sire = pedigree.sire[animal], dam = pedigree.dam[animal];
    assert(sire < animal && dam < animal);
    const double weight = 1.0 / MendelianVariance(animal);
    diagonal_[animal] += weight;
    diagonal_[sire] += weight / 4;
    diagonal_[dam] += weight / 4;
    if (sire == dam && sire != UnknownParent) diagonal_[sire] += weight / 2;  // (e_s + e_s)/2 squared
    if (pedigree.BothParentsKnown(animal) && sire != dam) ++firstMateOffspring_[std::max(sire, dam) + 1];
  }
  diagonal_[UnknownParent] = 0.0;
  for (AnimalNumber animal = 1; animal <= count + 1; ++animal)
    firstMateOffspring_[animal] += firstMateOffspring_[animal - 1];
  mateOffspring_.resize(firstMateOffspring_[count + 1]);
  std::vector<AnimalNumber> next(firstMateOffspring_.begin(), firstMateOffspring_.end() - 1);
  for (AnimalNumber animal = 1; animal <= count; ++animal) {
    const AnimalNumber sire = pedigree.sire[animal], dam = pedigree.dam[animal];
    if (pedigree.BothParentsKnown(animal) && sire != dam) mateOffspring_[next[std::max(sire, dam)]++] = animal;
  }
}

double AInverse::MendelianVariance(AnimalNumber animal) const {
  const AnimalNumber sire = pedigree_.sire[animal], dam = pedigree_.dam[animal];
  if (sire != UnknownParent && dam != UnknownParent) return 0.5 - 0.25 * (inbreeding_[sire] + inbreeding_[dam]);
  double variance = 1.0 + inbreeding_[animal];
  if (sire != UnknownParent) variance -= 0.25 * (1.0 + inbreeding_[sire]);
  if (dam != UnknownParent) variance -= 0.25 * (1.0 + inbreeding_[dam]);
  return variance;
}

double AInverse::LogDeterminant() const {
  double sum = 0.0;
  for (AnimalNumber animal = 1; animal <= pedigree_.Count(); ++animal) sum += std::log(MendelianVariance(animal));
  return sum;
}

void AInverse::Row(AnimalNumber animal, std::vector<MatrixEntry>& entries) const {
  assert(animal >= 1 && animal <= pedigree_.Count());
  entries.clear();
  const AnimalNumber sire = pedigree_.sire[animal], dam = pedigree_.dam[animal];
  const double weight = 1.0 / MendelianVariance(animal);
  if (sire != UnknownParent) entries.push_back({sire, -weight / 2});
  if (dam != UnknownParent) entries.push_back({dam, -weight / 2});
  for (AnimalNumber k = firstMateOffspring_[animal]; k < firstMateOffspring_[animal + 1]; ++k) {
    const AnimalNumber child = mateOffspring_[k];
    const AnimalNumber mate = std::min(pedigree_.sire[child], pedigree_.dam[child]);
    entries.push_back({mate, 0.25 / MendelianVariance(child)});
  }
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

std::uint64_t AInverse::LowerTriangleEntries() const {
  std::uint64_t total = 0;
  std::vector<MatrixEntry> entries;
  for (AnimalNumber animal = 1; animal <= pedigree_.Count(); ++animal) {
    Row(animal, entries);
    total += entries.size();
  }
  return total;
}

}  // namespace inbreed::batch
