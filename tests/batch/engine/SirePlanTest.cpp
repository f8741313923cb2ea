// The order of an inbreeding calculation's work, checked from the pedigree alone: every sire's
// round comes after the rounds that compute the inbreeding of his ancestors; and on several
// threads a batch starts only once every batch that computes the inbreeding of his ancestors
// has finished, with the Mendelian variance of each ancestor taken from inbreeding already final.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "support/Pools.h"
#include "support/TabularReference.h"
#include "batch/engine/AncestryReadiness.h"
#include "batch/engine/ReadyTasks.h"
#include "batch/engine/SirePlan.h"

namespace inbreed::batch::testing {
namespace {

TEST(SirePlan, AncestorsAreSettledBeforeEachSiresRound) {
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
    std::vector<int> sireRound(count + 1, -1), computedIn(count + 1, -1);
    for (std::size_t round = 0; round < plan.Rounds(); ++round)
      for (std::size_t k = plan.batchStart[plan.roundStart[round]]; k < plan.batchStart[plan.roundStart[round + 1]]; ++k) {
        ASSERT_EQ(sireRound[plan.sire[k]], -1) << "a sire planned twice";
        sireRound[plan.sire[k]] = static_cast<int>(round);
        for (const Offspring& child : plan.OffspringOf(k))
          if (child.asParent != 0) computedIn[child.asParent] = static_cast<int>(round);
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
        open.push_back(parents.parents[a].sire);
        open.push_back(parents.parents[a].dam);
      }
    }
  }
}

// The sire and his ancestors, by a search of the test's own.
std::vector<AnimalNumber> SireAndAncestors(const ParentPedigree& parents, AnimalNumber sire) {
  std::vector<AnimalNumber> open{sire}, found;
  std::vector<bool> seen(parents.Count() + 1, false);
  while (!open.empty()) {
    const AnimalNumber a = open.back();
    open.pop_back();
    if (a == UnknownParent || seen[a]) continue;
    seen[a] = true;
    found.push_back(a);
    open.push_back(parents.parents[a].sire);
    open.push_back(parents.parents[a].dam);
  }
  return found;
}

// Batches of four sires on 7 threads, each batch taking a random while so that batches of
// the next rounds are taken while some of a round still run: when one starts, every batch
// that computes the inbreeding of an ancestor of its sires has finished (recorded by the test
// as batches end) and that inbreeding reads as its final value, and the variance of each of
// those ancestors is there, equal to one taken from the final inbreeding. A batch's
// "inbreeding" here is a number of the test's own.
TEST(SirePlan, BatchesStartOnlyOnceTheInbreedingTheyReadIsFinal) {
  std::mt19937 random(17);
  WorkerPool& pool = *inbreed::testing::PoolOf(7);
  for (int trial = 0; trial < 6; ++trial) {
    const SmallPedigree small = RandomPedigree(random, 300 + 200 * static_cast<std::uint32_t>(trial), false);
    SortedPedigree pedigree;
    pedigree.sire = small.sire;
    pedigree.dam = small.dam;
    const ParentPedigree parents = NumberParents(pedigree, pool);
    const SirePlan plan = PlanSires(pedigree, parents, pool);
    const AnimalNumber count = parents.Count();
    std::vector<double> inbreeding(count + 1, 0.0), variance(count + 1, -1.0), finalF(count + 1, 0.0);
    for (AnimalNumber p = 1; p <= count; ++p) finalF[p] = 0.001 * static_cast<double>(p % 97);
    for (AnimalNumber p = 1; p <= count; ++p)
      if (!parents.BothParentsKnown(p)) inbreeding[p] = finalF[p];
    // The batch that computes each parent's inbreeding, and which batches have finished.
    const std::size_t batches = plan.batchStart.size() - 1;
    std::vector<std::size_t> computedBy(count + 1, batches);
    for (std::size_t b = 0; b < batches; ++b)
      for (std::size_t k = plan.batchStart[b]; k < plan.batchStart[b + 1]; ++k)
        for (const Offspring& child : plan.OffspringOf(k))
          if (child.asParent != 0) computedBy[child.asParent] = b;
    const std::unique_ptr<std::atomic<bool>[]> finished(new std::atomic<bool>[batches]);
    for (std::size_t b = 0; b < batches; ++b) finished[b] = false;
    std::atomic<std::size_t> ran{0}, early{0}, wrongVariance{0};
    std::vector<std::vector<AnimalNumber>> open(pool.Threads());
    AncestryReadiness readiness(parents, inbreeding, variance);
    const ReadyTaskJobs jobs{
        .ready =
            [&](std::size_t b, unsigned thread) {
              for (std::size_t k = plan.batchStart[b]; k < plan.batchStart[b + 1]; ++k)
                if (!readiness.AncestorsFinal(plan.sire[k], open[thread])) return false;
              return true;
            },
        .run =
            [&](std::size_t b, unsigned) {
              for (std::size_t k = plan.batchStart[b]; k < plan.batchStart[b + 1]; ++k)
                for (const AnimalNumber a : SireAndAncestors(parents, plan.sire[k])) {
                  if (a != plan.sire[k] && ((computedBy[a] < batches && !finished[computedBy[a]]) || inbreeding[a] != finalF[a]))
                    ++early;
                  const ParentPair pair = parents.parents[a];
                  if (variance[a] != MendelianVariance(a, pair.sire, pair.dam, finalF)) ++wrongVariance;
                }
              std::this_thread::sleep_for(std::chrono::microseconds(b * 7919 % 300));
              for (std::size_t k = plan.batchStart[b]; k < plan.batchStart[b + 1]; ++k)
                for (const Offspring& child : plan.OffspringOf(k))
                  if (child.asParent != 0) inbreeding[child.asParent] = finalF[child.asParent];
              // The batch has finished; then, as the calculation does, its offspring are marked.
              finished[b] = true;
              for (std::size_t k = plan.batchStart[b]; k < plan.batchStart[b + 1]; ++k)
                for (const Offspring& child : plan.OffspringOf(k))
                  if (child.asParent != 0) readiness.Final(child.asParent);
              ++ran;
            }};
    RunReadyTasks(pool, batches, 4 * pool.Threads(), jobs);
    EXPECT_EQ(ran.load(), batches) << "trial " << trial;
    EXPECT_EQ(early.load(), 0u) << "trial " << trial;
    EXPECT_EQ(wrongVariance.load(), 0u) << "trial " << trial;
    EXPECT_GT(plan.Rounds(), 3u);
  }
}

}  // namespace
}  // namespace inbreed::batch::testing
