// The inbreeding and relationship engine against worked examples and against the tabular
// matrix on random pedigrees of up to 60 animals, tracing against the column passes; sorting
// animal numbers; the ancestry order and its loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "support/TabularReference.h"
#include "batch/engine/AnimalSort.h"
#include "batch/engine/Inbreeding.h"
#include "batch/engine/RelationshipColumns.h"
#include "batch/engine/TopologicalOrder.h"

namespace inbreed::batch::testing {
namespace {

SortedPedigree ToEngine(const SmallPedigree& p) {
  SortedPedigree sorted;
  sorted.sire = p.sire;
  sorted.dam = p.dam;
  return sorted;
}

std::vector<double> Known(const SmallPedigree& p) {
  std::vector<double> known(p.Count() + 1, 0.0);
  if (p.withKnown)
    for (std::uint32_t i = 1; i <= p.Count(); ++i) known[i] = p.knownF[i];
  return known;
}

// Full matrix from the engine, four columns at a time.
std::vector<std::vector<double>> EngineMatrix(const SortedPedigree& pedigree, const std::vector<double>& inbreeding) {
  const AnimalNumber n = pedigree.Count();
  std::vector<std::vector<double>> a(n + 1, std::vector<double>(n + 1, 0.0));
  RelationshipColumns columns(pedigree, inbreeding);
  for (AnimalNumber first = 1; first <= n; first += RelationshipColumns::Lanes) {
    std::vector<AnimalNumber> lanes;
    for (AnimalNumber k = first; k <= n && lanes.size() < RelationshipColumns::Lanes; ++k) lanes.push_back(k);
    columns.Compute(lanes, n);
    for (std::size_t lane = 0; lane < lanes.size(); ++lane)
      for (AnimalNumber other = 1; other <= n; ++other)
        a[lanes[lane]][other] = columns.Relationship(static_cast<int>(lane), other);
  }
  return a;
}

struct WorkedExample {
  const char* name;
  std::vector<std::uint32_t> sire, dam;
  double expected;  // F of the last animal
};

TEST(BatchEngine, WorkedExamples) {
  const std::vector<WorkedExample> examples = {
      // A, B founders; C and D their offspring; E = C x D.
      {"offspring of full sibs", {0, 0, 0, 1, 1, 3}, {0, 0, 0, 2, 2, 4}, 0.25},
      // A, B, X founders; C = A x B, D = A x X; E = C x D.
      {"offspring of half sibs", {0, 0, 0, 0, 1, 1, 4}, {0, 0, 0, 0, 2, 3, 5}, 0.125},
      // A, B founders; C = A x B; D = A x C.
      {"sire on daughter", {0, 0, 0, 1, 1}, {0, 0, 0, 2, 3}, 0.25},
      // A founder; B = A x A (selfing).
      {"selfing", {0, 0, 1}, {0, 0, 1}, 0.5},
      // E (F = 0.25) selfed: F = (1 + 0.25) / 2.
      {"selfing an inbred animal", {0, 0, 0, 1, 1, 3, 5}, {0, 0, 0, 2, 2, 4, 5}, 0.625},
  };
  for (const WorkedExample& example : examples) {
    SortedPedigree pedigree;
    pedigree.sire = example.sire;
    pedigree.dam = example.dam;
    const auto inbreeding = ComputeInbreeding(pedigree, std::vector<double>(pedigree.Count() + 1, 0.0));
    EXPECT_DOUBLE_EQ(inbreeding.back(), example.expected) << example.name;
  }
}

TEST(BatchEngine, KnownInbreedingOfFounders) {
  // A (F 0.5) and B (F 0) founders, C = A x B: a(A,A) = 1.5, a(A,C) = 0.75, a(B,C) = 0.5, a(C,C) = 1.
  SortedPedigree pedigree;
  pedigree.sire = {0, 0, 0, 1};
  pedigree.dam = {0, 0, 0, 2};
  const auto inbreeding = ComputeInbreeding(pedigree, {0.0, 0.5, 0.0, 0.0});
  const auto a = EngineMatrix(pedigree, inbreeding);
  EXPECT_DOUBLE_EQ(a[1][1], 1.5);
  EXPECT_DOUBLE_EQ(a[1][3], 0.75);
  EXPECT_DOUBLE_EQ(a[2][3], 0.5);
  EXPECT_DOUBLE_EQ(a[3][3], 1.0);
}

// Inbreeding and the whole relationship matrix agree with the single-precision tabular
// matrix, with and without known inbreeding of animals that have an unknown parent.
TEST(BatchEngine, AgreesWithTabularMatrixOnRandomPedigrees) {
  std::mt19937 random(20240601);
  for (int trial = 0; trial < 300; ++trial) {
    const std::uint32_t n = 1 + random() % 60;
    const SmallPedigree small = RandomPedigree(random, n, trial % 3 == 0);
    const auto reference = TabularMatrix(small);
    const SortedPedigree pedigree = ToEngine(small);
    const auto inbreeding = ComputeInbreeding(pedigree, Known(small));
    const auto a = EngineMatrix(pedigree, inbreeding);
    for (std::uint32_t i = 1; i <= n; ++i) {
      ASSERT_NEAR(1.0 + inbreeding[i], reference[i][i], 1e-5) << "trial " << trial << " animal " << i;
      for (std::uint32_t j = 1; j <= n; ++j)
        ASSERT_NEAR(a[i][j], reference[i][j], 1e-5) << "trial " << trial << " a(" << i << "," << j << ")";
    }
  }
}

TEST(BatchEngine, ColumnsOfTheSameAnimalsGiveTheSameAnswerAgain) {
  // Columns are reused between calls; a second, partial call must not see the first's values.
  std::mt19937 random(7);
  const SmallPedigree small = RandomPedigree(random, 60, false);
  const SortedPedigree pedigree = ToEngine(small);
  const auto inbreeding = ComputeInbreeding(pedigree, Known(small));
  const auto reference = TabularMatrix(small);
  RelationshipColumns columns(pedigree, inbreeding);
  const AnimalNumber order[] = {60, 59, 3, 1, 30, 60};
  for (AnimalNumber animal : order) {
    const AnimalNumber one[] = {animal};
    columns.Compute(one, 60);
    for (AnimalNumber other = 1; other <= 60; ++other)
      ASSERT_NEAR(columns.Relationship(0, other), reference[animal][other], 1e-5) << animal << "," << other;
  }
}

// Tracing gives the column entries, whatever the calls before it left behind: given-up
// traces (too small a budget), column passes, and enough calls to wrap the pass marks.
TEST(BatchEngine, TracedRelationshipsMatchColumnsAndTabularMatrix) {
  std::mt19937 random(99);
  for (int trial = 0; trial < 40; ++trial) {
    const std::uint32_t n = 1 + random() % 60;
    const SmallPedigree small = RandomPedigree(random, n, trial % 2 == 0);
    const SortedPedigree pedigree = ToEngine(small);
    const auto inbreeding = ComputeInbreeding(pedigree, Known(small));
    const auto columnMatrix = EngineMatrix(pedigree, inbreeding);
    const auto reference = TabularMatrix(small);
    std::vector<AnimalNumber> everyone;
    for (AnimalNumber a = 1; a <= n; ++a) everyone.push_back(a);
    RelationshipColumns columns(pedigree, inbreeding);
    for (AnimalNumber animal = n; animal >= 1; --animal) {
      EXPECT_FALSE(columns.Trace(animal, everyone, 0));
      if (animal % 3 == 0) {
        const AnimalNumber one[] = {static_cast<AnimalNumber>(1 + random() % n)};
        columns.Compute(one, n);
      }
      // Asked about a few animals only, then about everyone.
      const std::vector<AnimalNumber> few = {everyone[random() % n], everyone[random() % n]};
      const std::vector<AnimalNumber>* asked[] = {&few, &everyone};
      for (const auto* others : asked) {
        ASSERT_TRUE(columns.Trace(animal, *others, 10 * n));
        for (const AnimalNumber other : *others) {
          ASSERT_NEAR(columns.Relationship(0, other), columnMatrix[animal][other], 1e-12)
              << "trial " << trial << " a(" << animal << "," << other << ")";
          ASSERT_NEAR(columns.Relationship(0, other), reference[animal][other], 1e-5);
        }
      }
    }
  }
}

// Offspring of heavily used sires (column passes) and of sires with one or a few offspring
// (traced), with selfing, matings of parents with their offspring, unknown parents and known
// inbreeding, against inbreeding derived animal by animal from one relationship column each.
TEST(BatchEngine, LightAndHeavySiresAgreeWithColumnByColumn) {
  std::mt19937 random(5);
  const AnimalNumber n = 4000;
  SortedPedigree pedigree;
  std::vector<double> known(1, 0.0);
  std::vector<AnimalNumber> heavy;
  for (AnimalNumber i = 1; i <= n; ++i) {
    AnimalNumber sire = 0, dam = 0;
    if (i > 50) {
      auto recent = [&] { return i - 1 - static_cast<AnimalNumber>(random() % std::min<AnimalNumber>(i - 1, 400)); };
      if (i % 1000 == 0) heavy.push_back(recent());
      const int kind = static_cast<int>(random() % 20);
      sire = kind < 12 && !heavy.empty() ? heavy[random() % heavy.size()] : recent();
      dam = recent();
      if (kind == 19) dam = sire;                                              // selfing
      if (kind == 18 && pedigree.sire[dam] != 0) sire = pedigree.sire[dam];  // sire on daughter
      if (random() % 20 == 0) (random() % 2 == 0 ? sire : dam) = 0;
    }
    pedigree.sire.push_back(sire);
    pedigree.dam.push_back(dam);
    known.push_back(sire == 0 || dam == 0 ? static_cast<double>(random() % 300) / 1000.0 : 0.0);
  }
  const auto inbreeding = ComputeInbreeding(pedigree, known);

  std::vector<double> expected = known;
  RelationshipColumns columns(pedigree, expected);
  for (AnimalNumber i = 1; i <= n; ++i) {
    if (!pedigree.BothParentsKnown(i)) continue;
    const AnimalNumber sire[] = {pedigree.sire[i]};
    columns.Compute(sire, std::max(pedigree.sire[i], pedigree.dam[i]));
    expected[i] = 0.5 * columns.Relationship(0, pedigree.dam[i]);
  }
  for (AnimalNumber i = 1; i <= n; ++i) ASSERT_NEAR(inbreeding[i], expected[i], 1e-12) << "animal " << i;
}

TEST(BatchEngine, AnimalSortOrdersShortAndLongListsOfSmallAndLargeNumbers) {
  std::mt19937 random(3);
  for (const std::size_t size : {0u, 1u, 127u, 128u, 4095u, 4096u, 20000u})
    for (const AnimalNumber largest : {AnimalNumber{1}, AnimalNumber{1000}, AnimalNumber{(1u << 24) + 5}, AnimalNumber{0xFFFFFFFFu}}) {
      std::vector<AnimalNumber> animals(size), scratch;
      for (AnimalNumber& a : animals) a = static_cast<AnimalNumber>(random() % (std::uint64_t{largest} + 1));
      std::vector<AnimalNumber> expected = animals;
      std::sort(expected.begin(), expected.end());
      SortAnimals(animals, scratch, largest);
      ASSERT_EQ(animals, expected) << size << " numbers up to " << largest;
    }
}

TEST(BatchEngine, OrderPutsParentsFirstAndKeepsSortedInput) {
  // 1's parents are 3 and 2; 2's sire is 4.
  const std::vector<std::uint32_t> sire = {0, 3, 4, 0, 0}, dam = {0, 2, 0, 0, 0};
  const AncestryOrder unsorted = OrderByAncestry(sire, dam, 10);
  EXPECT_TRUE(unsorted.loops.empty());
  EXPECT_EQ(unsorted.order, (std::vector<std::uint32_t>{3, 4, 2, 1}));
  const std::vector<std::uint32_t> sortedSire = {0, 0, 0, 1, 3}, sortedDam = {0, 0, 0, 2, 2};
  EXPECT_EQ(OrderByAncestry(sortedSire, sortedDam, 10).order, (std::vector<std::uint32_t>{1, 2, 3, 4}));
}

TEST(BatchEngine, LoopsAreFoundAndNamed) {
  // 1 <- 2 <- 3 <- 1 (sire links), and 4 its own dam; 5 is a descendant of the loop.
  const std::vector<std::uint32_t> sire = {0, 2, 3, 1, 0, 1}, dam = {0, 0, 0, 0, 4, 0};
  const AncestryOrder result = OrderByAncestry(sire, dam, 10);
  EXPECT_TRUE(result.order.empty());
  ASSERT_EQ(result.loops.size(), 2u);
  EXPECT_EQ(result.loops[0], (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(result.loops[1], (std::vector<std::uint32_t>{4}));
}

}  // namespace
}  // namespace inbreed::batch::testing
