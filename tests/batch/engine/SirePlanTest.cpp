// The order of an inbreeding calculation's work, checked from the pedigree alone: every sire's
// round comes after the rounds that compute the inbreeding of his ancestors, and the Mendelian
// variance of each of his ancestors is taken before his round, from inbreeding already final.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/Pools.h"
#include "support/TabularReference.h"
#include "batch/engine/SirePlan.h"

namespace inbreed::batch::testing {
namespace {

TEST(SirePlan, AncestorsAndTheirVariancesAreSettledBeforeEachSiresRound) {
  std::mt19937 random(5);
  for (int trial = 0; trial < 30; ++trial) {
    const SmallPedigree small = RandomPedigree(random, 20 + 20 * static_cast<std::uint32_t>(trial % 4), false);
    SortedPedigree pedigree;
    pedigree.sire = small.sire;
    pedigree.dam = small.dam;
    WorkerPool& pool = *inbreed::testing::PoolOf(1 + trial % 3);
    const ParentPedigree parents = NumberParents(pedigree, pool);
    const SirePlan plan = PlanSires(pedigree, parents, pool);
    const AnimalNumber count = parents.Count();

    // The round of each sire, and the round in which each parent's inbreeding is computed
    // (-1: given, for a parent with an unknown parent).
    std::vector<int> sireRound(count + 1, -1), computedIn(count + 1, -1), varianceBefore(count + 1, -1);
    for (std::size_t round = 0; round < plan.Rounds(); ++round)
      for (std::size_t k = plan.batchStart[plan.roundStart[round]]; k < plan.batchStart[plan.roundStart[round + 1]]; ++k) {
        ASSERT_EQ(sireRound[plan.sire[k]], -1) << "a sire planned twice";
        sireRound[plan.sire[k]] = static_cast<int>(round);
        for (const Offspring& child : plan.OffspringOf(k))
          if (child.asParent != 0) computedIn[child.asParent] = static_cast<int>(round);
      }
    for (std::size_t round = 0; round < plan.Rounds(); ++round)
      for (const AnimalNumber p : plan.VarianceReadyBefore(round)) {
        ASSERT_EQ(varianceBefore[p], -1) << "a variance taken twice";
        varianceBefore[p] = static_cast<int>(round);
        // Both parents' inbreeding is final before the round.
        for (const AnimalNumber parent : {parents.parents[p].sire, parents.parents[p].dam})
          if (parent != UnknownParent) {
            EXPECT_LT(computedIn[parent], static_cast<int>(round)) << "trial " << trial;
          }
      }

    for (AnimalNumber sire = 1; sire <= count; ++sire) {
      if (sireRound[sire] < 0) continue;
      // The sire and all his ancestors, by a search of their own.
      std::vector<AnimalNumber> open{sire};
      std::vector<bool> seen(count + 1, false);
      while (!open.empty()) {
        const AnimalNumber a = open.back();
        open.pop_back();
        if (a == UnknownParent || seen[a]) continue;
        seen[a] = true;
        if (a != sire) {
          EXPECT_LT(computedIn[a], sireRound[sire]) << "trial " << trial << ", sire " << sire;
        }
        ASSERT_GE(varianceBefore[a], 0) << "trial " << trial << ", ancestor " << a << " without a variance";
        EXPECT_LE(varianceBefore[a], sireRound[sire]) << "trial " << trial << ", ancestor " << a;
        open.push_back(parents.parents[a].sire);
        open.push_back(parents.parents[a].dam);
      }
    }
  }
}

}  // namespace
}  // namespace inbreed::batch::testing
