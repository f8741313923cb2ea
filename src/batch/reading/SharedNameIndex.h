// An open-addressing hash index of names that several threads fill at once: a thread claims
// a name's slot with one compare-and-swap of the text pointer, so every name has one slot
// however many threads meet it. Afterwards, on one thread, each slot is given the animal
// number of its name in the order the names first appear. The room is fixed when the index
// is made; a claim that would fill it too far fails, and the reader reads those lines again
// once the index has grown.
//
// Thread safety: Claim, the slot and text prefetches, CountClaims and Full may be called on
// several threads at once; everything else (Grow, Name, Number, NumberOf, Renumber) on one
// thread, and only Name, Number and Prefetch of slots claimed before while claims run (a
// claim touches no slot's number, nor a claimed slot's name). A claim publishes the text pointer with release order and its
// length and tag just after, so a thread that meets a claimed slot sees the whole name.
// The real fill limit: claims are counted a few thousand at a time (on each reading thread),
// so the index may hold that many names per thread beyond the `names` it was made for before
// Full says so; the slots are kept at most 75 % full for `names`, and the probing stays
// correct up to every slot taken, where a claim fails as when full.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "batch/NameIndex.h"
#include "batch/engine/SortedPedigree.h"
#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

class SharedNameIndex {
 public:
  static constexpr std::uint32_t NoSlot = UINT32_MAX;
  static constexpr std::size_t MaxNameLength = NameIndex::MaxNameLength;

  // Room for `names` names at most; a claim beyond that fails. The slots' pages are written
  // first on the threads of `pool` (when given), each thread its own pages.
  explicit SharedNameIndex(std::size_t names, WorkerPool* pool = nullptr);
  ~SharedNameIndex();
  SharedNameIndex(const SharedNameIndex&) = delete;
  SharedNameIndex& operator=(const SharedNameIndex&) = delete;

  // The slot of `name` (not empty, at most MaxNameLength bytes, its hash NameIndex::Hash, its text lasting as long as
  // the index), claimed when the name has none; NoSlot when the index is full. Safe on
  // several threads at once. `claimed` counts the slots this call claimed.
  std::uint32_t Claim(std::string_view name, std::uint64_t hash, std::size_t& claimed);

  // Prefetches are inlined always: a call of a function that only prefetches is taken for
  // one without effect and dropped.
  // Hints that `name` (with `hash`) will be claimed soon: the first fetches its slot, the
  // second (later) the text that slot points to.
  [[gnu::always_inline]] void PrefetchSlotOf(std::uint64_t hash) const { __builtin_prefetch(&slots_[Home(hash)]); }
  [[gnu::always_inline]] void PrefetchTextOf(std::uint64_t hash) const {
    if (const char* text = std::atomic_ref(const_cast<Slot&>(slots_[Home(hash)]).text).load(std::memory_order_relaxed))
      __builtin_prefetch(text);
  }

  // Whether claims have failed for want of room.
  bool Full() const { return full_.load(std::memory_order_relaxed); }
  // Adds claims counted by one thread, failing later claims once the index holds too many.
  void CountClaims(std::size_t claims);
  // Doubles the room, on one thread between claims (the new pages written on `pool`'s
  // threads); slots change, their names and numbers stay.
  void Grow(WorkerPool* pool = nullptr);

  // Once every claim is done, on one thread:
  [[gnu::always_inline]] void Prefetch(std::uint32_t slot) const { __builtin_prefetch(&slots_[slot]); }
  std::string_view Name(std::uint32_t slot) const {
    return {slots_[slot].text, slots_[slot].lengthAndTag & MaxNameLength};
  }
  // The animal number given to the slot's name; 0 until one is given.
  AnimalNumber& Number(std::uint32_t slot) { return slots_[slot].number; }
  AnimalNumber Number(std::uint32_t slot) const { return slots_[slot].number; }
  // The number of `name`, or 0 when it has none.
  AnimalNumber NumberOf(std::string_view name) const;
  // Gives every numbered name the number `position[number]`, when the animals are renumbered.
  void Renumber(std::span<const AnimalNumber> position);

 private:
  struct Slot {
    const char* text = nullptr;      // claimed: not null
    std::uint32_t lengthAndTag = 0;  // length in the low 20 bits, hash bits above; set just after `text`
    AnimalNumber number = 0;
  };
  // A name's first slot: the low 32 bits of its hash (the tag takes the top ones) scaled to
  // the slot count; then the slots after it, from the last to the first.
  std::size_t Home(std::uint64_t hash) const { return static_cast<std::size_t>(((hash & UINT32_MAX) * count_) >> 32); }
  std::size_t Next(std::size_t at) const { return at + 1 == count_ ? 0 : at + 1; }
  static std::uint32_t LengthAndTag(std::string_view name, std::uint64_t hash) {
    return static_cast<std::uint32_t>(name.size()) | (static_cast<std::uint32_t>(hash >> 52) << 20);
  }

  // Fresh pages, written once on the pool's threads, each thread its own stretch, before any
  // claim: a slot read before it is written maps the shared zero page, and the first claims
  // of many threads on one huge page would then each have a copy of it cleared, of which only
  // one is kept.
  static Slot* MapSlots(std::size_t count, WorkerPool* pool);
  static void UnmapSlots(Slot* slots, std::size_t count);

  Slot* slots_ = nullptr;
  std::size_t count_ = 0;  // slots, fewer than NoSlot
  std::size_t limit_ = 0;  // names the index takes before claims fail
  std::atomic<std::size_t> used_{0};
  std::atomic<bool> full_{false};
};

}  // namespace inbreed::batch
