// A-inverse by Henderson's rules with inbreeding: the diagonal is summed in one pass over the
// offspring, and the off-diagonal entries of a row come from the animal's own parents and from
// its offspring with an older mate, gathered by younger parent in a second pass.
#include "batch/engine/AInverse.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace inbreed::batch {

AInverse::AInverse(const SortedPedigree& pedigree, const std::vector<double>& inbreeding) : pedigree_(pedigree) {
  const AnimalNumber count = pedigree.Count();
  assert(inbreeding.size() == static_cast<std::size_t>(count) + 1);
  variance_.assign(static_cast<std::size_t>(count) + 1, 0.0);
  diagonal_.assign(static_cast<std::size_t>(count) + 1, 0.0);
  firstMate_.assign(static_cast<std::size_t>(count) + 2, 0);
  for (AnimalNumber animal = 1; animal <= count; ++animal) {
    const AnimalNumber sire = pedigree.sire[animal], dam = pedigree.dam[animal];
    assert(sire < animal && dam < animal);
    const double variance = batch::MendelianVariance(animal, sire, dam, inbreeding);
    variance_[animal] = variance;
    const double weight = 1.0 / variance;
    diagonal_[animal] += weight;
    diagonal_[sire] += weight / 4;
    diagonal_[dam] += weight / 4;
    if (sire == dam && sire != UnknownParent) diagonal_[sire] += weight / 2;  // (e_s + e_s)/2 squared
    if (pedigree.BothParentsKnown(animal) && sire != dam) ++firstMate_[std::max(sire, dam) + 1];
  }
  diagonal_[UnknownParent] = 0.0;
  for (AnimalNumber animal = 1; animal <= count + 1; ++animal) firstMate_[animal] += firstMate_[animal - 1];
  mate_.resize(firstMate_[count + 1]);
  mateValue_.resize(firstMate_[count + 1]);
  std::vector<AnimalNumber> next(firstMate_.begin(), firstMate_.end() - 1);
  for (AnimalNumber animal = 1; animal <= count; ++animal) {
    const AnimalNumber sire = pedigree.sire[animal], dam = pedigree.dam[animal];
    if (!pedigree.BothParentsKnown(animal) || sire == dam) continue;
    const AnimalNumber slot = next[std::max(sire, dam)]++;
    mate_[slot] = std::min(sire, dam);
    mateValue_[slot] = 0.25 / variance_[animal];
  }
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

std::uint64_t AInverse::LowerTriangleEntries() const {
  std::uint64_t total = 0;
  std::vector<MatrixEntry> entries;
  for (AnimalNumber animal = 1; animal <= pedigree_.Count(); ++animal) {
    Row(animal, entries);
    total += entries.size();
  }
  return total;
}

std::string SingularMessage(std::string_view animal) {
  return "A has no inverse: both parents of " + std::string(animal) +
         " have F = 1, so its Mendelian sampling variance is 0";
}

}  // namespace inbreed::batch
