// An open-addressing hash index from animal names to animal numbers. The names themselves
// stay in the caller's list; the index holds only a hash and a number per slot.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "batch/engine/SortedPedigree.h"

namespace inbreed::batch {

class NameIndex {
 public:
  explicit NameIndex(std::size_t expectedNames);
  // An index of names[1..], which must all differ.
  static NameIndex Of(const std::vector<std::string_view>& names);

  // The number of `name` in `names`, or 0 when it is not indexed.
  AnimalNumber Find(std::string_view name, const std::vector<std::string_view>& names) const;
  // The number of `name`; when absent, `name` is appended to `names` and indexed under the
  // next number. `added` tells which happened.
  AnimalNumber FindOrAdd(std::string_view name, std::vector<std::string_view>& names, bool& added);

 private:
  static std::uint64_t Hash(std::string_view name);
  void Grow(const std::vector<std::string_view>& names);

  std::vector<std::uint64_t> slots_;  // hash in the high half, number in the low half; 0 is empty
  std::size_t mask_ = 0;
  std::size_t used_ = 0;
};

}  // namespace inbreed::batch
