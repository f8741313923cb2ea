// The group entries in two passes over the animals: the first counts, for each animal, the
// entries it has with groups (its own group parents, and the groups its offspring have as
// their other parent), the second fills them in; each animal's few entries are then summed by
// group, and the list by group follows from the list by animal.
#include "batch/engine/GroupedAInverse.h"

#include <algorithm>
#include <cassert>
#include <map>

namespace inbreed::batch {

namespace {

// Sorts each range of `links` by `other` and sums equal ones, compacting the list and the
// offsets in place.
template <typename Link>
void SumEqualLinks(std::vector<std::uint64_t>& first, std::vector<Link>& links) {
  std::uint64_t kept = 0;
  for (std::size_t owner = 0; owner + 1 < first.size(); ++owner) {
    const std::uint64_t begin = first[owner], end = first[owner + 1];
    std::sort(links.begin() + static_cast<std::ptrdiff_t>(begin), links.begin() + static_cast<std::ptrdiff_t>(end),
              [](const Link& a, const Link& b) { return a.other < b.other; });
    first[owner] = kept;
    for (std::uint64_t k = begin; k < end; ++k) {
      if (kept > first[owner] && links[kept - 1].other == links[k].other)
        links[kept - 1].value += links[k].value;
      else
        links[kept++] = links[k];
    }
  }
  first.back() = kept;
  links.resize(kept);
}

}  // namespace

GroupedAInverse::GroupedAInverse(const SortedPedigree& pedigree, const std::vector<double>& inbreeding,
                                 const ParentGroups& groups, bool groupsFirst, WorkerPool* pool)
    : animals_(pedigree, inbreeding, pool),
      animalCount_(pedigree.Count()),
      groupCount_(groups.count),
      groupsFirst_(groupsFirst),
      groupPairs_(static_cast<std::size_t>(groups.count) + 1),
      groupDiagonal_(static_cast<std::size_t>(groups.count) + 1, 0.0) {
  const AnimalNumber count = pedigree.Count();
  assert(groups.sire.size() == static_cast<std::size_t>(count) + 1 && groups.dam.size() == groups.sire.size());
  auto groupOf = [&](const std::vector<GroupNumber>& parentGroup, AnimalNumber parent, AnimalNumber animal) {
    assert(parentGroup[animal] <= groups.count);
    return parent == UnknownParent ? parentGroup[animal] : NoGroup;
  };
  // Calls add(animal, group, value) for every entry between an animal and a group.
  auto visit = [&](auto&& add) {
    for (AnimalNumber animal = 1; animal <= count; ++animal) {
      const AnimalNumber sire = pedigree.sire[animal], dam = pedigree.dam[animal];
      const GroupNumber sireGroup = groupOf(groups.sire, sire, animal), damGroup = groupOf(groups.dam, dam, animal);
      if (sireGroup == NoGroup && damGroup == NoGroup) continue;
      const double weight = 1.0 / animals_.MendelianVariance(animal);
      if (sireGroup != NoGroup) add(animal, sireGroup, -weight / 2);
      if (damGroup != NoGroup) add(animal, damGroup, -weight / 2);
      if (sireGroup != NoGroup && dam != UnknownParent) add(dam, sireGroup, weight / 4);
      if (damGroup != NoGroup && sire != UnknownParent) add(sire, damGroup, weight / 4);
    }
  };
  firstOfAnimal_.assign(static_cast<std::size_t>(count) + 2, 0);
  visit([&](AnimalNumber animal, GroupNumber, double) { ++firstOfAnimal_[animal + 1]; });
  for (std::size_t k = 1; k < firstOfAnimal_.size(); ++k) firstOfAnimal_[k] += firstOfAnimal_[k - 1];
  byAnimal_.resize(firstOfAnimal_.back());
  std::vector<std::uint64_t> next(firstOfAnimal_.begin(), firstOfAnimal_.end() - 1);
  visit([&](AnimalNumber animal, GroupNumber group, double value) { byAnimal_[next[animal]++] = {group, value}; });
  next = {};
  SumEqualLinks(firstOfAnimal_, byAnimal_);

  firstOfGroup_.assign(static_cast<std::size_t>(groups.count) + 2, 0);
  for (const Link& link : byAnimal_) ++firstOfGroup_[link.other + 1];
  for (std::size_t k = 1; k < firstOfGroup_.size(); ++k) firstOfGroup_[k] += firstOfGroup_[k - 1];
  byGroup_.resize(byAnimal_.size());
  next.assign(firstOfGroup_.begin(), firstOfGroup_.end() - 1);
  for (AnimalNumber animal = 1; animal <= count; ++animal)
    for (std::uint64_t k = firstOfAnimal_[animal]; k < firstOfAnimal_[animal + 1]; ++k)
      byGroup_[next[byAnimal_[k].other]++] = {animal, byAnimal_[k].value};

  // The groups' own entries: (e_p + e_q)/2 squared, weighted, for each animal's group parents.
  std::map<std::pair<GroupNumber, GroupNumber>, double> pairs;
  for (AnimalNumber animal = 1; animal <= count; ++animal) {
    const GroupNumber sireGroup = groupOf(groups.sire, pedigree.sire[animal], animal);
    const GroupNumber damGroup = groupOf(groups.dam, pedigree.dam[animal], animal);
    if (sireGroup == NoGroup && damGroup == NoGroup) continue;
    const double weight = 1.0 / animals_.MendelianVariance(animal);
    groupDiagonal_[sireGroup] += weight / 4;
    groupDiagonal_[damGroup] += weight / 4;
    if (sireGroup == NoGroup || damGroup == NoGroup) continue;
    if (sireGroup == damGroup)
      groupDiagonal_[sireGroup] += weight / 2;
    else
      pairs[{std::max(sireGroup, damGroup), std::min(sireGroup, damGroup)}] += weight / 4;
  }
  groupDiagonal_[NoGroup] = 0.0;
  for (const auto& [pair, value] : pairs) groupPairs_[pair.first].push_back({pair.second, value});
}

void GroupedAInverse::AnimalRow(AnimalNumber animal, std::vector<MatrixEntry>& entries) const {
  animals_.Row(animal, entries);
  if (!groupsFirst_) return;  // the group entries lie in the groups' rows
  const std::uint64_t begin = firstOfAnimal_[animal], end = firstOfAnimal_[animal + 1];
  for (MatrixEntry& entry : entries) entry.column += groupCount_;
  entries.insert(entries.begin(), static_cast<std::size_t>(end - begin), MatrixEntry{});
  for (std::uint64_t k = begin; k < end; ++k) entries[k - begin] = {byAnimal_[k].other, byAnimal_[k].value};
}

void GroupedAInverse::GroupRow(GroupNumber group, std::vector<MatrixEntry>& entries) const {
  entries.clear();
  if (!groupsFirst_)
    for (std::uint64_t k = firstOfGroup_[group]; k < firstOfGroup_[group + 1]; ++k)
      entries.push_back({byGroup_[k].other, byGroup_[k].value});
  for (const Link& pair : groupPairs_[group]) entries.push_back({GroupCode(pair.other), pair.value});
  entries.push_back({GroupCode(group), groupDiagonal_[group]});
}

void GroupedAInverse::Row(std::uint32_t code, std::vector<MatrixEntry>& entries) const {
  assert(code >= 1 && code <= Size());
  if (const GroupNumber group = GroupOf(code); group != NoGroup)
    GroupRow(group, entries);
  else
    AnimalRow(AnimalOf(code), entries);
}

std::uint64_t GroupedAInverse::LowerTriangleEntries(WorkerPool* pool) const {
  std::uint64_t total = animals_.LowerTriangleEntries(pool) + byAnimal_.size() + groupCount_;
  for (const std::vector<Link>& pairs : groupPairs_) total += pairs.size();
  return total;
}

}  // namespace inbreed::batch
