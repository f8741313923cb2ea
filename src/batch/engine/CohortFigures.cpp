// Means over the animals of a cohort; the spread of the individual increases is summed about
// their mean in a second pass, which keeps it exact when every increase is nearly the same.
#include "batch/engine/CohortFigures.h"

#include <cmath>
#include <limits>

namespace inbreed::batch {

double IndividualIncrease(double f, double t) {
  if (!(t > 1.0)) return std::numeric_limits<double>::quiet_NaN();
  return 1.0 - std::pow(1.0 - f, 1.0 / (t - 1.0));
}

CohortFigures SummarizeCohort(std::span<const AnimalNumber> animals, const std::vector<double>& inbreeding,
                              const PedigreeDepth& depth) {
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
  CohortFigures figures;
  figures.animals = animals.size();
  double increaseSum = 0;
  for (AnimalNumber a : animals) {
    figures.meanInbreeding += inbreeding[a];
    const double t = depth.equivalentGenerations[a];
    figures.meanEquivalentGenerations += t;
    for (int g = 1; g <= CompletenessGenerations; ++g) figures.meanCompleteness[g - 1] += depth.Completeness(a, g);
    const double increase = IndividualIncrease(inbreeding[a], t);
    if (!std::isnan(increase)) {
      increaseSum += increase;
      ++figures.increaseAnimals;
    }
  }
  if (figures.animals != 0) {
    const double n = static_cast<double>(figures.animals);
    figures.meanInbreeding /= n;
    figures.meanEquivalentGenerations /= n;
    for (double& share : figures.meanCompleteness) share /= n;
  }

  figures.meanIncrease = figures.effectiveSize = figures.effectiveSizeError = NaN;
  if (figures.increaseAnimals == 0) return figures;
  const double count = static_cast<double>(figures.increaseAnimals);
  figures.meanIncrease = increaseSum / count;
  // No increase at all is an effective size without bound.
  figures.effectiveSize = figures.meanIncrease > 0 ? 1.0 / (2.0 * figures.meanIncrease)
                                                   : std::numeric_limits<double>::infinity();
  if (figures.increaseAnimals < 2 || !(figures.meanIncrease > 0)) return figures;
  double squares = 0;
  for (AnimalNumber a : animals) {
    const double increase = IndividualIncrease(inbreeding[a], depth.equivalentGenerations[a]);
    if (!std::isnan(increase)) squares += (increase - figures.meanIncrease) * (increase - figures.meanIncrease);
  }
  const double deviation = std::sqrt(squares / (count - 1.0));
  figures.effectiveSizeError = 2.0 * figures.effectiveSize * figures.effectiveSize * deviation / std::sqrt(count);
  return figures;
}

}  // namespace inbreed::batch
