// The inbreeding and relationship engine against worked examples, against the tabular matrix
// on random pedigrees of up to 60 animals and against column-by-column inbreeding, with each
// method forced in turn and on several threads; the ancestry order and its loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "support/Pools.h"
#include "support/TabularReference.h"
#include "batch/engine/AncestryOrder.h"
#include "batch/engine/Inbreeding.h"
#include "batch/engine/LiveRelationships.h"
#include "batch/engine/ParentPedigree.h"
#include "batch/engine/RelationshipColumns.h"
#include "batch/engine/SirePlan.h"
#include "batch/engine/WorkerPool.h"
#include "batch/engine/WorkingRoom.h"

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

// Every method, on one thread and on several.
struct EngineRun {
  const char* name;
  InbreedingSettings settings;
};
const std::vector<EngineRun> EngineRuns = {
    {"chosen, 1 thread", {.pool = inbreed::testing::PoolOf(1)}},
    {"chosen, 3 threads", {.pool = inbreed::testing::PoolOf(3)}},
    {"sparse columns, 1 thread", {.pool = inbreed::testing::PoolOf(1), .method = InbreedingMethod::SparseColumns}},
    {"sparse columns, 4 threads", {.pool = inbreed::testing::PoolOf(4), .method = InbreedingMethod::SparseColumns}},
    {"dense columns, 1 thread", {.pool = inbreed::testing::PoolOf(1), .method = InbreedingMethod::DenseColumns}},
    {"dense columns, 3 threads", {.pool = inbreed::testing::PoolOf(3), .method = InbreedingMethod::DenseColumns}},
    {"batches of 16 sires, 1 thread", {.pool = inbreed::testing::PoolOf(1), .siresPerBatch = 16}},
    {"sparse batches of 8 sires, 2 threads", {.pool = inbreed::testing::PoolOf(2), .method = InbreedingMethod::SparseColumns, .siresPerBatch = 8}},
    {"dense batches of 16 sires, 3 threads", {.pool = inbreed::testing::PoolOf(3), .method = InbreedingMethod::DenseColumns, .siresPerBatch = 16}},
    {"sparse columns with the walks' steps kept, 3 threads", {.pool = inbreed::testing::PoolOf(3), .method = InbreedingMethod::SparseColumns, .keepWalkSteps = true}},
    {"batches of 16 sires with the walks' steps kept, 1 thread", {.pool = inbreed::testing::PoolOf(1), .siresPerBatch = 16, .keepWalkSteps = true}},
    {"pairs", {.pool = inbreed::testing::PoolOf(1), .method = InbreedingMethod::Pairs}},
    {"window, 1 thread", {.pool = inbreed::testing::PoolOf(1), .method = InbreedingMethod::Window}},
    {"window, 3 threads", {.pool = inbreed::testing::PoolOf(3), .method = InbreedingMethod::Window}},
};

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
  for (const EngineRun& run : EngineRuns)
    for (const WorkedExample& example : examples) {
      SortedPedigree pedigree;
      pedigree.sire = example.sire;
      pedigree.dam = example.dam;
      const auto inbreeding = ComputeInbreeding(pedigree, std::vector<double>(pedigree.Count() + 1, 0.0), run.settings);
      EXPECT_DOUBLE_EQ(inbreeding.back(), example.expected) << example.name << ", " << run.name;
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
    for (const EngineRun& run : EngineRuns) {
      const auto inbreeding = ComputeInbreeding(pedigree, Known(small), run.settings);
      for (std::uint32_t i = 1; i <= n; ++i)
        ASSERT_NEAR(1.0 + inbreeding[i], reference[i][i], 1e-5) << "trial " << trial << " animal " << i << ", " << run.name;
    }
    const auto inbreeding = ComputeInbreeding(pedigree, Known(small));
    const auto a = EngineMatrix(pedigree, inbreeding);
    for (std::uint32_t i = 1; i <= n; ++i)
      for (std::uint32_t j = 1; j <= n; ++j)
        ASSERT_NEAR(a[i][j], reference[i][j], 1e-5) << "trial " << trial << " a(" << i << "," << j << ")";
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

// Column-by-column inbreeding: every animal's from one relationship column of its sire,
// computed with the inbreeding found so far (parents come first), by the dense passes.
std::vector<double> ColumnByColumn(const SortedPedigree& pedigree, const std::vector<double>& known) {
  std::vector<double> expected = known;
  RelationshipColumns columns(pedigree, expected);
  for (AnimalNumber i = 1; i <= pedigree.Count(); ++i) {
    if (!pedigree.BothParentsKnown(i)) continue;
    const AnimalNumber sire[] = {pedigree.sire[i]};
    columns.Compute(sire, std::max(pedigree.sire[i], pedigree.dam[i]));
    expected[i] = 0.5 * columns.Relationship(0, pedigree.dam[i]);
  }
  return expected;
}

// Heavily used sires and sires with one or a few offspring, with selfing, matings of parents
// with their offspring, unknown parents and known inbreeding.
TEST(BatchEngine, EveryMethodAgreesWithColumnByColumn) {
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
  const std::vector<double> expected = ColumnByColumn(pedigree, known);
  for (const EngineRun& run : EngineRuns) {
    const auto inbreeding = ComputeInbreeding(pedigree, known, run.settings);
    for (AnimalNumber i = 1; i <= n; ++i) ASSERT_NEAR(inbreeding[i], expected[i], 1e-12) << "animal " << i << ", " << run.name;
  }
  // Sparse and dense columns do the same sums in the same order, whatever the sires beside
  // them in a batch and whether the walks' steps are kept, so a batch may take either and
  // any number of sires.
  const auto sparse = ComputeInbreeding(pedigree, known, {.method = InbreedingMethod::SparseColumns, .siresPerBatch = 4});
  for (const InbreedingMethod method : {InbreedingMethod::SparseColumns, InbreedingMethod::DenseColumns})
    for (const std::size_t sires : {4, 8, 12, 16})
      for (const bool kept : {false, true}) {
        const auto other = ComputeInbreeding(pedigree, known, {.method = method, .siresPerBatch = sires, .keepWalkSteps = kept});
        EXPECT_EQ(std::memcmp(sparse.data(), other.data(), sparse.size() * sizeof(double)), 0)
            << sires << " sires, steps kept " << kept;
      }
}

// A line of animals, each by the one before out of the one before that: a round per animal,
// the shape where the pair recursion takes over.
TEST(BatchEngine, DeepInbredChainAgreesWithColumnByColumn) {
  SortedPedigree pedigree;
  const AnimalNumber n = 600;
  for (AnimalNumber i = 1; i <= n; ++i) {
    pedigree.sire.push_back(i > 2 ? i - 1 : 0);
    pedigree.dam.push_back(i > 2 ? i - 2 : 0);
  }
  const std::vector<double> known(n + 1, 0.0);
  const std::vector<double> expected = ColumnByColumn(pedigree, known);
  EXPECT_GT(expected[n], 0.9);
  for (const EngineRun& run : EngineRuns) {
    const auto inbreeding = ComputeInbreeding(pedigree, known, run.settings);
    for (AnimalNumber i = 1; i <= n; ++i) ASSERT_NEAR(inbreeding[i], expected[i], 1e-12) << "animal " << i << ", " << run.name;
  }
}

// Overlapping cohorts where most males of the last two cohorts are used a few times each:
// hundreds of sires to a round, so the threads share rounds of many batches.
SortedPedigree ManySires(std::uint32_t seed, AnimalNumber cohorts, AnimalNumber cohortSize) {
  std::mt19937 random(seed);
  SortedPedigree pedigree;
  for (AnimalNumber cohort = 0; cohort < cohorts; ++cohort) {
    const AnimalNumber born = pedigree.Count();
    for (AnimalNumber k = 0; k < cohortSize; ++k) {
      AnimalNumber sire = 0, dam = 0;
      if (cohort >= 2) {
        const AnimalNumber from = born - 2 * cohortSize + 1;  // the first of the cohort before last
        // Animals at even places of the last two cohorts are males, and every fifth is used.
        sire = from + 10 * static_cast<AnimalNumber>(random() % (cohortSize / 5));
        dam = from + 1 + 2 * static_cast<AnimalNumber>(random() % cohortSize);
        if (random() % 20 == 0) sire = 0;
      }
      pedigree.sire.push_back(sire);
      pedigree.dam.push_back(dam);
    }
  }
  return pedigree;
}

TEST(BatchEngine, ResultsAreTheSameBitForBitOnAnyNumberOfThreads) {
  const SortedPedigree pedigree = ManySires(11, 10, 1000);
  const std::vector<double> known(pedigree.Count() + 1, 0.0);
  const std::vector<double> one = ComputeInbreeding(pedigree, known, {.pool = inbreed::testing::PoolOf(1)});
  std::size_t inbred = 0;
  for (const double f : one) inbred += f > 0;
  EXPECT_GT(inbred, pedigree.Count() / 8);
  for (const unsigned threads : {2u, 7u}) {
    const std::vector<double> many = ComputeInbreeding(pedigree, known, {.pool = inbreed::testing::PoolOf(threads)});
    ASSERT_EQ(many.size(), one.size());
    EXPECT_EQ(std::memcmp(many.data(), one.data(), one.size() * sizeof(double)), 0) << threads << " threads";
  }
  // Batches of four sires, as many threads take them, and of sixteen, as one thread does.
  for (const std::size_t sires : {4, 16}) {
    const std::vector<double> batched = ComputeInbreeding(pedigree, known, {.pool = inbreed::testing::PoolOf(3), .siresPerBatch = sires});
    EXPECT_EQ(std::memcmp(batched.data(), one.data(), one.size() * sizeof(double)), 0) << sires << " sires";
  }
  // A working room too small for the batches: each waits for the others and runs alone, or
  // a few share it, with the same result; wide batches that find no share of it go four sires
  // at a time.
  for (const std::size_t roomBytes : {std::size_t{64}, std::size_t{200'000}})
    for (const std::size_t sires : {0, 16}) {
      const std::vector<double> cramped = ComputeInbreeding(pedigree, known, {.pool = inbreed::testing::PoolOf(7), .roomBytes = roomBytes, .siresPerBatch = sires});
      EXPECT_EQ(std::memcmp(cramped.data(), one.data(), one.size() * sizeof(double)), 0) << roomBytes << " bytes, " << sires << " sires";
    }
  // The same, the batches keeping their walks' steps (wide ones that find no room then walk
  // again four sires at a time).
  const std::vector<double> kept = ComputeInbreeding(
      pedigree, known, {.pool = inbreed::testing::PoolOf(7), .roomBytes = 200'000, .siresPerBatch = 16, .keepWalkSteps = true});
  EXPECT_EQ(std::memcmp(kept.data(), one.data(), one.size() * sizeof(double)), 0) << "steps kept";
  const std::vector<double> expected = ColumnByColumn(pedigree, known);
  for (AnimalNumber i = 1; i <= pedigree.Count(); ++i) ASSERT_NEAR(one[i], expected[i], 1e-12) << "animal " << i;
}

// Random mating in a deep pedigree: each animal's parents drawn among the `window` animals
// born just before it (odd places male), now and then one unknown; every animal a candidate.
SortedPedigree RandomMatingWindow(std::uint32_t seed, AnimalNumber n, AnimalNumber window) {
  std::mt19937 random(seed);
  SortedPedigree pedigree;
  for (AnimalNumber i = 1; i <= n; ++i) {
    AnimalNumber sire = 0, dam = 0;
    if (i > window) {
      do sire = i - window + static_cast<AnimalNumber>(random() % window); while (sire % 2 == 0);
      do dam = i - window + static_cast<AnimalNumber>(random() % window); while (dam % 2 == 1);
      if (random() % 20 == 0) (random() % 2 == 0 ? sire : dam) = 0;
    }
    pedigree.sire.push_back(sire);
    pedigree.dam.push_back(dam);
  }
  return pedigree;
}

// Dense passes over a deep pedigree take blocks larger than a thread's share of the ordinary
// room (a block of 32 bytes for each of some 6,000 parents against a seventh of 1 MB): they go
// to the large room, one for each thread, with the same values as on one thread. Where the
// large room's memory cannot be had (none at all, or less than it needs), the threads go on in
// the ordinary room, with the same values again.
TEST(BatchEngine, DenseBlocksBeyondAThreadsShareGiveTheSameBits) {
  const SortedPedigree pedigree = RandomMatingWindow(5, 8000, 800);
  const std::vector<double> known(pedigree.Count() + 1, 0.0);
  const std::vector<double> one =
      ComputeInbreeding(pedigree, known, {.pool = inbreed::testing::PoolOf(1), .method = InbreedingMethod::DenseColumns});
  for (const unsigned threads : {2u, 7u})
    for (const InbreedingMethod method : {InbreedingMethod::DenseColumns, InbreedingMethod::Chosen})
      for (const std::size_t limit : {SIZE_MAX, std::size_t{0}, std::size_t{1} << 20}) {
        const std::vector<double> many = ComputeInbreeding(
            pedigree, known, {.pool = inbreed::testing::PoolOf(threads), .method = method, .largeRoomLimit = limit});
        EXPECT_EQ(std::memcmp(many.data(), one.data(), one.size() * sizeof(double)), 0)
            << threads << " threads, large room limit " << limit;
      }
  // And on one thread, refused from the start.
  const std::vector<double> refused = ComputeInbreeding(
      pedigree, known, {.pool = inbreed::testing::PoolOf(1), .method = InbreedingMethod::DenseColumns, .largeRoomLimit = 0});
  EXPECT_EQ(std::memcmp(refused.data(), one.data(), one.size() * sizeof(double)), 0);
  const std::vector<double> expected = ColumnByColumn(pedigree, known);
  std::size_t inbred = 0;
  for (AnimalNumber i = 1; i <= pedigree.Count(); ++i) {
    ASSERT_NEAR(one[i], expected[i], 1e-12) << "animal " << i;
    inbred += one[i] > 0;
  }
  EXPECT_GT(inbred, pedigree.Count() / 4);
}

// Where a thread's share of the room holds less than a dense block, the dense passes run in a
// band as wide as a parent may lie behind its offspring (here some 600 parents of 6,000,
// passed round a ring many times): the same bits as the direct passes, on any number of
// threads, with batches of 16 sires, and with a room of about one block that each waits for.
TEST(BatchEngine, DensePassesInABandGiveTheSameBits) {
  const SortedPedigree pedigree = RandomMatingWindow(11, 8000, 800);
  const std::vector<double> known(pedigree.Count() + 1, 0.0);
  const std::vector<double> direct =
      ComputeInbreeding(pedigree, known, {.pool = inbreed::testing::PoolOf(1), .method = InbreedingMethod::DenseColumns});
  for (const unsigned threads : {1u, 2u, 7u})
    for (const std::size_t roomBytes : {std::size_t{150'000}, std::size_t{400'000}})
      for (const std::size_t sires : {0, 16}) {
        const std::vector<double> banded =
            ComputeInbreeding(pedigree, known,
                              {.pool = inbreed::testing::PoolOf(threads), .method = InbreedingMethod::DenseColumns,
                               .roomBytes = roomBytes, .siresPerBatch = sires});
        EXPECT_EQ(std::memcmp(banded.data(), direct.data(), direct.size() * sizeof(double)), 0)
            << threads << " threads, " << roomBytes << " bytes, " << sires << " sires";
      }
  const std::vector<double> chosen = ComputeInbreeding(
      pedigree, known, {.pool = inbreed::testing::PoolOf(7), .method = InbreedingMethod::Chosen, .roomBytes = 150'000});
  EXPECT_EQ(std::memcmp(chosen.data(), direct.data(), direct.size() * sizeof(double)), 0) << "chosen";
  const std::vector<double> expected = ColumnByColumn(pedigree, known);
  for (AnimalNumber i = 1; i <= pedigree.Count(); ++i) ASSERT_NEAR(direct[i], expected[i], 1e-12) << "animal " << i;
}

// A small population mating at random over many generations: `perGeneration` animals a
// generation, each by a male and out of a female of the last two (animals alternate male and
// female), the founders with given inbreeding; now and then a selfing, a sire on his own
// daughter or an unknown parent, whose animal then has given inbreeding too.
SortedPedigree ClosedPopulation(std::uint32_t seed, AnimalNumber perGeneration, AnimalNumber generations,
                                std::vector<double>& known) {
  std::mt19937 random(seed);
  SortedPedigree pedigree;
  known.assign(1, 0.0);
  for (AnimalNumber g = 0; g < generations; ++g)
    for (AnimalNumber k = 0; k < perGeneration; ++k) {
      AnimalNumber sire = 0, dam = 0;
      if (g >= 2) {
        const AnimalNumber from = (g - 2) * perGeneration + 1;  // the first of the generation before last
        sire = from + 2 * static_cast<AnimalNumber>(random() % perGeneration);
        dam = from + 1 + 2 * static_cast<AnimalNumber>(random() % perGeneration);
        const int kind = static_cast<int>(random() % 40);
        if (kind == 0) dam = sire;
        if (kind == 1 && pedigree.sire[dam] != 0) sire = pedigree.sire[dam];
        if (kind == 2) (random() % 2 == 0 ? sire : dam) = 0;
      }
      pedigree.sire.push_back(sire);
      pedigree.dam.push_back(dam);
      known.push_back(sire == 0 || dam == 0 ? static_cast<double>(random() % 200) / 1000.0 : 0.0);
    }
  return pedigree;
}

// The window does the pair recursion's sums in the same order: the same values bit for bit,
// with blocks of many parents (a generation's), a parent's parent in the block before, an
// offspring whose parents are in its own block, selfing and given inbreeding; and on any
// number of threads (200 animals a generation: blocks large enough to be shared out).
TEST(BatchEngine, WindowAgreesBitForBitWithThePairRecursion) {
  std::vector<double> known;
  const SortedPedigree pedigree = ClosedPopulation(17, 200, 20, known);
  const std::vector<double> pairs = ComputeInbreeding(pedigree, known, {.method = InbreedingMethod::Pairs});
  EXPECT_GT(pairs.back(), 0.0);
  for (const unsigned threads : {1u, 3u, 7u}) {
    const std::vector<double> window =
        ComputeInbreeding(pedigree, known, {.pool = inbreed::testing::PoolOf(threads), .method = InbreedingMethod::Window});
    ASSERT_EQ(window.size(), pairs.size());
    EXPECT_EQ(std::memcmp(window.data(), pairs.data(), pairs.size() * sizeof(double)), 0) << threads << " threads";
  }
}

// Cohorts of `perCohort` animals: four sires kept from each cohort and used for three, dams
// of the last four cohorts, as in a dairy herd.
SortedPedigree DairyHerd(std::uint32_t seed, AnimalNumber perCohort, AnimalNumber cohorts) {
  std::mt19937 random(seed);
  SortedPedigree pedigree;
  for (AnimalNumber c = 0; c < cohorts; ++c)
    for (AnimalNumber k = 0; k < perCohort; ++k) {
      AnimalNumber sire = 0, dam = 0;
      if (c >= 1) {
        const AnimalNumber sireCohort = c - 1 - static_cast<AnimalNumber>(random() % std::min<AnimalNumber>(c, 3));
        const AnimalNumber damCohort = c - 1 - static_cast<AnimalNumber>(random() % std::min<AnimalNumber>(c, 4));
        sire = sireCohort * perCohort + 1 + 2 * static_cast<AnimalNumber>(random() % 4);
        dam = damCohort * perCohort + 2 + 2 * static_cast<AnimalNumber>(random() % (perCohort / 2));
      }
      pedigree.sire.push_back(sire);
      pedigree.dam.push_back(dam);
    }
  return pedigree;
}

// The window is taken where few parents live at once in a deep pedigree (a small closed
// population, a chain), not where many dams live at once beside a few sires.
TEST(BatchEngine, TheWindowIsChosenForSmallPopulationsOverManyGenerations) {
  std::vector<double> known;
  EXPECT_TRUE(ChooseLiveParents(ClosedPopulation(3, 100, 60, known), InbreedingMethod::Chosen, *inbreed::testing::PoolOf(1)));
  SortedPedigree chain;
  for (AnimalNumber i = 1; i <= 1000; ++i) {
    chain.sire.push_back(i > 2 ? i - 1 : 0);
    chain.dam.push_back(i > 2 ? i - 2 : 0);
  }
  EXPECT_TRUE(ChooseLiveParents(chain, InbreedingMethod::Chosen, *inbreed::testing::PoolOf(1)));
  const SortedPedigree dairy = DairyHerd(3, 600, 12);
  EXPECT_FALSE(ChooseLiveParents(dairy, InbreedingMethod::Chosen, *inbreed::testing::PoolOf(1)));
  EXPECT_TRUE(ChooseLiveParents(dairy, InbreedingMethod::Window, *inbreed::testing::PoolOf(1)));  // when forced
  EXPECT_FALSE(ChooseLiveParents(chain, InbreedingMethod::Pairs, *inbreed::testing::PoolOf(1)));
}

template <typename Table>
bool SameBytes(const Table& a, const Table& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
}

// Pedigrees long enough that the passes before the rounds (the window's choice, the parents'
// numbers, the sires' plan) cut them into ranges on several threads: a few heavily used sires
// that every range meets, many sires with a few offspring each, and a small population whose
// parents' last offspring fall in other ranges than their first. The same numbers and plan,
// and the same bits, as one range.
TEST(BatchEngine, PassesCutIntoRangesGiveTheSameBitsAsOne) {
  std::vector<double> closedKnown;
  const SortedPedigree closed = ClosedPopulation(31, 200, 200, closedKnown);
  const std::vector<std::pair<SortedPedigree, std::vector<double>>> cases = {
      {DairyHerd(23, 6000, 12), std::vector<double>(72'001, 0.0)},
      {ManySires(29, 12, 6000), std::vector<double>(72'001, 0.0)},
      {closed, closedKnown}};
  for (const auto& [pedigree, known] : cases) {
    ASSERT_EQ(known.size(), pedigree.Count() + 1);
    const std::vector<double> one = ComputeInbreeding(pedigree, known, {.pool = inbreed::testing::PoolOf(1)});
    EXPECT_GT(*std::max_element(one.begin(), one.end()), 0.0);
    const ParentPedigree parents = NumberParents(pedigree, *inbreed::testing::PoolOf(1));
    const SirePlan plan = PlanSires(pedigree, parents, *inbreed::testing::PoolOf(1));
    EXPECT_GT(plan.Rounds(), 2u);
    for (const unsigned threads : {2u, 7u}) {
      const ParentPedigree numbered = NumberParents(pedigree, *inbreed::testing::PoolOf(threads));
      EXPECT_TRUE(SameBytes(numbered.numberOf, parents.numberOf) && SameBytes(numbered.animalOf, parents.animalOf) &&
                  SameBytes(numbered.parents, parents.parents))
          << threads << " threads";
      const SirePlan planned = PlanSires(pedigree, numbered, *inbreed::testing::PoolOf(threads));
      EXPECT_TRUE(SameBytes(planned.sire, plan.sire) && SameBytes(planned.offspringStart, plan.offspringStart) &&
                  SameBytes(planned.offspring, plan.offspring) && SameBytes(planned.batchStart, plan.batchStart) &&
                  SameBytes(planned.roundStart, plan.roundStart))
          << threads << " threads";
      const std::vector<double> many = ComputeInbreeding(pedigree, known, {.pool = inbreed::testing::PoolOf(threads)});
      ASSERT_EQ(many.size(), one.size());
      EXPECT_TRUE(SameBytes(many, one)) << pedigree.Count() << " animals, " << threads << " threads";
    }
  }
}

TEST(BatchEngine, InbreedingOfAncestorsOnlyCoversThemAndAgreesWithTheWhole) {
  const SortedPedigree pedigree = ManySires(3, 8, 300);
  const std::vector<double> known(pedigree.Count() + 1, 0.0);
  const std::vector<double> whole = ComputeInbreeding(pedigree, known);
  const AnimalNumber asked[] = {pedigree.Count(), pedigree.Count() - 7};
  const std::vector<double> part = ComputeInbreedingOfAncestors(pedigree, known, std::span<const AnimalNumber>(asked), {.pool = inbreed::testing::PoolOf(2)});
  std::vector<bool> ancestor(pedigree.Count() + 1, false);
  for (const AnimalNumber a : asked) ancestor[a] = true;
  for (AnimalNumber a = pedigree.Count(); a >= 1; --a)
    if (ancestor[a]) ancestor[pedigree.sire[a]] = ancestor[pedigree.dam[a]] = true;
  std::size_t inbredAncestors = 0;
  for (AnimalNumber a = 1; a <= pedigree.Count(); ++a) {
    ASSERT_EQ(part[a], ancestor[a] ? whole[a] : 0.0) << "animal " << a;
    inbredAncestors += ancestor[a] && whole[a] > 0;
  }
  EXPECT_GT(inbredAncestors, 0u);
}

// Lines of a comma-separated file after its header, split into fields.
std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string>& fields = rows.emplace_back();
    std::stringstream text(line);
    for (std::string field; std::getline(text, field, ',');) fields.push_back(field);
  }
  return rows;
}

// The values of ped-5000.F.csv were computed by the R package pedigreemm (0.3-5), as
// /work/shared/reference/README.md of the project's reference data says; the pedigree is
// ped-5000.csv (id,sire,dam, 0 unknown, parents first).
TEST(BatchEngine, AgreesWithPedigreemmOnAPedigreeOf5000Animals) {
  const std::string folder = std::string(INBREED_SOURCE_DIR) + "/tests/batch/data/";
  const auto lines = ReadCsv(folder + "ped-5000.csv");
  const auto values = ReadCsv(folder + "ped-5000.F.csv");
  ASSERT_EQ(lines.size(), 5000u);
  ASSERT_EQ(values.size(), lines.size());
  std::map<std::string, AnimalNumber> number{{"0", 0}};
  SortedPedigree pedigree;
  for (const auto& fields : lines) {
    ASSERT_EQ(fields.size(), 3u);
    number[fields[0]] = static_cast<AnimalNumber>(number.size());
    pedigree.sire.push_back(number.at(fields[1]));
    pedigree.dam.push_back(number.at(fields[2]));
  }
  for (const EngineRun& run : EngineRuns) {
    const auto inbreeding = ComputeInbreeding(pedigree, std::vector<double>(pedigree.Count() + 1, 0.0), run.settings);
    double highest = 0;
    for (const auto& fields : values) {
      const double expected = std::stod(fields[1]);
      highest = std::max(highest, expected);
      ASSERT_NEAR(inbreeding[number.at(fields[0])], expected, 1e-12) << fields[0] << ", " << run.name;
    }
    EXPECT_GT(highest, 0.1);
  }
}

// Blocks lie apart inside the room, each where its thread's last one was if that place is
// free, else in the lowest gap; a block that does not fit waits for one to be given back; one
// larger than the room waits for it to empty and then enlarges it.
TEST(BatchEngine, WorkingRoomKeepsBlocksApartAndWaitsForRoom) {
  WorkingRoom room(1000);
  EXPECT_EQ(room.Capacity(), 1024u);  // whole blocks of the alignment
  std::size_t homeA = 0, homeB = 0, homeC = 0;
  std::byte* a = room.Take(300, homeA);
  std::byte* b = room.Take(300, homeB);
  std::byte* c = room.Take(100, homeC);
  EXPECT_EQ(b - a, 320);
  EXPECT_EQ(c - a, 640);
  EXPECT_EQ(homeC, 640u);
  for (std::byte* block : {a, b, c}) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % WorkingRoom::Alignment, 0u);
  room.Give(c);
  room.Give(b);
  EXPECT_EQ(room.Take(100, homeC), c);  // its own place, though a lower gap is free
  EXPECT_EQ(room.Take(200, homeB), b);
  room.Give(c);
  std::size_t homeD = 1000;  // no room there
  EXPECT_EQ(room.Take(50, homeD), a + 544);  // the lowest gap that fits
  EXPECT_EQ(room.Waits(), 0u);

  std::byte* d = nullptr;
  std::thread waiting([&] { d = room.Take(600, homeC); });  // 416 bytes are free
  while (room.Waits() == 0) std::this_thread::yield();
  room.Give(a + 544);
  room.Give(b);
  waiting.join();
  EXPECT_EQ(d - a, 320);
  room.Give(a);

  std::thread larger([&] { a = room.Take(5000, homeA); });
  while (room.Waits() == 1) std::this_thread::yield();
  room.Give(d);
  larger.join();
  EXPECT_EQ(room.Capacity(), 5024u);
  room.Give(a);
}

// Memory that runs out in a job on any thread ends the round: every thread stops taking
// items, the calling thread gets the exception, and the pool serves the next round.
TEST(BatchEngine, AJobThatThrowsEndsTheRoundOnTheCallingThread) {
  WorkerPool pool(4);
  for (const std::size_t failing : {0u, 1u, 500u}) {
    std::atomic<std::size_t> done{0};
    bool otherThread = false;
    EXPECT_THROW(pool.Run(0, 1000,
                          [&](std::size_t item, unsigned thread) {
                            if (item == failing) {
                              otherThread = thread != 0;
                              throw std::bad_alloc();
                            }
                            std::this_thread::sleep_for(std::chrono::microseconds(20));
                            ++done;
                          }),
                 std::bad_alloc)
        << "item " << failing;
    EXPECT_LT(done.load(), 999u) << "item " << failing << (otherThread ? " on another thread" : "");
    std::atomic<std::size_t> sum{0};
    pool.Run(0, 100, [&](std::size_t item, unsigned) { sum += item; });
    EXPECT_EQ(sum.load(), 4950u);
  }
}

// Threads that wake late for a round may find it closed or the next one open: every item of
// every round is still done once, by a thread below the round's limit, while its round is on.
TEST(BatchEngine, ShortRoundsInQuickSuccessionDoEveryItemOnceInItsOwnRound) {
  WorkerPool pool(6);
  std::vector<std::atomic<unsigned>> done(64);
  std::atomic<unsigned> round{0}, strays{0}, overLimit{0};
  for (unsigned r = 1; r <= 5000; ++r) {
    const std::size_t items = 1 + r % 40;
    const unsigned most = 2 + r % 5;
    for (std::size_t k = 0; k < items; ++k) done[k] = 0;
    round = r;
    pool.Run(0, items,
             [&, r](std::size_t item, unsigned thread) {
               if (round.load() != r) ++strays;
               if (thread >= most) ++overLimit;
               ++done[item];
             },
             most);
    round = 0;  // a job of this round run from now on is a stray
    for (std::size_t k = 0; k < items; ++k) ASSERT_EQ(done[k].load(), 1u) << "round " << r << ", item " << k;
  }
  EXPECT_EQ(strays.load(), 0u);
  EXPECT_EQ(overLimit.load(), 0u);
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
