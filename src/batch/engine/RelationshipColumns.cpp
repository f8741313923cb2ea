// A e_k as T (D (T' e_k)): one pass from the youngest animal back to the oldest spreads each
// animal's genes onto its ancestors (T'), scaled by each ancestor's Mendelian variance (D),
// and one pass forward hands them down to every descendant (T). Four columns share the passes.
#include "batch/engine/RelationshipColumns.h"

#include <algorithm>
#include <cstring>

namespace inbreed::batch {

namespace {
// Four doubles handled as one value, so the passes work on all lanes at once.
typedef double LaneValues __attribute__((vector_size(32)));
static_assert(sizeof(LaneValues) == RelationshipColumns::Lanes * sizeof(double));
}  // namespace

RelationshipColumns::RelationshipColumns(const SortedPedigree& pedigree, const std::vector<double>& inbreeding)
    : pedigree_(pedigree),
      inbreeding_(inbreeding),
      column_((static_cast<std::size_t>(pedigree.Count()) + 1) * Lanes, 0.0) {}

double RelationshipColumns::MendelianVariance(AnimalNumber animal) const {
  const AnimalNumber sire = pedigree_.sire[animal], dam = pedigree_.dam[animal];
  if (sire != UnknownParent && dam != UnknownParent)
    return 0.5 - 0.25 * (inbreeding_[sire] + inbreeding_[dam]);
  // With a parent unknown the animal's own inbreeding is given, not derived, and the
  // variance is what the known parent does not account for of 1 + F.
  double variance = 1.0 + inbreeding_[animal];
  if (sire != UnknownParent) variance -= 0.25 * (1.0 + inbreeding_[sire]);
  if (dam != UnknownParent) variance -= 0.25 * (1.0 + inbreeding_[dam]);
  return variance;
}

void RelationshipColumns::Compute(std::span<const AnimalNumber> animals, AnimalNumber upTo) {
  if (writtenTo_ >= writtenFrom_)
    std::memset(&column_[static_cast<std::size_t>(writtenFrom_) * Lanes], 0,
                (static_cast<std::size_t>(writtenTo_ - writtenFrom_) + 1) * Lanes * sizeof(double));
  auto* values = reinterpret_cast<LaneValues*>(column_.data());
  const AnimalNumber* sire = pedigree_.sire.data();
  const AnimalNumber* dam = pedigree_.dam.data();

  AnimalNumber youngest = 0;
  for (std::size_t lane = 0; lane < animals.size(); ++lane) {
    values[animals[lane]][lane] = 1.0;
    youngest = std::max(youngest, animals[lane]);
  }

  // T' e: every animal passes half of what it carries to each parent; then D scales it.
  AnimalNumber oldest = youngest + 1;
  const LaneValues half = {0.5, 0.5, 0.5, 0.5};
  for (AnimalNumber j = youngest; j >= 1; --j) {
    const LaneValues carried = values[j];
    if (carried[0] == 0.0 && carried[1] == 0.0 && carried[2] == 0.0 && carried[3] == 0.0) continue;
    const LaneValues passed = carried * half;
    values[sire[j]] += passed;
    values[dam[j]] += passed;
    values[j] = carried * MendelianVariance(j);
    oldest = j;
  }
  values[0] = LaneValues{0.0, 0.0, 0.0, 0.0};  // the unknown parent collects nothing

  // T v: every animal gets its own share plus half of each parent's.
  for (AnimalNumber i = oldest; i <= upTo; ++i) values[i] += (values[sire[i]] + values[dam[i]]) * half;

  writtenFrom_ = std::min(oldest, youngest);
  writtenTo_ = std::max(youngest, upTo);
}

}  // namespace inbreed::batch
