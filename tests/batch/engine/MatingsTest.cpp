// Matings and listed pairs against the dense tabular matrix on random pedigrees: every pair,
// each dam's best sires and each sire's sum, with the sires or the dams giving the columns,
// and the relationships of listed pairs; the same bits on any number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <tuple>

#include "batch/engine/Matings.h"
#include "batch/engine/PairRelationships.h"
#include "batch/engine/WorkerPool.h"
#include "support/DenseRelationship.h"
#include "support/TabularReference.h"

namespace inbreed::batch::testing {
namespace {

struct Case {
  SortedPedigree pedigree;
  std::vector<double> inbreeding;
  Dense a;
};

Case RandomCase(std::mt19937& random, std::uint32_t n) {
  const SmallPedigree small = RandomPedigree(random, n, true);
  Case c;
  c.pedigree.sire = small.sire;
  c.pedigree.dam = small.dam;
  std::vector<double> known(n + 1, 0.0);
  for (AnimalNumber i = 1; i <= n; ++i) known[i] = small.knownF[i];
  c.a = TabularDouble(c.pedigree, known);
  c.inbreeding.assign(n + 1, 0.0);
  for (AnimalNumber i = 1; i <= n; ++i) c.inbreeding[i] = c.a[i][i] - 1.0;
  return c;
}

// `count` distinct animals of 1..n in random order.
std::vector<AnimalNumber> Draw(std::mt19937& random, AnimalNumber n, std::size_t count) {
  std::vector<AnimalNumber> animals(n);
  std::iota(animals.begin(), animals.end(), AnimalNumber{1});
  std::shuffle(animals.begin(), animals.end(), random);
  animals.resize(count);
  return animals;
}

TEST(Matings, EveryPairEachDamsBestSiresAndEachSiresSumEqualTheDenseMatrix) {
  std::mt19937 random(2025);
  const AnimalNumber n = 1500;
  const Case c = RandomCase(random, n);
  // Sires giving the columns with more dams than one task takes; dams giving them; fewer
  // sires than asked for.
  for (const auto& [sireCount, damCount, best] :
       std::vector<std::tuple<std::size_t, std::size_t, std::size_t>>{{7, 1100, 3}, {300, 9, 2}, {5, 40, 9}}) {
    const std::vector<AnimalNumber> sires = Draw(random, n, sireCount), dams = Draw(random, n, damCount);
    std::vector<std::vector<std::pair<double, std::size_t>>> one;
    std::vector<double> oneSum;
    for (const unsigned threads : {1u, 3u}) {
      WorkerPool pool(threads);
      std::vector<double> sum(sires.size(), 0.0);
      const auto chosen = BestSires(c.pedigree, c.inbreeding, sires, dams, pool, best, sum);
      if (threads == 1) {
        one = chosen;
        oneSum = sum;
      } else {
        EXPECT_EQ(chosen, one) << sireCount << " sires";
        EXPECT_EQ(sum, oneSum) << sireCount << " sires";
      }
      std::size_t visits = 0;
      ForEachMating(c.pedigree, c.inbreeding, sires, dams, pool, [&](std::size_t s, std::size_t d, double a) {
        ++visits;
        ASSERT_NEAR(a, c.a[sires[s]][dams[d]], 1e-12);
      });
      EXPECT_EQ(visits, sires.size() * dams.size());
    }
    ASSERT_EQ(one.size(), dams.size());
    for (std::size_t d = 0; d < dams.size(); ++d) {
      std::vector<double> expected;
      for (const AnimalNumber sire : sires) expected.push_back(c.a[sire][dams[d]]);
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(one[d].size(), std::min(best, sires.size()));
      for (std::size_t k = 0; k < one[d].size(); ++k) {
        EXPECT_NEAR(one[d][k].first, expected[k], 1e-12) << "dam " << d << ", choice " << k;
        EXPECT_NEAR(one[d][k].first, c.a[sires[one[d][k].second]][dams[d]], 1e-12);
      }
    }
    for (std::size_t s = 0; s < sires.size(); ++s) {
      double expected = 0;
      for (const AnimalNumber dam : dams) expected += c.a[sires[s]][dam];
      EXPECT_NEAR(oneSum[s], expected, 1e-9) << "sire " << s;
    }
  }
}

TEST(PairRelationships, EqualTheDenseMatrixTheSameOnAnyNumberOfThreads) {
  std::mt19937 random(31);
  const AnimalNumber n = 900;
  const Case c = RandomCase(random, n);
  // Old with young, an animal with itself, pairs repeated and first animals shared.
  std::vector<AnimalPair> pairs{{1, n}, {n, 1}, {n, n}, {450, 450}, {450, 451}, {450, 451}};
  for (int k = 0; k < 400; ++k)
    pairs.push_back({static_cast<AnimalNumber>(1 + random() % n), static_cast<AnimalNumber>(1 + random() % n)});
  WorkerPool single(1), several(4);
  const std::vector<double> one = PairRelationships(c.pedigree, c.inbreeding, pairs, single);
  EXPECT_EQ(PairRelationships(c.pedigree, c.inbreeding, pairs, several), one);
  ASSERT_EQ(one.size(), pairs.size());
  for (std::size_t k = 0; k < pairs.size(); ++k)
    EXPECT_NEAR(one[k], c.a[pairs[k].animal][pairs[k].other], 1e-12) << pairs[k].animal << "," << pairs[k].other;
  // Fewer groups of first animals than threads: only some threads take part.
  const std::vector<AnimalPair> few{{n, 1}, {n, 2}, {n - 1, 3}, {n - 2, 4}, {n - 3, 5}, {n - 4, 6}};
  const std::vector<double> fewOnOne = PairRelationships(c.pedigree, c.inbreeding, few, single);
  EXPECT_EQ(PairRelationships(c.pedigree, c.inbreeding, few, several), fewOnOne);
  for (std::size_t k = 0; k < few.size(); ++k) EXPECT_NEAR(fewOnOne[k], c.a[few[k].animal][few[k].other], 1e-12);
}

}  // namespace
}  // namespace inbreed::batch::testing
