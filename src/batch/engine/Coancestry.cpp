// A = T D T' with T the gene flow from parents to offspring and D the Mendelian variances:
// T' v gives each ancestor its own value plus half of each offspring's, taken youngest first;
// T then hands every animal half of each parent's value, oldest first.
#include "batch/engine/Coancestry.h"

#include <cassert>
#include <algorithm>
#include <cmath>

#include "batch/engine/RelationshipColumns.h"
#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

void MultiplyByRelationship(const SortedPedigree& pedigree, const std::vector<double>& variances,
                            std::vector<double>& values) {
  const AnimalNumber count = pedigree.Count();
  assert(values.size() == count + std::size_t{1} && variances.size() == values.size());
  for (AnimalNumber a = count; a >= 1; --a) {
    values[pedigree.sire[a]] += values[a] / 2;
    values[pedigree.dam[a]] += values[a] / 2;
  }
  values[0] = 0.0;
  for (AnimalNumber a = 1; a <= count; ++a)
    values[a] = values[a] * variances[a] +
                (values[pedigree.sire[a]] + values[pedigree.dam[a]]) / 2;
}

namespace {

// The indicator of `animals`, times A.
void GroupSums(const SortedPedigree& pedigree, const std::vector<double>& variances,
               std::span<const AnimalNumber> animals, std::vector<double>& values) {
  std::fill(values.begin(), values.end(), 0.0);
  for (AnimalNumber a : animals) values[a] = 1.0;
  MultiplyByRelationship(pedigree, variances, values);
}

double SumOver(const std::vector<double>& values, std::span<const AnimalNumber> animals) {
  double sum = 0.0;
  for (AnimalNumber a : animals) sum += values[a];
  return sum;
}

}  // namespace

Coancestry ComputeCoancestry(const SortedPedigree& pedigree, const std::vector<double>& inbreeding,
                             std::span<const std::span<const AnimalNumber>> cohorts,
                             std::span<const AnimalNumber> reference, WorkerPool* shared) {
  const std::size_t size = std::size_t{pedigree.Count()} + 1;
  Coancestry result;
  result.cohorts = cohorts.size();
  const bool between = cohorts.size() <= MaxCoancestryCohorts;
  if (between) result.betweenCohorts.assign(cohorts.size() * cohorts.size(), 0.0);
  result.meanKinship.assign(size, 0.0);

  // Pass 0 is the reference population's, into meanKinship; pass 1 + y that of cohort y.
  const std::size_t passes = 1 + (between ? cohorts.size() : 0);
  WorkerPool alone(1);
  WorkerPool& pool = shared != nullptr ? *shared : alone;
  const unsigned threads = ThreadsWithinRoom(pool.Threads(), passes, 8 * size);
  // The Mendelian variances, shared by every pass, in slices on every thread.
  std::vector<double> variances(size, 0.0);
  constexpr std::size_t Slice = 1 << 16;
  pool.Run(0, (size + Slice - 1) / Slice, [&](std::size_t slice, unsigned) {
    const std::size_t end = std::min(size, (slice + 1) * Slice);
    for (std::size_t a = std::max<std::size_t>(1, slice * Slice); a < end; ++a)
      variances[a] = MendelianVariance(pedigree, inbreeding, static_cast<AnimalNumber>(a));
  });
  std::vector<std::vector<double>> work(threads);
  pool.Run(0, passes, [&](std::size_t pass, unsigned thread) {
    if (pass == 0) {
      GroupSums(pedigree, variances, reference, result.meanKinship);
      return;
    }
    std::vector<double>& values = work[thread];
    values.resize(size);
    const std::size_t y = pass - 1;
    if (cohorts[y].empty()) {
      for (std::size_t x = 0; x < cohorts.size(); ++x) result.betweenCohorts[x * cohorts.size() + y] = std::nan("");
      return;
    }
    GroupSums(pedigree, variances, cohorts[y], values);
    for (std::size_t x = 0; x < cohorts.size(); ++x)
      result.betweenCohorts[x * cohorts.size() + y] =
          SumOver(values, cohorts[x]) / (2.0 * static_cast<double>(cohorts[x].size()) * static_cast<double>(cohorts[y].size()));
  }, threads);

  if (reference.empty()) {
    result.meanKinship.assign(size, std::nan(""));
    result.meanKinship[0] = 0.0;
    result.referenceCoancestry = result.founderGenomeEquivalents = std::nan("");
    return result;
  }
  const double members = static_cast<double>(reference.size());
  result.referenceCoancestry = SumOver(result.meanKinship, reference) / (2.0 * members * members);
  result.founderGenomeEquivalents = 1.0 / (2.0 * result.referenceCoancestry);
  for (double& kinship : result.meanKinship) kinship /= 2.0 * members;
  result.meanKinship[0] = 0.0;
  return result;
}

}  // namespace inbreed::batch
