// The tabular method: the worked examples, an animal that is its own parent, and random pedigrees
// checked against kinship computed recursively over ancestors in double precision.
#include <functional>
#include <map>
#include <random>

#include "inbreeding/ComputeRelationshipMatrix.h"
#include "support/InbreedingFixture.h"
#include "inbreeding/InbreedingStages.h"

namespace inbreed::testing {
namespace {

struct Parents {
  int sire, dam;
};

// An animal table from parent numbers, animal 1 first.
AnimalTable Numbered(const std::vector<Parents>& parents) {
  AnimalTable animals;
  animals.count = static_cast<float>(parents.size());
  for (std::size_t i = 0; i < parents.size(); ++i) {
    animals.sire[i + 1] = static_cast<float>(parents[i].sire);
    animals.dam[i + 1] = static_cast<float>(parents[i].dam);
  }
  return animals;
}

TEST(ComputeRelationshipMatrixTest, WorkedExamples) {
  RelationshipMatrix r;
  ComputeRelationshipMatrix(Numbered({{0, 0}, {0, 0}, {1, 2}, {1, 2}, {3, 4}}), r);
  EXPECT_EQ(r(1, 1), 1.0f);
  EXPECT_EQ(r(1, 2), 0.0f);
  EXPECT_EQ(r(1, 3), 0.5f);
  EXPECT_EQ(r(3, 2), 0.5f);
  EXPECT_EQ(r(3, 4), 0.5f);
  EXPECT_EQ(r(5, 5), 1.25f);  // offspring of full sibs: F = 0.25
  EXPECT_EQ(r(5, 3), 0.75f);
  EXPECT_EQ(r(3, 5), 0.75f);

  RelationshipMatrix halfSibs;  // sire 1 with dams 2 and 3; their offspring 4 and 5 mated
  ComputeRelationshipMatrix(Numbered({{0, 0}, {0, 0}, {0, 0}, {1, 2}, {1, 3}, {4, 5}}), halfSibs);
  EXPECT_EQ(halfSibs(4, 5), 0.25f);
  EXPECT_EQ(halfSibs(6, 6), 1.125f);

  RelationshipMatrix selfed;  // sire and dam the same non-inbred animal
  ComputeRelationshipMatrix(Numbered({{0, 0}, {1, 1}}), selfed);
  EXPECT_EQ(selfed(2, 2), 1.5f);
  EXPECT_EQ(selfed(1, 2), 1.0f);

  RelationshipMatrix one;
  ComputeRelationshipMatrix(Numbered({{0, 0}}), one);
  EXPECT_EQ(one(1, 1), 1.0f);
}

TEST(ComputeRelationshipMatrixTest, KnownInbreedingIsAskedInOrderForAnimalsWithAnUnknownParent) {
  RelationshipMatrix r;
  std::vector<int> asked;
  std::map<int, float> typed{{1, 0.5f}, {2, 0.0f}, {4, 0.25f}};
  ComputeRelationshipMatrix(Numbered({{0, 0}, {0, 0}, {1, 2}, {3, 0}}), r, [&](int animal) {
    asked.push_back(animal);
    // Asked after the columns of the animals before it: animal 1's value has reached animal 3.
    if (animal == 4) {
      EXPECT_EQ(r(3, 1), 0.75f);
    }
    return typed[animal];
  });
  EXPECT_EQ(asked, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(r(1, 1), 1.5f);
  EXPECT_EQ(r(2, 2), 1.0f);
  EXPECT_EQ(r(1, 3), 0.75f);
  EXPECT_EQ(r(2, 3), 0.5f);
  EXPECT_EQ(r(3, 3), 1.0f);
  EXPECT_EQ(r(4, 4), 1.25f);
}

TEST(ComputeRelationshipMatrixTest, AnAnimalThatIsItsOwnParentHasThatParentUnknownWhateverTheMatrixHeld) {
  // Animal 2 is its own sire (dam 1); animal 3 is its own sire and dam.
  AnimalTable animals = Numbered({{0, 0}, {2, 1}, {3, 3}});
  RelationshipMatrix fresh, stale;
  for (auto& row : stale.values) row.fill(9.0f);
  ComputeRelationshipMatrix(animals, fresh);
  ComputeRelationshipMatrix(animals, stale);
  for (int x = 0; x <= 3; ++x)
    for (int y = 0; y <= 3; ++y) EXPECT_EQ(fresh(x, y), stale(x, y)) << x << "," << y;
  EXPECT_EQ(fresh(2, 2), 1.0f);
  EXPECT_EQ(fresh(1, 2), 0.5f);
  EXPECT_EQ(fresh(3, 3), 1.0f);
  EXPECT_EQ(fresh(3, 1), 0.0f);
  // Known inbreeding is asked for them, as for any animal with an unknown parent.
  std::vector<int> asked;
  ComputeRelationshipMatrix(animals, fresh, [&](int animal) {
    asked.push_back(animal);
    return 0.0f;
  });
  EXPECT_EQ(asked, (std::vector<int>{1, 2, 3}));
}

// Kinship f(a, b) over ancestors, recursing on the younger animal; R(a, b) = 2 f(a, b).
class Kinship {
 public:
  explicit Kinship(std::vector<Parents> parents) : parents_(std::move(parents)) {}
  double Relationship(int a, int b) { return 2 * Of(a, b); }

 private:
  double Of(int a, int b) {
    if (a == 0 || b == 0) return 0;
    if (a < b) std::swap(a, b);
    auto key = std::make_pair(a, b);
    if (auto found = memo_.find(key); found != memo_.end()) return found->second;
    const Parents& p = parents_[a - 1];
    double value = a == b ? 0.5 * (1 + Of(p.sire, p.dam)) : 0.5 * (Of(p.sire, b) + Of(p.dam, b));
    return memo_[key] = value;
  }
  std::vector<Parents> parents_;
  std::map<std::pair<int, int>, double> memo_;
};

class RandomPedigreeTest : public InbreedingFixture {};

TEST_F(RandomPedigreeTest, TheTabularMatrixAgreesWithRecursiveKinship) {
  std::mt19937 random(20240601);
  const std::vector<std::string> pool = {"ROSE", "MAX", "BELLA", "rose", "DUKE", "LADY", "KING", "DAISY",
                                         "BEN", "MOLLY", "REX", "LUNA", "ZEUS", "NALA", "ODIN", "IVY"};
  for (int trial = 0; trial < 150; ++trial) {
    int count = std::uniform_int_distribution<int>(1, 60)(random);
    std::vector<Animal> records;
    std::vector<std::string> names;
    // Names repeat; parent fields name any pool animal (earlier, later, absent) or are blank.
    for (int i = 0; i < count; ++i) {
      std::string name = pool[random() % pool.size()] + std::to_string(random() % 4);
      auto parent = [&] {
        if (random() % 5 == 0) return std::string();
        if (!names.empty() && random() % 3 != 0) return names[random() % names.size()];
        return pool[random() % pool.size()] + std::to_string(random() % 4);
      };
      std::string sire = parent(), dam = parent();
      records.push_back({name, sire, dam});
      names.push_back(name);
    }
    // Resolved here independently: the last record up to the offspring's own that bears the name;
    // when that is the offspring's own record, the parent counts as unknown.
    std::vector<Parents> parents;
    for (int i = 0; i < count; ++i) {
      auto find = [&](const std::string& parent) {
        int found = 0;
        for (int j = 0; j <= i; ++j) {
          if (!parent.empty() && names[j] == parent) found = j + 1;
        }
        return found == i + 1 ? 0 : found;
      };
      parents.push_back({find(records[i].sire), find(records[i].dam)});
    }
    WriteFile("R.INB", HerdBytes(records));
    files.OpenRecordFile(PedigreeFile, "R.INB", PedigreeRecord::Length);
    ASSERT_TRUE(LoadPedigree(program, MapPedigreeFields(files, PedigreeFile)));
    ComputeRelationshipMatrix(program.state.animals, program.state.matrix);
    Kinship kinship(parents);
    for (int a = 1; a <= count; ++a)
      for (int b = 1; b <= count; ++b)
        ASSERT_NEAR(program.state.matrix(a, b), kinship.Relationship(a, b), 1e-5)
            << "trial " << trial << " animals " << a << "," << b;
  }
}

}  // namespace
}  // namespace inbreed::testing
