// Pairs are grouped by their first animal, up to four first animals a group: each group needs
// one pass of relationship columns, over the group's animals and their ancestors only (numbered
// afresh in their order, so the sums are those of a pass over the whole pedigree). The groups'
// passes run on every thread, each thread taking the next group of a window with its own column
// set, so that a thread the machine runs late holds up one group, not a share of the window;
// a group's values depend on nothing but the group, and every pair's value has its own entry,
// so the threads' timing changes nothing.
#include "batch/engine/PairRelationships.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>

#include "batch/engine/RankedSet.h"
#include "batch/engine/RelationshipColumns.h"
#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

namespace {

struct PairGroup {
  std::size_t start = 0, end = 0;  // in the pairs sorted by first animal
  AnimalNumber lanes[RelationshipColumns::Lanes] = {};
  int used = 0;
  AnimalNumber upTo = 0;
};

std::vector<PairGroup> GroupPairs(std::span<const AnimalPair> pairs, const std::vector<std::size_t>& byAnimal) {
  std::vector<PairGroup> groups;
  for (std::size_t start = 0; start < byAnimal.size();) {
    PairGroup& group = groups.emplace_back();
    group.start = group.end = start;
    while (group.end < byAnimal.size()) {
      const AnimalPair& pair = pairs[byAnimal[group.end]];
      if (group.used == 0 || group.lanes[group.used - 1] != pair.animal) {
        if (group.used == RelationshipColumns::Lanes) break;
        group.lanes[group.used++] = pair.animal;
      }
      group.upTo = std::max(group.upTo, pair.other);
      ++group.end;
    }
    start = group.end;
  }
  return groups;
}

// One thread's columns over the part of the pedigree that a group's animals span.
class GroupColumns {
 public:
  GroupColumns(const SortedPedigree& whole, const std::vector<double>& inbreeding)
      : whole_(whole), inbreeding_(inbreeding), members_(whole.Count() + 1), columns_(part_, value_) {}

  // The columns of the group's first animals, as far as its other animals.
  void Compute(const PairGroup& group, std::span<const AnimalPair> pairs, const std::vector<std::size_t>& byAnimal) {
    members_.Clear();
    for (int lane = 0; lane < group.used; ++lane) members_.Add(group.lanes[lane]);
    for (std::size_t k = group.start; k < group.end; ++k) members_.Add(pairs[byAnimal[k]].other);
    members_.VisitDescending([&](AnimalNumber animal) {
      if (whole_.sire[animal] != UnknownParent) members_.Add(whole_.sire[animal]);
      if (whole_.dam[animal] != UnknownParent) members_.Add(whole_.dam[animal]);
      return true;
    });
    members_.RankMembers();
    part_.sire.resize(1);
    part_.dam.resize(1);
    value_.resize(1);
    members_.VisitAscending([&](AnimalNumber animal) {
      part_.sire.push_back(PartNumber(whole_.sire[animal]));
      part_.dam.push_back(PartNumber(whole_.dam[animal]));
      value_.push_back(inbreeding_[animal]);
    });
    columns_.Fit();
    AnimalNumber lanes[RelationshipColumns::Lanes];
    for (int lane = 0; lane < group.used; ++lane) lanes[lane] = PartNumber(group.lanes[lane]);
    columns_.Compute(std::span<const AnimalNumber>(lanes, group.used), PartNumber(group.upTo));
  }

  double Relationship(int lane, AnimalNumber other) const { return columns_.Relationship(lane, PartNumber(other)); }

 private:
  AnimalNumber PartNumber(AnimalNumber animal) const {
    return animal == UnknownParent ? UnknownParent : members_.Rank(animal) + 1;
  }

  const SortedPedigree& whole_;
  const std::vector<double>& inbreeding_;
  RankedSet members_;  // the group's animals and their ancestors
  SortedPedigree part_;
  std::vector<double> value_{0.0};  // the members' inbreeding, by their numbers in the part
  RelationshipColumns columns_;     // over part_
};

}  // namespace

std::vector<double> PairRelationships(const SortedPedigree& pedigree, const std::vector<double>& inbreeding,
                                      std::span<const AnimalPair> pairs, WorkerPool& pool,
                                      const std::function<void(double)>& progress) {
  std::vector<std::size_t> byAnimal(pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) byAnimal[i] = i;
  std::sort(byAnimal.begin(), byAnimal.end(),
            [&](std::size_t a, std::size_t b) { return pairs[a].animal < pairs[b].animal; });
  const std::vector<PairGroup> groups = GroupPairs(pairs, byAnimal);
  const std::size_t sets = ColumnSets(0, pedigree.Count(), pool.Threads(), groups.size());
  std::vector<std::unique_ptr<GroupColumns>> passes;
  for (std::size_t set = 0; set < sets; ++set) passes.push_back(std::make_unique<GroupColumns>(pedigree, inbreeding));
  std::vector<double> additive(pairs.size());
  const std::size_t window = 16 * sets;
  for (std::size_t first = 0; first < groups.size(); first += window) {
    const std::size_t end = std::min(groups.size(), first + window);
    // The threads below `sets` take part, each with the column set of its number.
    pool.Run(
        first, end,
        [&](std::size_t g, unsigned thread) {
          assert(thread < sets);
          GroupColumns& columns = *passes[thread];
          const PairGroup& group = groups[g];
          columns.Compute(group, pairs, byAnimal);
          for (std::size_t k = group.start; k < group.end; ++k) {
            const AnimalPair& pair = pairs[byAnimal[k]];
            const int lane = static_cast<int>(std::find(group.lanes, group.lanes + group.used, pair.animal) - group.lanes);
            additive[byAnimal[k]] = columns.Relationship(lane, pair.other);
          }
        },
        static_cast<unsigned>(sets));
    if (progress) progress(static_cast<double>(end) / static_cast<double>(groups.size()));
  }
  return additive;
}

double CoefficientOfRelationship(double additive, double inbreedingA, double inbreedingB) {
  return additive / std::sqrt((1.0 + inbreedingA) * (1.0 + inbreedingB));
}

}  // namespace inbreed::batch
