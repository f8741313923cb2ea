// Relationships of one animal with a few others from only the ancestors that matter, the
// sparse counterpart of the column passes (in the spirit of Meuwissen and Luo, 1992, and of
// the restricted pedigree of Sargolzaei, Iwaisaki and Colleau, 2005). With w = D T' e_s,
// a(s, i) = w_i + (a(s, sire of i) + a(s, dam of i)) / 2 for every animal i, and w is non-zero
// only on s and its ancestors, so a(s, i) is zero for animals older than s's oldest ancestor.
// The backward step visits s's ancestors youngest first; the forward step visits the asked
// animals and their ancestors no older than that, oldest first.
#include "batch/engine/AnimalSort.h"
#include "batch/engine/RelationshipColumns.h"

namespace inbreed::batch {

namespace {
constexpr std::size_t MarksAhead = 16;
}

bool RelationshipColumns::Trace(AnimalNumber animal, std::span<const AnimalNumber> others, std::size_t budget) {
  // Two marks: one for the ancestors of `animal`, one for the animals the forward step needs.
  std::uint8_t ancestorMark = NextPass(), neededMark = NextPass();
  if (neededMark < ancestorMark) {  // the marks were cleared in between
    ancestorMark = neededMark;
    neededMark = NextPass();
  }
  std::uint8_t* mark = touched_.data();
  const AnimalNumber* sire = pedigree_.sire.data();
  const AnimalNumber* dam = pedigree_.dam.data();
  // Lane 0 carries T' e_s and then a(s, .); lane 1 holds w = D T' e_s.
  auto carried = [this](AnimalNumber a) -> double& { return column_[static_cast<std::size_t>(a) * Lanes]; };
  auto scaled = [this](AnimalNumber a) -> double& { return column_[static_cast<std::size_t>(a) * Lanes + 1]; };

  ancestors_.clear();
  ancestors_.push_back(animal);
  mark[animal] = ancestorMark;
  // The lists are walked in the order animals join them, so an animal's parents are fetched
  // when it joins, and its parents' marks a few steps before its turn.
  auto fetchParents = [&](AnimalNumber a) {
    __builtin_prefetch(&sire[a]);
    __builtin_prefetch(&dam[a]);
  };
  auto fetchParentMarks = [&](const std::vector<AnimalNumber>& list, std::size_t k) {
    if (k + MarksAhead >= list.size()) return;
    __builtin_prefetch(&mark[sire[list[k + MarksAhead]]]);
    __builtin_prefetch(&mark[dam[list[k + MarksAhead]]]);
  };
  for (std::size_t k = 0; k < ancestors_.size(); ++k) {
    fetchParentMarks(ancestors_, k);
    for (const AnimalNumber parent : {sire[ancestors_[k]], dam[ancestors_[k]]})
      if (parent != UnknownParent && mark[parent] != ancestorMark) {
        mark[parent] = ancestorMark;
        ancestors_.push_back(parent);
        fetchParents(parent);
      }
    if (ancestors_.size() > budget) return false;
  }
  // Youngest first, so an animal holds all it carries before handing half to each parent.
  SortAnimals(ancestors_, scratch_, animal);
  for (const AnimalNumber a : ancestors_) carried(a) = 0.0;
  carried(animal) = 1.0;
  for (auto it = ancestors_.rbegin(); it != ancestors_.rend(); ++it) {
    const AnimalNumber a = *it;
    const double share = 0.5 * carried(a);
    if (sire[a] != UnknownParent) carried(sire[a]) += share;
    if (dam[a] != UnknownParent) carried(dam[a]) += share;
    scaled(a) = carried(a) * MendelianVariance(a);
  }
  const AnimalNumber oldest = ancestors_.front();

  needed_.clear();
  AnimalNumber youngestNeeded = 0;
  auto need = [&](AnimalNumber a) {
    if (a < oldest || mark[a] == neededMark) return;  // also skips the unknown parent, 0
    if (mark[a] != ancestorMark) scaled(a) = 0.0;
    mark[a] = neededMark;
    needed_.push_back(a);
    fetchParents(a);
    youngestNeeded = std::max(youngestNeeded, a);
  };
  for (const AnimalNumber other : others) need(other);
  for (std::size_t k = 0; k < needed_.size(); ++k) {
    fetchParentMarks(needed_, k);
    need(sire[needed_[k]]);
    need(dam[needed_[k]]);
    if (ancestors_.size() + needed_.size() > budget) return false;
  }
  // Oldest first: every parent no older than `oldest` is among the needed and comes earlier.
  SortAnimals(needed_, scratch_, youngestNeeded);
  for (const AnimalNumber a : needed_) {
    const double fromSire = sire[a] >= oldest ? carried(sire[a]) : 0.0;
    const double fromDam = dam[a] >= oldest ? carried(dam[a]) : 0.0;
    carried(a) = scaled(a) + 0.5 * (fromSire + fromDam);
  }
  oldest_ = oldest;
  return true;
}

}  // namespace inbreed::batch
