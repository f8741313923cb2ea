// A set of animal numbers below a fixed bound, as a bit per number under a summary bit per
// word: members are added in any order (also while the set is walked youngest first, which
// closes it under parents with reads of the parents in order), then read back in increasing
// order, each with its rank (its place among the members), so that values of the members can
// be kept in a compact array. Clearing costs the words used, not the bound.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <vector>

namespace inbreed::batch {

class RankedSet {
 public:
  explicit RankedSet(std::uint32_t bound)
      : words_(bound / 64 + 1, 0), summary_(words_.size() / 64 + 1, 0), rankOfWord_(words_.size(), 0) {}

  bool Contains(std::uint32_t number) const { return (words_[number >> 6] >> (number & 63) & 1) != 0; }

  // Adds `number`; true when it was not a member yet. Not after RankMembers until Clear.
  bool Add(std::uint32_t number) {
    assert(!ranked_);
    std::uint64_t& word = words_[number >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (number & 63);
    if ((word & bit) != 0) return false;
    if (word == 0) {
      summary_[number >> 12] |= std::uint64_t{1} << (number >> 6 & 63);
      lowest_ = std::min(lowest_, number);
      highest_ = std::max(highest_, number);
    }
    word |= bit;
    ++count_;
    return true;
  }

  // Calls visit(member) for every member, youngest (largest) first, including members that
  // the visits add, as long as each is smaller than the member being visited; stops, returning
  // false, when a visit returns false.
  template <class Visit>
  bool VisitDescending(Visit visit) {
    if (highest_ < lowest_) return true;
    for (std::uint32_t s = (highest_ >> 12) + 1; s-- > (lowest_ >> 12);) {
      std::uint64_t below = ~std::uint64_t{0};
      for (std::uint64_t bits = summary_[s]; bits != 0; bits = summary_[s] & below) {
        const int top = 63 - std::countl_zero(bits);
        below = (std::uint64_t{1} << top) - 1;
        const std::uint32_t w = s * 64 + static_cast<std::uint32_t>(top);
        for (std::uint64_t word = words_[w]; word != 0;) {
          const int bit = 63 - std::countl_zero(word);
          if (!visit(w * 64 + static_cast<std::uint32_t>(bit))) return false;
          word = words_[w] & ((std::uint64_t{1} << bit) - 1);
        }
      }
    }
    return true;
  }

  // The largest member in [floor, number), or 0 where there is none (0, the unknown parent,
  // is never a member); the search reads the summary words from `number` down to `floor`.
  std::uint32_t Below(std::uint32_t number, std::uint32_t floor = 0) const {
    floor = std::max(floor, lowest_);
    if (number <= floor) return 0;
    std::uint32_t w = number >> 6;
    std::uint64_t word = words_[w] & ((std::uint64_t{1} << (number & 63)) - 1);
    if (word == 0) {
      std::uint32_t s = w >> 6;
      std::uint64_t bits = summary_[s] & ((std::uint64_t{1} << (w & 63)) - 1);
      while (bits == 0) {
        if (s <= floor >> 12) return 0;
        bits = summary_[--s];
      }
      w = s * 64 + 63 - static_cast<std::uint32_t>(std::countl_zero(bits));
      word = words_[w];
    }
    const std::uint32_t member = w * 64 + 63 - static_cast<std::uint32_t>(std::countl_zero(word));
    return member >= floor ? member : 0;
  }

  std::uint32_t Count() const { return count_; }

  // The smallest member; the set must not be empty.
  std::uint32_t Smallest() const {
    assert(count_ != 0);
    return (lowest_ & ~63u) + static_cast<std::uint32_t>(std::countr_zero(words_[lowest_ >> 6]));
  }

  // Makes Rank usable; no member may be added after it until Clear.
  void RankMembers() {
    ranked_ = true;
    if (highest_ < lowest_) return;
    std::uint32_t ranked = 0;
    for (std::uint32_t s = lowest_ >> 12; s <= highest_ >> 12; ++s) {
      for (std::uint64_t bits = summary_[s]; bits != 0; bits &= bits - 1) {
        const std::uint32_t w = s * 64 + static_cast<std::uint32_t>(std::countr_zero(bits));
        rankOfWord_[w] = ranked;
        ranked += static_cast<std::uint32_t>(std::popcount(words_[w]));
      }
    }
    assert(ranked == count_);
  }

  // Calls visit(member) for every member in increasing order.
  template <class Visit>
  void VisitAscending(Visit visit) const {
    if (highest_ < lowest_) return;
    for (std::uint32_t s = lowest_ >> 12; s <= highest_ >> 12; ++s) {
      for (std::uint64_t bits = summary_[s]; bits != 0; bits &= bits - 1) {
        const std::uint32_t w = s * 64 + static_cast<std::uint32_t>(std::countr_zero(bits));
        for (std::uint64_t word = words_[w]; word != 0; word &= word - 1)
          visit(w * 64 + static_cast<std::uint32_t>(std::countr_zero(word)));
      }
    }
  }

  // The place of a member among all members, from 0, after RankMembers.
  std::uint32_t Rank(std::uint32_t member) const {
    assert(ranked_ && Contains(member));
    const std::uint64_t below = (std::uint64_t{1} << (member & 63)) - 1;
    return rankOfWord_[member >> 6] + static_cast<std::uint32_t>(std::popcount(words_[member >> 6] & below));
  }

  void Clear() {
    if (highest_ >= lowest_) {
      for (std::uint32_t s = lowest_ >> 12; s <= highest_ >> 12; ++s) {
        for (std::uint64_t bits = summary_[s]; bits != 0; bits &= bits - 1)
          words_[s * 64 + static_cast<std::uint32_t>(std::countr_zero(bits))] = 0;
        summary_[s] = 0;
      }
    }
    lowest_ = UINT32_MAX;
    highest_ = 0;
    count_ = 0;
    ranked_ = false;
  }

 private:
  std::vector<std::uint64_t> words_, summary_;
  std::vector<std::uint32_t> rankOfWord_;  // members in the words before, for the words in use
  std::uint32_t lowest_ = UINT32_MAX, highest_ = 0;  // bounds of the members' words, as numbers
  std::uint32_t count_ = 0;
  bool ranked_ = false;
};

}  // namespace inbreed::batch
