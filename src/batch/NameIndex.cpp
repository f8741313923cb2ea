// Linear probing over a power-of-two table kept at most 70 % full.
#include "batch/NameIndex.h"

#include <cstring>

namespace inbreed::batch {

NameIndex::NameIndex(std::size_t expectedNames) {
  std::size_t capacity = 16;
  while (capacity * 7 < expectedNames * 10) capacity *= 2;
  slots_.assign(capacity, 0);
  mask_ = capacity - 1;
}

NameIndex NameIndex::Of(const std::vector<std::string_view>& names) {
  NameIndex index(names.size());
  for (std::size_t number = 1; number < names.size(); ++number) {
    const std::uint64_t hash = Hash(names[number]);
    std::size_t slot = hash & index.mask_;
    while (index.slots_[slot] != 0) slot = (slot + 1) & index.mask_;
    index.slots_[slot] = (hash >> 32 << 32) | number;
    ++index.used_;
  }
  return index;
}

std::uint64_t NameIndex::Hash(std::string_view name) {
  std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ (name.size() * 0xC2B2AE3D27D4EB4Full);
  const char* bytes = name.data();
  std::size_t left = name.size();
  while (left >= 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, bytes, 8);
    hash = (hash ^ chunk) * 0xBF58476D1CE4E5B9ull;
    hash ^= hash >> 31;
    bytes += 8;
    left -= 8;
  }
  if (left > 0) {
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, bytes, left);
    hash = (hash ^ chunk) * 0xBF58476D1CE4E5B9ull;
  }
  hash ^= hash >> 29;
  hash *= 0x94D049BB133111EBull;
  hash ^= hash >> 32;
  return hash;
}

AnimalNumber NameIndex::Find(std::string_view name, const std::vector<std::string_view>& names) const {
  const std::uint64_t hash = Hash(name);
  const std::uint64_t tag = hash >> 32 << 32;
  for (std::size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
    const std::uint64_t entry = slots_[slot];
    if (entry == 0) return 0;
    if ((entry & ~0xFFFFFFFFull) == tag) {
      const auto number = static_cast<AnimalNumber>(entry);
      if (names[number] == name) return number;
    }
  }
}

AnimalNumber NameIndex::FindOrAdd(std::string_view name, std::vector<std::string_view>& names, bool& added) {
  if ((used_ + 1) * 10 > slots_.size() * 7) Grow(names);
  const std::uint64_t hash = Hash(name);
  const std::uint64_t tag = hash >> 32 << 32;
  std::size_t slot = hash & mask_;
  for (;; slot = (slot + 1) & mask_) {
    const std::uint64_t entry = slots_[slot];
    if (entry == 0) break;
    if ((entry & ~0xFFFFFFFFull) == tag) {
      const auto number = static_cast<AnimalNumber>(entry);
      if (names[number] == name) {
        added = false;
        return number;
      }
    }
  }
  const auto number = static_cast<AnimalNumber>(names.size());
  names.push_back(name);
  slots_[slot] = tag | number;
  ++used_;
  added = true;
  return number;
}

void NameIndex::Grow(const std::vector<std::string_view>& names) {
  std::vector<std::uint64_t> old(slots_.size() * 2, 0);
  old.swap(slots_);
  mask_ = slots_.size() - 1;
  for (std::uint64_t entry : old) {
    if (entry == 0) continue;
    const auto number = static_cast<AnimalNumber>(entry);
    std::size_t slot = Hash(names[number]) & mask_;
    while (slots_[slot] != 0) slot = (slot + 1) & mask_;
    slots_[slot] = entry;
  }
}

}  // namespace inbreed::batch
