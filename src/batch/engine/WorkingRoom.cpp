// A thread's block goes back where its last one was when that place is free, else to the
// lowest gap: a linear walk over the blocks in use, at most one per thread. The room is
// enlarged only while it is empty, so no block ever moves.
#include "batch/engine/WorkingRoom.h"

#include <algorithm>
#include <cassert>

namespace inbreed::batch {

namespace {
std::byte* Allocate(std::size_t bytes) {
  return static_cast<std::byte*>(::operator new(bytes, std::align_val_t{WorkingRoom::Alignment}));
}
void Release(std::byte* room) { ::operator delete(room, std::align_val_t{WorkingRoom::Alignment}); }
std::size_t WholeBlocks(std::size_t bytes) {
  constexpr std::size_t unit = WorkingRoom::Alignment;
  return std::max(unit, (bytes + unit - 1) / unit * unit);
}
}  // namespace

WorkingRoom::WorkingRoom(std::size_t budgetBytes, std::size_t mostBytes)
    : capacity_(WholeBlocks(budgetBytes)), mostBytes_(mostBytes) {}

WorkingRoom::~WorkingRoom() {
  assert(used_.empty());
  if (room_ != nullptr) Release(room_);
}

std::size_t WorkingRoom::FindGap(std::size_t bytes, std::size_t home) const {
  if (home <= capacity_ - bytes && std::none_of(used_.begin(), used_.end(), [&](const Block& block) {
        return block.offset < home + bytes && home < block.offset + block.bytes;
      }))
    return home;
  std::size_t start = 0;
  for (const Block& block : used_) {
    if (block.offset - start >= bytes) return start;
    start = block.offset + block.bytes;
  }
  return capacity_ - start >= bytes ? start : capacity_;
}

std::byte* WorkingRoom::Take(std::size_t bytes, std::size_t& home) {
  bytes = WholeBlocks(bytes);
  std::unique_lock lock(mutex_);
  std::size_t offset = capacity_;
  const auto fits = [&] {
    if (bytes > capacity_) return used_.empty();
    offset = FindGap(bytes, home);
    return offset != capacity_;
  };
  if (!fits()) {
    ++waits_;
    given_.wait(lock, fits);
  }
  if (bytes > capacity_) {
    // Nothing is in use, so the room may move.
    if (room_ != nullptr) Release(room_);
    room_ = nullptr;
    capacity_ = bytes;
    offset = 0;
  }
  // Allocated at the first block, so that a room no batch needs costs nothing.
  if (room_ == nullptr) {
    if (capacity_ > mostBytes_) throw std::bad_alloc();
    room_ = Allocate(capacity_);
  }
  home = offset;
  const Block block{offset, bytes};
  used_.insert(std::upper_bound(used_.begin(), used_.end(), offset,
                                [](std::size_t at, const Block& b) { return at < b.offset; }),
               block);
  return room_ + offset;
}

void WorkingRoom::Give(std::byte* block) {
  {
    const std::lock_guard lock(mutex_);
    const std::size_t offset = static_cast<std::size_t>(block - room_);
    const auto at = std::find_if(used_.begin(), used_.end(), [&](const Block& b) { return b.offset == offset; });
    assert(at != used_.end());
    used_.erase(at);
  }
  given_.notify_all();
}

std::size_t WorkingRoom::Waits() const {
  const std::lock_guard lock(mutex_);
  return waits_;
}

}  // namespace inbreed::batch
