// The figures of a group of animals (a cohort: a birth year, a herd): mean inbreeding, mean
// equivalent complete generations, the individual increase in inbreeding and the realized
// effective population size it gives.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "batch/engine/PedigreeDepth.h"

namespace inbreed::batch {

// The individual increase in inbreeding of an animal with inbreeding `f` and `t` equivalent
// complete generations: 1 - (1 - f)^(1 / (t - 1)). Undefined (NaN) for t <= 1, where the
// pedigree is too shallow to spread the inbreeding over generations.
double IndividualIncrease(double f, double t);

struct CohortFigures {
  std::size_t animals = 0;
  double meanInbreeding = 0;
  double meanEquivalentGenerations = 0;
  // Mean completeness of generations 1 to 5 back.
  std::array<double, CompletenessGenerations> meanCompleteness{};
  // Over the animals with more than one equivalent complete generation only.
  std::size_t increaseAnimals = 0;
  double meanIncrease = 0;  // NaN when no animal has more than one generation
  // 1 / (2 mean increase) and its standard error 2 Ne^2 sd / sqrt(N) (sd of the individual
  // increases, N of them); NaN where undefined (no increase, or one animal for the error).
  double effectiveSize = 0;
  double effectiveSizeError = 0;
};

// `inbreeding` has n + 1 entries, as `depth` does.
CohortFigures SummarizeCohort(std::span<const AnimalNumber> animals, const std::vector<double>& inbreeding,
                              const PedigreeDepth& depth);

}  // namespace inbreed::batch
