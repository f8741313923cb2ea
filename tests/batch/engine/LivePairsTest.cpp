// The relationships of pairs carried forward from the window's rows, against a tabular
// relationship matrix in double precision written here, on small deep pedigrees: a closed
// population over many generations and a chain, with unknown parents, given inbreeding,
// selfing, animals that are nobody's parent, an animal with itself and ancestors with their
// descendants; the same bits on any number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "support/Pools.h"
#include "batch/engine/LivePairs.h"

namespace inbreed::batch::testing {
namespace {

struct DeepPedigree {
  SortedPedigree pedigree;
  std::vector<double> known{0.0};  // given inbreeding of the animals with an unknown parent
};

// A(i, i) = 1 + F (given, or half the parents' relationship); A(i, j) for j < i the mean of
// A(sire, j) and A(dam, j); row and column 0 zero.
std::vector<std::vector<double>> Tabular(const DeepPedigree& p) {
  const AnimalNumber n = p.pedigree.Count();
  std::vector<std::vector<double>> a(n + 1, std::vector<double>(n + 1, 0.0));
  for (AnimalNumber i = 1; i <= n; ++i) {
    const AnimalNumber s = p.pedigree.sire[i], d = p.pedigree.dam[i];
    for (AnimalNumber j = 1; j < i; ++j) a[i][j] = a[j][i] = 0.5 * (a[s][j] + a[d][j]);
    a[i][i] = 1.0 + (s != 0 && d != 0 ? 0.5 * a[s][d] : p.known[i]);
  }
  return a;
}

// `perGeneration` animals a generation, alternately male and female, each by a male and out of
// a female of the last two generations; now and then a selfing, a sire on his own daughter, or
// an unknown parent (whose animal then has given inbreeding).
DeepPedigree ClosedPopulation(std::mt19937& random, AnimalNumber perGeneration, AnimalNumber generations) {
  DeepPedigree p;
  for (AnimalNumber g = 0; g < generations; ++g)
    for (AnimalNumber k = 0; k < perGeneration; ++k) {
      AnimalNumber sire = 0, dam = 0;
      if (g >= 2) {
        const AnimalNumber from = (g - 2) * perGeneration + 1;
        sire = from + 2 * static_cast<AnimalNumber>(random() % perGeneration);
        dam = from + 1 + 2 * static_cast<AnimalNumber>(random() % perGeneration);
        const int kind = static_cast<int>(random() % 30);
        if (kind == 0) dam = sire;
        if (kind == 1 && p.pedigree.sire[dam] != 0) sire = p.pedigree.sire[dam];
        if (kind == 2) (random() % 2 == 0 ? sire : dam) = 0;
      }
      p.pedigree.sire.push_back(sire);
      p.pedigree.dam.push_back(dam);
      p.known.push_back(sire == 0 || dam == 0 ? static_cast<double>(random() % 300) / 1000.0 : 0.0);
    }
  return p;
}

// Each animal by the one before and out of the one before that, now and then by an unknown
// sire; every tenth animal is nobody's parent.
DeepPedigree Chain(std::mt19937& random, AnimalNumber n) {
  DeepPedigree p;
  auto parent = [](AnimalNumber a) { return a % 10 == 0 ? a - 1 : a; };
  for (AnimalNumber i = 1; i <= n; ++i) {
    AnimalNumber sire = 0, dam = 0;
    if (i > 3) {
      sire = random() % 25 == 0 ? 0 : parent(i - 1);
      dam = parent(i - 1) == i - 1 ? parent(i - 2) : i - 3;
    }
    p.pedigree.sire.push_back(sire);
    p.pedigree.dam.push_back(dam);
    p.known.push_back(sire == 0 || dam == 0 ? 0.125 : 0.0);
  }
  return p;
}

// Random pairs in either order, with an animal and itself, an animal and its parents and
// offspring, a founder, and the youngest and oldest animals.
std::vector<AnimalPair> PairsOf(std::mt19937& random, const SortedPedigree& pedigree) {
  const AnimalNumber n = pedigree.Count();
  std::vector<AnimalPair> pairs = {{1, n}, {n, n}, {1, 1}, {n, 2}};
  for (int k = 0; k < 300; ++k) {
    const AnimalNumber a = 1 + static_cast<AnimalNumber>(random() % n), b = 1 + static_cast<AnimalNumber>(random() % n);
    pairs.push_back({a, b});
    if (k % 10 == 0) pairs.push_back({a, a});
    if (k % 5 == 0 && pedigree.sire[a] != 0) pairs.push_back({pedigree.sire[a], a});
    if (k % 5 == 1 && pedigree.dam[a] != 0) pairs.push_back({a, pedigree.dam[a]});
  }
  // An animal and one of its remote descendants.
  AnimalNumber descendant = n;
  for (int steps = 0; steps < 40 && pedigree.sire[descendant] != 0; ++steps) descendant = pedigree.sire[descendant];
  pairs.push_back({descendant, n});
  return pairs;
}

InbreedingSettings Window(unsigned threads) {
  return {.pool = inbreed::testing::PoolOf(threads), .method = InbreedingMethod::Window};
}

TEST(LivePairs, CarriedForwardEqualTheTabularMatrixTheSameOnAnyNumberOfThreads) {
  std::mt19937 random(23);
  struct Case {
    const char* name;
    DeepPedigree pedigree;
  };
  // 200 animals a generation: blocks large enough for the window to share out.
  const std::vector<Case> cases = {{"closed population", ClosedPopulation(random, 200, 12)},
                                   {"small closed population", ClosedPopulation(random, 20, 40)},
                                   {"chain", Chain(random, 600)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<AnimalPair> pairs = PairsOf(random, c.pedigree.pedigree);
    const std::vector<std::vector<double>> a = Tabular(c.pedigree);
    const std::optional<InbreedingAndPairs> one =
        PairsByLiveParents(c.pedigree.pedigree, c.pedigree.known, pairs, Window(1));
    ASSERT_TRUE(one.has_value());
    ASSERT_EQ(one->additive.size(), pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const AnimalPair& pair = pairs[i];
      ASSERT_NEAR(one->additive[i], a[pair.animal][pair.other], 1e-12) << pair.animal << " with " << pair.other;
      ASSERT_NEAR(one->inbreeding[pair.animal], a[pair.animal][pair.animal] - 1.0, 1e-12) << pair.animal;
    }
    for (const unsigned threads : {2u, 7u}) {
      const std::optional<InbreedingAndPairs> many =
          PairsByLiveParents(c.pedigree.pedigree, c.pedigree.known, pairs, Window(threads));
      ASSERT_TRUE(many.has_value());
      EXPECT_EQ(std::memcmp(many->additive.data(), one->additive.data(), pairs.size() * sizeof(double)), 0)
          << threads << " threads";
      EXPECT_EQ(many->inbreeding, one->inbreeding) << threads << " threads";
    }
  }
}

// Only the animals of the pairs and their ancestors are computed; and where another method is
// asked for, nothing is.
TEST(LivePairs, CoverThePairsAncestorsOnlyAndStandAsideForOtherMethods) {
  std::mt19937 random(5);
  const DeepPedigree c = ClosedPopulation(random, 30, 30);
  const std::vector<std::vector<double>> a = Tabular(c);
  const AnimalNumber n = c.pedigree.Count();
  // Two animals of the tenth generation: their generations' later animals are no ancestors.
  const std::vector<AnimalPair> pairs = {{9 * 30 + 3, 9 * 30 + 8}};
  const std::optional<InbreedingAndPairs> both =
      PairsByLiveParents(c.pedigree, c.known, pairs, Window(1));
  ASSERT_TRUE(both.has_value());
  ASSERT_EQ(both->inbreeding.size(), n + 1);
  EXPECT_NEAR(both->additive[0], a[pairs[0].animal][pairs[0].other], 1e-12);
  EXPECT_NEAR(both->inbreeding[pairs[0].other], a[pairs[0].other][pairs[0].other] - 1.0, 1e-12);
  for (AnimalNumber i = 10 * 30 + 1; i <= n; ++i) ASSERT_EQ(both->inbreeding[i], 0.0) << i;
  for (const InbreedingMethod method : {InbreedingMethod::SparseColumns, InbreedingMethod::Pairs})
    EXPECT_FALSE(PairsByLiveParents(c.pedigree, c.known, pairs, {.method = method}).has_value());
}

}  // namespace
}  // namespace inbreed::batch::testing
