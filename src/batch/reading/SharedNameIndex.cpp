// Linear probing over a table kept at most 75 % full, of as many slots as that takes (rounded
// up to whole huge pages, not to a power of two, which would double the fresh pages the
// kernel clears for some sizes): a name's first slot is its hash's low 32 bits scaled to the
// slot count. A slot is claimed by swapping its text pointer from null; its length and tag
// follow at once, and a thread that finds a pointer without them waits the few instructions
// until they are there.
#include "batch/SharedNameIndex.h"

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

namespace inbreed::batch {

SharedNameIndex::SharedNameIndex(std::size_t names, WorkerPool* pool) {
  constexpr std::size_t PageSlots = (std::size_t{2} << 20) / sizeof(Slot);
  const std::size_t wanted = std::max<std::size_t>(16, (names * 4 + 2) / 3);
  count_ = wanted < PageSlots ? wanted : (wanted + PageSlots - 1) / PageSlots * PageSlots;
  assert(count_ < NoSlot);
  slots_ = MapSlots(count_, pool);
  limit_ = names;
}

SharedNameIndex::~SharedNameIndex() { UnmapSlots(slots_, count_); }

SharedNameIndex::Slot* SharedNameIndex::MapSlots(std::size_t count, WorkerPool* pool) {
  const std::size_t bytes = count * sizeof(Slot);
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  ::madvise(block, bytes, MADV_HUGEPAGE);  // a hint: without huge pages all still works
  if (pool != nullptr && pool->Threads() > 1) {
    constexpr std::size_t Page = 4096, Stretch = std::size_t{2} << 20;
    char* const bytesAt = static_cast<char*>(block);
    pool->Run(0, (bytes + Stretch - 1) / Stretch, [&](std::size_t k, unsigned) {
      for (std::size_t at = k * Stretch; at < std::min(bytes, (k + 1) * Stretch); at += Page)
        *reinterpret_cast<volatile char*>(bytesAt + at) = 0;
    });
  }
  return static_cast<Slot*>(block);
}

void SharedNameIndex::UnmapSlots(Slot* slots, std::size_t count) { ::munmap(slots, count * sizeof(Slot)); }

std::uint32_t SharedNameIndex::Claim(std::string_view name, std::uint64_t hash, std::size_t& claimed) {
  assert(!name.empty() && name.size() <= MaxNameLength);
  const std::uint32_t key = LengthAndTag(name, hash);
  std::size_t at = Home(hash);
  for (std::size_t probes = 0; probes < count_; ++probes, at = Next(at)) {
    Slot& slot = slots_[at];
    const char* text = std::atomic_ref(slot.text).load(std::memory_order_acquire);
    if (text == nullptr) {
      if (Full()) return NoSlot;
      if (std::atomic_ref(slot.text).compare_exchange_strong(text, name.data(), std::memory_order_acq_rel)) {
        std::atomic_ref(slot.lengthAndTag).store(key, std::memory_order_release);
        ++claimed;
        return static_cast<std::uint32_t>(at);
      }
    }
    std::uint32_t held;
    while ((held = std::atomic_ref(slot.lengthAndTag).load(std::memory_order_acquire)) == 0) {
    }
    if (held == key && std::memcmp(text, name.data(), name.size()) == 0) return static_cast<std::uint32_t>(at);
  }
  full_.store(true, std::memory_order_relaxed);  // every slot taken, by other names
  return NoSlot;
}

void SharedNameIndex::CountClaims(std::size_t claims) {
  if (used_.fetch_add(claims, std::memory_order_relaxed) + claims > limit_)
    full_.store(true, std::memory_order_relaxed);
}

void SharedNameIndex::Grow(WorkerPool* pool) {
  Slot* const old = slots_;
  const std::size_t oldCount = count_;
  assert(2 * oldCount < NoSlot);
  slots_ = MapSlots(2 * oldCount, pool);
  count_ = 2 * oldCount;
  limit_ *= 2;
  std::size_t used = 0;
  for (std::size_t k = 0; k < oldCount; ++k) {
    const Slot& slot = old[k];
    if (slot.text == nullptr) continue;
    std::size_t at = Home(NameIndex::Hash({slot.text, slot.lengthAndTag & MaxNameLength}));
    while (slots_[at].text != nullptr) at = Next(at);
    slots_[at] = slot;
    ++used;
  }
  UnmapSlots(old, oldCount);
  used_.store(used);
  full_.store(false);
}

void SharedNameIndex::Renumber(std::span<const AnimalNumber> position) {
  for (std::size_t slot = 0; slot < count_; ++slot)
    if (slots_[slot].number != 0) slots_[slot].number = position[slots_[slot].number];
}

AnimalNumber SharedNameIndex::NumberOf(std::string_view name) const {
  if (name.empty() || name.size() > MaxNameLength) return 0;
  const std::uint64_t hash = NameIndex::Hash(name);
  const std::uint32_t key = LengthAndTag(name, hash);
  std::size_t at = Home(hash);
  for (std::size_t probes = 0; probes < count_; ++probes, at = Next(at)) {
    const Slot& slot = slots_[at];
    if (slot.text == nullptr) return 0;
    if (slot.lengthAndTag == key && std::memcmp(slot.text, name.data(), name.size()) == 0) return slot.number;
  }
  return 0;
}

}  // namespace inbreed::batch
