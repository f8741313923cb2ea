// The inverse relationship matrix against the dense relationship matrix of the tabular method
// in double precision: A times A-inverse is the identity, the non-zero pattern is that of
// Henderson's rules, the log-determinant matches a Cholesky factor's, and the entries match
// those of the R package pedigreemm on a pedigree of 400 animals.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "support/DenseRelationship.h"
#include "support/ReferenceCsv.h"
#include "support/TabularReference.h"
#include "batch/engine/AInverse.h"
#include "batch/engine/Inbreeding.h"
#include "batch/engine/WorkerPool.h"

namespace inbreed::batch::testing {
namespace {

using LowerTriangle = std::map<std::pair<AnimalNumber, AnimalNumber>, double>;

// Every row of the engine's lower triangle, checked to be in increasing column order with
// the diagonal last, and to be the same bits when the inverse is built on several threads
// (each owning a range of parents).
LowerTriangle EngineLowerTriangle(const SortedPedigree& pedigree, const std::vector<double>& inbreeding) {
  static WorkerPool pool(3);
  const AInverse inverse(pedigree, inbreeding), shared(pedigree, inbreeding, &pool);
  EXPECT_EQ(shared.LowerTriangleEntries(&pool), inverse.LowerTriangleEntries());
  LowerTriangle lower;
  std::vector<MatrixEntry> row, sharedRow;
  for (AnimalNumber i = 1; i <= pedigree.Count(); ++i) {
    inverse.Row(i, row);
    shared.Row(i, sharedRow);
    EXPECT_EQ(sharedRow.size(), row.size()) << "row " << i;
    for (std::size_t k = 0; k < std::min(row.size(), sharedRow.size()); ++k)
      EXPECT_TRUE(sharedRow[k].column == row[k].column && std::bit_cast<std::uint64_t>(sharedRow[k].value) ==
                                                               std::bit_cast<std::uint64_t>(row[k].value))
          << "row " << i << " entry " << k;
    EXPECT_FALSE(row.empty());
    EXPECT_EQ(row.back().column, i);
    for (std::size_t k = 0; k + 1 < row.size(); ++k) EXPECT_LT(row[k].column, row[k + 1].column) << "row " << i;
    for (const MatrixEntry& entry : row) lower[{i, entry.column}] = entry.value;
  }
  EXPECT_EQ(inverse.LowerTriangleEntries(), lower.size());
  return lower;
}

// Henderson's pattern: each animal links itself and its known parents, all with all.
std::set<std::pair<AnimalNumber, AnimalNumber>> HendersonPattern(const SortedPedigree& p) {
  std::set<std::pair<AnimalNumber, AnimalNumber>> pattern;
  for (AnimalNumber i = 1; i <= p.Count(); ++i) {
    std::vector<AnimalNumber> linked = {i};
    for (AnimalNumber parent : {p.sire[i], p.dam[i]})
      if (parent != UnknownParent) linked.push_back(parent);
    for (AnimalNumber a : linked)
      for (AnimalNumber b : linked) pattern.insert({std::max(a, b), std::min(a, b)});
  }
  return pattern;
}

// The largest deviation of A-inverse times A from the identity, A-inverse taken sparse.
double DistanceFromIdentity(const LowerTriangle& lower, const Dense& a) {
  const std::size_t n = a.size() - 1;
  std::vector<std::vector<MatrixEntry>> rows(n + 1);
  for (const auto& [position, value] : lower) {
    rows[position.first].push_back({position.second, value});
    if (position.first != position.second) rows[position.second].push_back({position.first, value});
  }
  double worst = 0.0;
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 1; j <= n; ++j) {
      double sum = 0.0;
      for (const MatrixEntry& entry : rows[i]) sum += entry.value * a[entry.column][j];
      worst = std::max(worst, std::fabs(sum - (i == j ? 1.0 : 0.0)));
    }
  return worst;
}

struct Case {
  const char* name;
  std::vector<AnimalNumber> sire, dam;
  std::vector<double> known;  // F of animals with an unknown parent; empty: none
};

TEST(AInverse, InvertsTheRelationshipMatrixWithHendersonsPattern) {
  const std::vector<Case> cases = {
      {"founders only", {0, 0, 0, 0}, {0, 0, 0, 0}, {}},
      // A, B founders; C = A x B; D = C x ?; E = ? x D.
      {"one parent known", {0, 0, 0, 1, 3, 0}, {0, 0, 0, 2, 0, 4}, {}},
      // A, B founders; C, D full sibs; E = C x D; F = C x D again.
      {"full-sib mating", {0, 0, 0, 1, 1, 3, 3}, {0, 0, 0, 2, 2, 4, 4}, {}},
      // A, B founders; C = A x B; D = A x C; E = D x C.
      {"parent-offspring matings", {0, 0, 0, 1, 1, 4}, {0, 0, 0, 2, 3, 3}, {}},
      // A founder; B = A x A; C = B x B; D = C x A.
      {"selfing", {0, 0, 1, 2, 3}, {0, 0, 1, 2, 1}, {}},
      // A (F 0.5), B (F 0.2) founders; C = A x B; D = C x ? (F 0.1); E = D x A; F = ? x E (F 0.3).
      {"known base inbreeding", {0, 0, 0, 1, 3, 4, 0}, {0, 0, 0, 2, 0, 1, 5}, {0, 0.5, 0.2, 0, 0.1, 0, 0.3}},
      // A (F 0.9) selfed: B, a parent known and the rest given.
      {"selfing an inbred founder", {0, 0, 1, 2}, {0, 0, 1, 0}, {0, 0.9, 0, 0.05}},
  };
  for (const Case& c : cases) {
    SortedPedigree pedigree;
    pedigree.sire = c.sire;
    pedigree.dam = c.dam;
    const std::vector<double> known = c.known.empty() ? std::vector<double>(c.sire.size(), 0.0) : c.known;
    const std::vector<double> inbreeding = ComputeInbreeding(pedigree, known);
    const LowerTriangle lower = EngineLowerTriangle(pedigree, inbreeding);
    const Dense a = TabularDouble(pedigree, known);
    EXPECT_LT(DistanceFromIdentity(lower, a), 1e-9) << c.name;
    std::set<std::pair<AnimalNumber, AnimalNumber>> pattern;
    for (const auto& [position, value] : lower) pattern.insert(position);
    EXPECT_EQ(pattern, HendersonPattern(pedigree)) << c.name;
    EXPECT_NEAR(AInverse(pedigree, inbreeding).LogDeterminant(), DenseLogDeterminant(a), 1e-9) << c.name;
  }
}

TEST(AInverse, WorkedExampleEntries) {
  // A, B founders, C = A x B: the textbook 3 x 3 inverse.
  SortedPedigree pedigree;
  pedigree.sire = {0, 0, 0, 1};
  pedigree.dam = {0, 0, 0, 2};
  const LowerTriangle lower = EngineLowerTriangle(pedigree, {0, 0, 0, 0});
  const LowerTriangle expected = {{{1, 1}, 1.5}, {{2, 1}, 0.5}, {{2, 2}, 1.5},
                                  {{3, 1}, -1.0}, {{3, 2}, -1.0}, {{3, 3}, 2.0}};
  EXPECT_EQ(lower, expected);
}

TEST(AInverse, InvertsRandomPedigrees) {
  std::mt19937 random(1976);
  for (int trial = 0; trial < 300; ++trial) {
    const SmallPedigree small = RandomPedigree(random, 1 + random() % 200, trial % 3 == 0);
    SortedPedigree pedigree;
    pedigree.sire = small.sire;
    pedigree.dam = small.dam;
    std::vector<double> known(small.Count() + 1, 0.0);
    if (small.withKnown)
      for (AnimalNumber i = 1; i <= small.Count(); ++i) known[i] = small.knownF[i];
    const std::vector<double> inbreeding = ComputeInbreeding(pedigree, known);
    const LowerTriangle lower = EngineLowerTriangle(pedigree, inbreeding);
    const Dense a = TabularDouble(pedigree, known);
    ASSERT_LT(DistanceFromIdentity(lower, a), 1e-9) << "trial " << trial;
    ASSERT_EQ(lower.size(), HendersonPattern(pedigree).size()) << "trial " << trial;
    // The same inverse from the inbreeding of the animals it reads alone, the rest left 0.
    const std::vector<double> read =
        ComputeInbreedingOfAncestors(pedigree, known, InbreedingReadByAInverse(pedigree));
    ASSERT_LT(DistanceFromIdentity(EngineLowerTriangle(pedigree, read), a), 1e-9) << "trial " << trial;
  }
}

TEST(AInverse, MatchesPedigreemmOn400Animals) {
  const std::string folder = std::string(INBREED_SOURCE_DIR) + "/tests/batch/data/";
  const auto pedigreeLines = ReadCsv(folder + "ped-400.csv");
  ASSERT_EQ(pedigreeLines.size(), 401u);
  std::map<std::string, AnimalNumber> number = {{"0", UnknownParent}};
  SortedPedigree pedigree;
  for (std::size_t k = 1; k < pedigreeLines.size(); ++k) {
    const auto& fields = pedigreeLines[k];
    ASSERT_TRUE(number.count(fields[1]) && number.count(fields[2])) << "parents come first in the file";
    pedigree.sire.push_back(number[fields[1]]);
    pedigree.dam.push_back(number[fields[2]]);
    number[fields[0]] = static_cast<AnimalNumber>(k);
  }
  const auto inbreeding = ComputeInbreeding(pedigree, std::vector<double>(pedigree.Count() + 1, 0.0));
  const LowerTriangle lower = EngineLowerTriangle(pedigree, inbreeding);
  // The reference lists each off-diagonal entry twice, with equal values; taken once here.
  LowerTriangle reference;
  for (const auto& fields : ReadCsv(folder + "ped-400.Ainv.csv")) {
    const AnimalNumber row = number.at(fields[0]), column = number.at(fields[1]);
    const std::pair<AnimalNumber, AnimalNumber> position{std::max(row, column), std::min(row, column)};
    const double value = std::stod(fields[2]);
    const auto [stored, added] = reference.insert({position, value});
    if (!added) {
      EXPECT_EQ(stored->second, value) << fields[0] << "," << fields[1];
    }
  }
  ASSERT_EQ(reference.size(), lower.size());
  for (const auto& [position, expected] : reference) {
    const auto found = lower.find(position);
    ASSERT_NE(found, lower.end()) << position.first << "," << position.second;
    EXPECT_NEAR(found->second, expected, 1e-10 * std::max(1.0, std::fabs(expected)))
        << position.first << "," << position.second;
  }
}

}  // namespace
}  // namespace inbreed::batch::testing
