// Pedigree depth, cohort figures and the origin of genes against values worked out by hand on
// small pedigrees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "batch/engine/CohortFigures.h"
#include "batch/engine/GeneOrigin.h"
#include "batch/engine/Inbreeding.h"
#include "batch/engine/PedigreeDepth.h"
#include "support/Pools.h"
#include "support/TabularReference.h"

namespace inbreed::batch::testing {
namespace {

struct CohortExpectation {
  std::vector<AnimalNumber> animals;
  double meanInbreeding, meanEquivalentGenerations, meanIncrease, effectiveSize, effectiveSizeError;
};

struct HandCase {
  const char* name;
  std::vector<AnimalNumber> sire, dam;  // entry 0 is the unknown parent
  std::vector<double> equivalentGenerations;  // animals 1..n
  std::vector<CohortExpectation> cohorts;
  std::vector<AnimalNumber> reference;
  std::size_t founders;
  double effectiveFounders, effectiveAncestors;
};

const double NaN = std::nan("");

void ExpectSame(double actual, double expected, const std::string& what) {
  if (std::isnan(expected)) EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual;
  else EXPECT_NEAR(actual, expected, 1e-12) << what;
}

TEST(PopulationStatistics, HandComputedPedigrees) {
  const std::vector<HandCase> cases = {
      // A, B founders; C, D = A x B; E, F = C x D; G, H = E x F. F: 0, 1/4, 3/8 by generation.
      {"closed herd of full-sib matings",
       {0, 0, 0, 1, 1, 3, 3, 5, 5},
       {0, 0, 0, 2, 2, 4, 4, 6, 6},
       {0, 0, 1, 1, 2, 2, 3, 3},
       {{{3, 4}, 0, 1, NaN, NaN, NaN},  // one generation: no increase to spread
        {{5, 6}, 1.0 / 4, 2, 1.0 / 4, 2, 0},
        {{7, 8}, 3.0 / 8, 3, 1 - std::sqrt(5.0 / 8), 1 / (2 * (1 - std::sqrt(5.0 / 8))), 0}},
       {7, 8},
       2,
       2,
       2},
      // A, B founders; C = A x unknown; D = A x B; E = C x D, F(E) = 1/8, t(E) = 7/4.
      // Founders A (1/2), B (1/4) and C's unknown dam (1/4).
      {"one parent known",
       {0, 0, 0, 1, 1, 3},
       {0, 0, 0, 0, 2, 4},
       {0, 0, 1.0 / 2, 1, 7.0 / 4},
       {{{5}, 1.0 / 8, 7.0 / 4, 1 - std::pow(7.0 / 8, 4.0 / 3), 1 / (2 * (1 - std::pow(7.0 / 8, 4.0 / 3))), NaN}},
       {5},
       3,
       8.0 / 3,
       8.0 / 3},
      // A, B founders; C, D = A x B; E = C x B (backcross), F = C x D. Both have F = 1/4;
      // increases 7/16 (t 3/2) and 1/4 (t 2), mean 11/32, sd 3 sqrt(2)/32.
      // Founder shares: A 3/8, B 5/8; B is chosen first, then A.
      {"two founders only",
       {0, 0, 0, 1, 1, 3, 3},
       {0, 0, 0, 2, 2, 2, 4},
       {0, 0, 1, 1, 3.0 / 2, 2},
       {{{5, 6}, 1.0 / 4, 7.0 / 4, 11.0 / 32, 16.0 / 11, 48.0 / 121}},
       {5, 6},
       2,
       32.0 / 17,
       32.0 / 17},
      // Four founders; S = A x B; X = S x C, Y = S x D. S explains half the genes alone.
      {"a sire bottleneck",
       {0, 0, 0, 0, 0, 1, 5, 5},
       {0, 0, 0, 0, 0, 2, 3, 4},
       {0, 0, 0, 0, 1, 3.0 / 2, 3.0 / 2},
       {{{6, 7}, 0, 3.0 / 2, 0, INFINITY, NaN}},
       {6, 7},
       4,
       4,
       8.0 / 3},
  };
  for (const HandCase& c : cases) {
    SCOPED_TRACE(c.name);
    SortedPedigree pedigree;
    pedigree.sire = c.sire;
    pedigree.dam = c.dam;
    const std::vector<double> inbreeding = ComputeInbreeding(pedigree, std::vector<double>(c.sire.size(), 0.0));
    const PedigreeDepth depth = TracePedigreeDepth(pedigree);
    for (AnimalNumber a = 1; a <= pedigree.Count(); ++a)
      ExpectSame(depth.equivalentGenerations[a], c.equivalentGenerations[a - 1], "t of " + std::to_string(a));
    for (const CohortExpectation& e : c.cohorts) {
      const CohortFigures f = SummarizeCohort(e.animals, inbreeding, depth);
      const std::string cohort = "cohort of " + std::to_string(e.animals.front());
      EXPECT_EQ(f.animals, e.animals.size());
      ExpectSame(f.meanInbreeding, e.meanInbreeding, cohort + " mean F");
      ExpectSame(f.meanEquivalentGenerations, e.meanEquivalentGenerations, cohort + " mean t");
      ExpectSame(f.meanIncrease, e.meanIncrease, cohort + " mean increase");
      if (std::isinf(e.effectiveSize)) EXPECT_TRUE(std::isinf(f.effectiveSize)) << cohort;
      else ExpectSame(f.effectiveSize, e.effectiveSize, cohort + " Ne");
      ExpectSame(f.effectiveSizeError, e.effectiveSizeError, cohort + " Ne error");
    }
    const GeneOrigin origin = TraceGeneOrigin(pedigree, c.reference, {0.0, 1000});
    EXPECT_EQ(origin.referenceAnimals, c.reference.size());
    EXPECT_EQ(origin.founders, c.founders);
    ExpectSame(origin.effectiveFounders, c.effectiveFounders, "fe");
    ExpectSame(origin.effectiveAncestors, c.effectiveAncestors, "fa");
    ExpectSame(origin.explained, 1, "share explained");
    EXPECT_TRUE(origin.ancestorsComplete);
  }
}

// Generations and completeness of E = C x D, C = A x unknown, D = A x B: generation 1 whole,
// generation 2 three of four, none further; one complete generation, two traced.
TEST(PopulationStatistics, DepthOfAnimalWithOneParentUnknownBehind) {
  SortedPedigree pedigree;
  pedigree.sire = {0, 0, 0, 1, 1, 3};
  pedigree.dam = {0, 0, 0, 0, 2, 4};
  const PedigreeDepth depth = TracePedigreeDepth(pedigree);
  EXPECT_EQ(depth.maximumGenerations[5], 2u);
  EXPECT_EQ(depth.completeGenerations[5], 1u);
  EXPECT_EQ(depth.completeGenerations[3], 0u);
  EXPECT_EQ(depth.maximumGenerations[3], 1u);
  const std::vector<double> expected = {1, 3.0 / 4, 0, 0, 0};
  for (int g = 1; g <= CompletenessGenerations; ++g) EXPECT_EQ(depth.Completeness(5, g), expected[g - 1]) << g;
  EXPECT_EQ(depth.Completeness(3, 1), 1.0 / 2);
}

// A chain of 40 generations: completeness counts stay in range and generations keep growing.
TEST(PopulationStatistics, DeepPedigreeKeepsFullCounts) {
  SortedPedigree pedigree;
  pedigree.sire = {0, 0, 0};
  pedigree.dam = {0, 0, 0};
  for (AnimalNumber k = 3; k <= 81; k += 2) {
    pedigree.sire.insert(pedigree.sire.end(), {k - 2, k - 2});
    pedigree.dam.insert(pedigree.dam.end(), {k - 1, k - 1});
  }
  const PedigreeDepth depth = TracePedigreeDepth(pedigree);
  const AnimalNumber last = pedigree.Count();
  EXPECT_EQ(depth.maximumGenerations[last], 40u);
  EXPECT_EQ(depth.completeGenerations[last], 40u);
  EXPECT_DOUBLE_EQ(depth.equivalentGenerations[last], 40);
  for (int g = 1; g <= CompletenessGenerations; ++g) EXPECT_EQ(depth.Completeness(last, g), 1.0);
}

// Stopped after one ancestor, the bottleneck sire's half share alone gives fa = 4, an upper bound.
TEST(PopulationStatistics, AncestorLimitStopsEarlyAndSaysSo) {
  SortedPedigree pedigree;
  pedigree.sire = {0, 0, 0, 0, 0, 1, 5, 5};
  pedigree.dam = {0, 0, 0, 0, 0, 2, 3, 4};
  const std::vector<AnimalNumber> reference = {6, 7};
  const GeneOrigin origin = TraceGeneOrigin(pedigree, reference, {0.0, 1});
  EXPECT_EQ(origin.ancestors, 1u);
  EXPECT_DOUBLE_EQ(origin.explained, 0.5);
  EXPECT_DOUBLE_EQ(origin.effectiveAncestors, 4);
  EXPECT_FALSE(origin.ancestorsComplete);
}

// The effective number of ancestors by the plain method: before each choice, the flow of genes
// from the reference population to every animal and the share of every animal's genes from
// the chosen ancestors, each by a pass over the whole pedigree. The pedigree is extended with
// an unknown parent of its own for each animal with one known parent (these first, in the
// order of their offspring), so that ties are taken oldest first as the engine does.
double PlainEffectiveAncestors(const SmallPedigree& p, const std::vector<AnimalNumber>& reference) {
  const std::uint32_t n = p.Count();
  std::vector<bool> member(n + 1, false), ancestor(n + 1, false);
  for (AnimalNumber a : reference) member[a] = true;
  for (std::uint32_t a = n; a >= 1; --a)
    if (member[a] || ancestor[a]) ancestor[p.sire[a]] = ancestor[p.dam[a]] = true;
  std::vector<std::uint32_t> animals;  // of the extended pedigree, by their number there
  std::vector<int> sire, dam;
  std::vector<int> node(n + 1, -1);
  std::uint32_t phantoms = 0;
  for (std::uint32_t a = 1; a <= n; ++a)
    if ((member[a] || ancestor[a]) && ((p.sire[a] == 0) != (p.dam[a] == 0))) ++phantoms;
  sire.assign(phantoms, -1), dam.assign(phantoms, -1);
  std::vector<double> weight(phantoms, 0.0);
  std::vector<bool> candidate(phantoms, true);
  int nextPhantom = 0;
  for (std::uint32_t a = 1; a <= n; ++a) {
    if (!member[a] && !ancestor[a]) continue;
    node[a] = static_cast<int>(sire.size());
    int s = p.sire[a] ? node[p.sire[a]] : -1, d = p.dam[a] ? node[p.dam[a]] : -1;
    if ((s < 0) != (d < 0)) (s < 0 ? s : d) = nextPhantom++;
    sire.push_back(s), dam.push_back(d);
    weight.push_back(member[a] ? 1.0 / static_cast<double>(reference.size()) : 0.0);
    candidate.push_back(ancestor[a] || s < 0);
  }
  const std::size_t size = sire.size();
  std::vector<bool> chosen(size, false);
  double explained = 0, squares = 0;
  while (explained < 1 - 1e-12) {
    std::vector<double> flow = weight, share(size, 0.0);
    for (std::size_t k = size; k-- > 0;)
      if (!chosen[k]) {
        if (sire[k] >= 0) flow[sire[k]] += flow[k] / 2;
        if (dam[k] >= 0) flow[dam[k]] += flow[k] / 2;
      }
    int best = -1;
    double largest = 0;
    for (std::size_t k = 0; k < size; ++k) {
      share[k] = chosen[k] ? 1 : ((sire[k] >= 0 ? share[sire[k]] : 0) + (dam[k] >= 0 ? share[dam[k]] : 0)) / 2;
      const double q = chosen[k] || !candidate[k] ? 0 : flow[k] * (1 - share[k]);
      if (q > largest) largest = q, best = static_cast<int>(k);
    }
    if (best < 0) break;
    chosen[best] = true;
    explained += largest;
    squares += largest * largest;
  }
  return 1 / squares;
}

TEST(PopulationStatistics, AncestorsAgreeWithPlainMethodOnRandomPedigrees) {
  std::mt19937 random(17);
  for (int trial = 0; trial < 40; ++trial) {
    const SmallPedigree p = RandomPedigree(random, 10 + random() % 51, false);
    SortedPedigree pedigree;
    pedigree.sire = p.sire;
    pedigree.dam = p.dam;
    std::vector<AnimalNumber> reference;
    for (AnimalNumber a = p.Count(); a >= 1 && reference.size() < static_cast<std::size_t>(2 + trial % 8); --a) reference.push_back(a);
    std::sort(reference.begin(), reference.end());
    const GeneOrigin origin = TraceGeneOrigin(pedigree, reference, {0.0, 1000});
    EXPECT_NEAR(origin.effectiveAncestors, PlainEffectiveAncestors(p, reference), 1e-9) << "trial " << trial;
    EXPECT_NEAR(origin.explained, 1.0, 1e-9);
  }
}

// Candidates evaluated side by side, and the trace of the chosen one reused, choose the same
// ancestors in the same order: every figure is the same to the last bit on any number of
// threads, on small deep pedigrees and on one of 3,000 animals whose ancestors are found now by
// a scan of the numbers and now by a sort.
TEST(PopulationStatistics, AncestorsAreTheSameBitsOnAnyNumberOfThreads) {
  std::mt19937 random(23);
  for (int trial = 0; trial < 21; ++trial) {
    const SmallPedigree p = RandomPedigree(random, trial == 20 ? 3000 : 10 + random() % 51, false);
    SortedPedigree pedigree;
    pedigree.sire = p.sire;
    pedigree.dam = p.dam;
    std::vector<AnimalNumber> reference;
    for (AnimalNumber a = p.Count(); a >= 1 && reference.size() < p.Count() / 4 + 2; --a)
      if (random() % 3 != 0) reference.push_back(a);
    std::sort(reference.begin(), reference.end());
    const GeneOrigin alone = TraceGeneOrigin(pedigree, reference, {0.0, 1000});
    for (const unsigned threads : {2u, 7u}) {
      const GeneOrigin shared = TraceGeneOrigin(pedigree, reference, {0.0, 1000}, inbreed::testing::PoolOf(threads));
      const std::string run = "trial " + std::to_string(trial) + ", " + std::to_string(threads) + " threads";
      EXPECT_EQ(shared.ancestors, alone.ancestors) << run;
      EXPECT_EQ(shared.effectiveAncestors, alone.effectiveAncestors) << run;
      EXPECT_EQ(shared.explained, alone.explained) << run;
      EXPECT_EQ(shared.effectiveFounders, alone.effectiveFounders) << run;
      EXPECT_EQ(shared.ancestorsComplete, alone.ancestorsComplete) << run;
    }
    // The large one, whose bounds are lowered by passes over every candidate, against the
    // plain method too.
    if (trial == 20) {
      EXPECT_GT(alone.ancestors, 100u);
      EXPECT_NEAR(alone.effectiveAncestors / PlainEffectiveAncestors(p, reference), 1.0, 1e-9);
    }
  }
}

}  // namespace
}  // namespace inbreed::batch::testing
