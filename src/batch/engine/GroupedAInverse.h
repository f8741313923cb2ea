// A-inverse augmented with unknown-parent groups (Quaas 1988; Westell, Quaas and Van Vleck
// 1988): an unknown parent may stand for a group, the population of unknown origin it came
// from. Every animal i adds (1 / D_i) v v' with v = e_i - e_p / 2 - e_q / 2 over its parents
// p and q, groups included; D_i, and the inbreeding behind it, treat a group as an unknown
// parent. The groups are unrelated and not inbred, so their own entries are only what the
// animals add. The animals' block is the A-inverse of the pedigree itself.
#pragma once

#include <cstdint>
#include <vector>

#include "batch/engine/AInverse.h"
#include "batch/engine/SortedPedigree.h"

namespace inbreed::batch {

using GroupNumber = std::uint32_t;
constexpr GroupNumber NoGroup = 0;

// The group of each animal's unknown sire and dam: groups 1..count, NoGroup for a parent that
// is known or stays unknown.
struct ParentGroups {
  GroupNumber count = 0;
  std::vector<GroupNumber> sire, dam;  // n + 1 entries
};

class GroupedAInverse {
 public:
  // `pedigree` (a group parent is an unknown parent there) must outlive this object;
  // `inbreeding` has n + 1 entries and is read here only. With `groupsFirst` the groups
  // take codes 1..g and the animals g + 1..g + n, else the animals 1..n and the groups after.
  // The animals' part is built on the threads of `pool` when one is given.
  GroupedAInverse(const SortedPedigree& pedigree, const std::vector<double>& inbreeding, const ParentGroups& groups,
                  bool groupsFirst, WorkerPool* pool = nullptr);

  const AInverse& Animals() const { return animals_; }
  std::uint32_t Size() const { return animalCount_ + groupCount_; }
  std::uint32_t AnimalCode(AnimalNumber animal) const { return groupsFirst_ ? groupCount_ + animal : animal; }
  std::uint32_t GroupCode(GroupNumber group) const { return groupsFirst_ ? group : animalCount_ + group; }
  // The group of a code (1..Size()), or NoGroup for an animal's code.
  GroupNumber GroupOf(std::uint32_t code) const {
    if (groupsFirst_) return code <= groupCount_ ? code : NoGroup;
    return code > animalCount_ ? code - animalCount_ : NoGroup;
  }
  AnimalNumber AnimalOf(std::uint32_t code) const { return groupsFirst_ ? code - groupCount_ : code; }

  // Row `code` (1..Size()) of the lower triangle over codes, columns in increasing order and
  // the diagonal last (a group that no animal names has a diagonal of 0).
  void Row(std::uint32_t code, std::vector<MatrixEntry>& entries) const;

  // The number of entries of the lower triangle, the diagonal included (the animals' rows
  // counted on the threads of `pool` when one is given).
  std::uint64_t LowerTriangleEntries(WorkerPool* pool = nullptr) const;

 private:
  struct Link {
    std::uint32_t other;  // a group (by animal) or an animal (by group)
    double value;
  };

  void AnimalRow(AnimalNumber animal, std::vector<MatrixEntry>& entries) const;
  void GroupRow(GroupNumber group, std::vector<MatrixEntry>& entries) const;

  AInverse animals_;
  std::uint32_t animalCount_, groupCount_;
  bool groupsFirst_;
  // The entries between animals and groups, summed: by animal (groups ascending) and by
  // group (animals ascending), each as offsets into one list.
  std::vector<std::uint64_t> firstOfAnimal_, firstOfGroup_;
  std::vector<Link> byAnimal_, byGroup_;
  // Entries between two groups, by the larger group (the smaller ascending), and each
  // group's diagonal.
  std::vector<std::vector<Link>> groupPairs_;
  std::vector<double> groupDiagonal_;
};

}  // namespace inbreed::batch
