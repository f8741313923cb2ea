// The ancestry order searched on several threads against a plain recursive placing of each
// animal after its parents, on random pedigrees numbered at random as a shuffled file numbers
// them, wide and deep, and its refusal of pedigrees with loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>

#include "support/Pools.h"
#include "batch/engine/AncestryOrder.h"
#include "batch/engine/AncestryOrderOnThreads.h"

namespace inbreed::batch::testing {
namespace {

using inbreed::testing::PoolOf;

struct Parents {
  std::vector<std::uint32_t> sire{0}, dam{0};
};

// `n` animals whose parents are drawn among the `span` animals born just before (all earlier
// ones for 0), a fifth unknown, now and then one animal as sire and dam; then numbered at random.
Parents ShuffledPedigree(std::mt19937& random, std::uint32_t n, std::uint32_t span) {
  std::vector<std::uint32_t> sire(n + 1, 0), dam(n + 1, 0);
  for (std::uint32_t i = 2; i <= n; ++i) {
    const std::uint32_t back = span == 0 ? i - 1 : std::min(i - 1, span);
    auto parent = [&] { return random() % 5 == 0 ? 0 : i - 1 - static_cast<std::uint32_t>(random() % back); };
    sire[i] = parent();
    dam[i] = random() % 20 == 0 ? sire[i] : parent();
  }
  std::vector<std::uint32_t> number(n + 1);
  std::iota(number.begin(), number.end(), 0);
  std::shuffle(number.begin() + 1, number.end(), random);
  Parents p;
  p.sire.resize(n + 1);
  p.dam.resize(n + 1);
  for (std::uint32_t i = 1; i <= n; ++i) {
    p.sire[number[i]] = number[sire[i]];
    p.dam[number[i]] = number[dam[i]];
  }
  return p;
}

// From animal 1 on, each animal not yet placed is placed after its sire's side, then its dam's.
std::vector<std::uint32_t> PlacedInTurn(const Parents& p) {
  std::vector<bool> placed(p.sire.size(), false);
  placed[0] = true;
  std::vector<std::uint32_t> order;
  std::function<void(std::uint32_t)> place = [&](std::uint32_t a) {
    if (placed[a]) return;
    placed[a] = true;
    place(p.sire[a]);
    place(p.dam[a]);
    order.push_back(a);
  };
  for (std::uint32_t a = 1; a < p.sire.size(); ++a) place(a);
  return order;
}

TEST(AncestryOrderOnThreads, IsThePlainOrderOnRandomShuffledPedigrees) {
  struct Shape {
    const char* name;
    std::uint32_t animals, span;
  };
  const Shape shapes[] = {{"wide", 3000, 0}, {"cohorts", 3000, 300}, {"deep", 2000, 8}, {"chain", 1500, 1}};
  std::mt19937 random(25);
  for (const Shape& shape : shapes)
    for (int trial = 0; trial < 3; ++trial) {
      const Parents p = ShuffledPedigree(random, shape.animals, shape.span);
      const std::vector<std::uint32_t> expected = PlacedInTurn(p);
      std::vector<std::uint32_t> position(p.sire.size(), 0);
      for (std::size_t i = 0; i < expected.size(); ++i) position[expected[i]] = static_cast<std::uint32_t>(i + 1);
      for (std::uint32_t a = 1; a < p.sire.size(); ++a)
        ASSERT_TRUE(position[p.sire[a]] < position[a] && position[p.dam[a]] < position[a]) << shape.name;
      EXPECT_EQ(OrderByAncestry(p.sire, p.dam, 1).order, expected) << shape.name;
      for (const unsigned threads : {2u, 7u})
        for (const AncestryTasks tasks : {AncestryTasks{8, 4}, AncestryTasks{100, 32}}) {
          const auto order = OrderByAncestryOnThreads(p.sire, p.dam, *PoolOf(threads), tasks);
          ASSERT_TRUE(order.has_value()) << shape.name;
          EXPECT_EQ(*order, expected) << shape.name << " trial " << trial << ", " << threads << " threads, "
                                      << tasks.animals << " animals a task";
        }
    }
}

TEST(AncestryOrderOnThreads, LeavesLoopsAndOneThreadToTheSearch) {
  std::mt19937 random(7);
  const Parents sound = ShuffledPedigree(random, 2000, 50);
  // A loop through many generations (an animal made the sire of its sire's sire's ... sire),
  // and an animal that is its own dam.
  Parents longLoop = sound;
  std::uint32_t animal = 1, ancestor = 1;
  for (std::uint32_t a = 1; a < sound.sire.size(); ++a) {
    std::uint32_t up = a, steps = 0;
    while (sound.sire[up] != 0) up = sound.sire[up], ++steps;
    if (steps >= 5) {
      animal = a;
      ancestor = up;
      break;
    }
  }
  ASSERT_NE(animal, ancestor);
  longLoop.sire[ancestor] = animal;
  Parents ownDam = sound;
  ownDam.dam[1234] = 1234;
  for (const Parents* looped : {&longLoop, &ownDam}) {
    ASSERT_FALSE(OrderByAncestry(looped->sire, looped->dam, 1).loops.empty());
    for (const unsigned threads : {2u, 7u})
      EXPECT_FALSE(OrderByAncestryOnThreads(looped->sire, looped->dam, *PoolOf(threads), {8, 4}).has_value());
  }
  EXPECT_FALSE(OrderByAncestryOnThreads(sound.sire, sound.dam, *PoolOf(1), {8, 4}).has_value());
  EXPECT_TRUE(OrderByAncestryOnThreads(sound.sire, sound.dam, *PoolOf(2), {8, 4}).has_value());
}

}  // namespace
}  // namespace inbreed::batch::testing
