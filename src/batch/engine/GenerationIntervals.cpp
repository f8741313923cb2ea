// Ages are whole years, so the sums of ages and of their squares are kept in integers: the
// figures do not depend on the order of the animals. Distinct parents are counted by sorting
// the parents seen.
#include "batch/engine/GenerationIntervals.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace inbreed::batch {

const std::array<const char*, Pathways> PathwayNames = {"sire_son",       "sire_daughter", "dam_son", "dam_daughter",
                                                         "sire_offspring", "dam_offspring", "all"};

namespace {

struct AgeSums {
  std::size_t pairs = 0;
  std::int64_t sum = 0, squares = 0;
  void Add(std::int64_t age) {
    ++pairs;
    sum += age;
    squares += age * age;
  }
  Interval Figures() const {
    const double n = static_cast<double>(pairs);
    Interval interval{pairs, std::nan(""), std::nan("")};
    if (pairs > 0) interval.mean = static_cast<double>(sum) / n;
    if (pairs > 1) {
      const double spread = static_cast<double>(squares) - static_cast<double>(sum) * static_cast<double>(sum) / n;
      interval.standardDeviation = std::sqrt(std::max(0.0, spread) / (n - 1));
    }
    return interval;
  }
};

}  // namespace

CohortParents SummarizeParents(const SortedPedigree& pedigree, std::span<const AnimalNumber> animals,
                               std::span<const std::int32_t> born, std::span<const Sex> sex) {
  std::array<AgeSums, Pathways> sums{};
  std::vector<AnimalNumber> sires, dams;
  for (AnimalNumber a : animals) {
    const AnimalNumber parents[2] = {pedigree.sire[a], pedigree.dam[a]};
    if (parents[0] != UnknownParent) sires.push_back(parents[0]);
    if (parents[1] != UnknownParent) dams.push_back(parents[1]);
    if (born.empty() || born[a] == UnknownYear) continue;
    const Sex own = sex.empty() ? Sex::Unknown : sex[a];
    for (int side = 0; side < 2; ++side) {
      const AnimalNumber parent = parents[side];
      if (parent == UnknownParent || born[parent] == UnknownYear) continue;
      const std::int64_t age = std::int64_t{born[a]} - born[parent];
      sums[side == 0 ? SireOffspring : DamOffspring].Add(age);
      sums[AnyPathway].Add(age);
      if (own != Sex::Unknown) sums[(side == 0 ? SireSon : DamSon) + (own == Sex::Female ? 1 : 0)].Add(age);
    }
  }
  CohortParents result;
  for (std::size_t p = 0; p < Pathways; ++p) result.intervals[p] = sums[p].Figures();
  auto distinct = [](std::vector<AnimalNumber>& parents) {
    std::sort(parents.begin(), parents.end());
    return static_cast<std::size_t>(std::unique(parents.begin(), parents.end()) - parents.begin());
  };
  result.sires = distinct(sires);
  result.dams = distinct(dams);
  return result;
}

InbreedingRate RateOfInbreeding(const std::vector<double>& inbreeding, std::span<const std::int32_t> born,
                                double interval) {
  InbreedingRate rate;
  const double nan = std::nan("");
  rate.perYear = rate.perYearError = rate.perGeneration = rate.perGenerationError = nan;
  rate.effectiveSize = rate.effectiveSizeError = nan;
  rate.interval = interval;
  // Centred on the first year seen, so that the sums stay small.
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
  std::int32_t origin = UnknownYear;
  for (std::size_t a = 1; a < born.size(); ++a) {
    if (born[a] == UnknownYear || !(inbreeding[a] < 1.0)) continue;
    if (origin == UnknownYear) origin = born[a];
    const double x = static_cast<double>(std::int64_t{born[a]} - origin), y = std::log1p(-inbreeding[a]);
    n += 1;
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
    syy += y * y;
  }
  rate.animals = static_cast<std::size_t>(n);
  const double spreadX = sxx - sx * sx / n;
  if (n < 3 || !(spreadX > 0)) return rate;
  const double slope = (sxy - sx * sy / n) / spreadX;
  const double residual = std::max(0.0, (syy - sy * sy / n) - slope * (sxy - sx * sy / n));
  const double slopeError = std::sqrt(residual / (n - 2) / spreadX);
  rate.perYear = -std::expm1(slope);
  rate.perYearError = std::exp(slope) * slopeError;
  if (!(interval > 0)) return rate;
  rate.perGeneration = -std::expm1(slope * interval);
  rate.perGenerationError = interval * std::exp(slope * interval) * slopeError;
  // No effective size where inbreeding falls; an unbounded one where it stays.
  if (rate.perGeneration < 0) return rate;
  rate.effectiveSize = 1 / (2 * rate.perGeneration);
  rate.effectiveSizeError = rate.perGenerationError / (2 * rate.perGeneration * rate.perGeneration);
  return rate;
}

}  // namespace inbreed::batch
