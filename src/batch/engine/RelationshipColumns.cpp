// A e_k as T (D (T' e_k)): one pass from the youngest animal back to the oldest spreads each
// animal's genes onto its ancestors (T'), scaled by each ancestor's Mendelian variance (D),
// and one pass forward hands them down to every descendant (T). Four columns share the passes,
// and the backward pass skips, by a byte per animal, the animals it has not reached.
#include "batch/engine/RelationshipColumns.h"

#include <algorithm>
#include <cstring>

namespace inbreed::batch {

RelationshipColumns::RelationshipColumns(const SortedPedigree& pedigree, const std::vector<double>& inbreeding)
    : pedigree_(pedigree),
      inbreeding_(inbreeding),
      column_(static_cast<std::size_t>(pedigree.Count()) + 1, LaneBlock{ZeroLanes}),
      touched_(static_cast<std::size_t>(pedigree.Count()) + 1, 0) {}

std::size_t ColumnSets(std::size_t roomBytes, AnimalNumber count, unsigned threads, std::size_t batches) {
  constexpr std::size_t BytesPerAnimal = sizeof(LaneBlock) + 1;  // a column set's lanes and its mark
  const std::size_t size = static_cast<std::size_t>(count) + 1;
  const std::size_t room = roomBytes != 0 ? roomBytes : ThreadRoomBytes;
  return std::clamp<std::size_t>(room / (BytesPerAnimal * size), 1, std::max<std::size_t>(1, std::min<std::size_t>(threads, batches)));
}

double MendelianVariance(const SortedPedigree& pedigree, const std::vector<double>& inbreeding, AnimalNumber animal) {
  return MendelianVariance(animal, pedigree.sire[animal], pedigree.dam[animal], inbreeding);
}

void RelationshipColumns::Fit() {
  // Marks left by earlier passes are of older pass numbers, which NextPass never gives again
  // before clearing them all.
  const std::size_t size = static_cast<std::size_t>(pedigree_.Count()) + 1;
  if (column_.size() < size) {
    column_.resize(size, LaneBlock{ZeroLanes});
    touched_.resize(size, 0);
  }
}

std::uint8_t RelationshipColumns::NextPass() {
  if (++pass_ == 0) {
    std::memset(touched_.data(), 0, touched_.size());
    pass_ = 1;
  }
  return pass_;
}

void RelationshipColumns::Compute(std::span<const AnimalNumber> animals, AnimalNumber upTo) {
  assert(!animals.empty() && animals.size() <= static_cast<std::size_t>(Lanes) && upTo <= pedigree_.Count());
  assert(column_.size() == touched_.size() && column_.size() > upTo);
  const std::uint8_t pass = NextPass();
  std::uint8_t* touched = touched_.data();
  LaneBlock* values = column_.data();
  const AnimalNumber* sire = pedigree_.sire.data();
  const AnimalNumber* dam = pedigree_.dam.data();
  const LaneValues zero = ZeroLanes, half = HalfLanes;
  auto add = [&](AnimalNumber animal, const LaneValues& value) {
    if (touched[animal] == pass) {
      values[animal].values += value;
    } else {
      values[animal].values = value;
      touched[animal] = pass;
    }
  };

  AnimalNumber youngest = 0;
  for (std::size_t lane = 0; lane < animals.size(); ++lane) {
    LaneValues unit = zero;
    unit[lane] = 1.0;
    add(animals[lane], unit);
    youngest = std::max(youngest, animals[lane]);
  }

  // T' e: every animal passes half of what it carries to each parent; then D scales it.
  AnimalNumber oldest = youngest + 1;
  for (AnimalNumber j = youngest; j >= 1; --j) {
    if (touched[j] != pass) continue;
    const LaneValues carried = values[j].values;
    const LaneValues passed = carried * half;
    if (sire[j] != UnknownParent) add(sire[j], passed);
    if (dam[j] != UnknownParent) add(dam[j], passed);
    values[j].values = carried * MendelianVariance(pedigree_, inbreeding_, j);
    oldest = j;
  }

  // T v: every animal gets its own share plus half of each parent's; animals older than
  // `oldest` hold nothing of these columns.
  // Dams lie far back, so their values are fetched a few dozen animals ahead.
  constexpr AnimalNumber FetchAhead = 96;
  for (AnimalNumber i = oldest; i <= upTo; ++i) {
    if (i + FetchAhead <= upTo) __builtin_prefetch(&values[dam[i + FetchAhead]]);
    const LaneValues own = i <= youngest && touched[i] == pass ? values[i].values : zero;
    const LaneValues fromSire = sire[i] >= oldest ? values[sire[i]].values : zero;
    const LaneValues fromDam = dam[i] >= oldest ? values[dam[i]].values : zero;
    values[i].values = own + (fromSire + fromDam) * half;
  }
  oldest_ = oldest;
  upTo_ = upTo;
  lanesUsed_ = static_cast<int>(animals.size());
}

}  // namespace inbreed::batch
