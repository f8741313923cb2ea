// The room the column batches work in, shared by all threads under one budget. Each batch
// takes one block for its sets and values when it knows their sizes and gives it back when
// done, so the memory held is what the batches running at the same time need, never a
// largest batch for every thread; a batch that finds no room waits for others to finish.
// The room is one allocation whose pages are touched only as blocks reach them, and blocks
// are placed lowest first, so the memory used grows no further than the budget.
#pragma once

#include <cassert>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

namespace inbreed::batch {

class WorkingRoom {
 public:
  // Blocks start at this alignment (that of the four-double vectors).
  static constexpr std::size_t Alignment = 32;

  // `mostBytes`: the largest room that may be allocated; a larger one is refused with
  // std::bad_alloc, as memory that cannot be had is (tests force that refusal with it).
  explicit WorkingRoom(std::size_t budgetBytes, std::size_t mostBytes = SIZE_MAX);
  ~WorkingRoom();
  WorkingRoom(const WorkingRoom&) = delete;
  WorkingRoom& operator=(const WorkingRoom&) = delete;

  // A block of `bytes`, once the blocks in use leave a gap that large: at `home` if it is
  // free there (a thread's last place, still in its core's caches), else the lowest gap; `home`
  // becomes the block's place. A block larger than the budget waits until no block is in use
  // and then enlarges the room to fit it. Throws std::bad_alloc when the room's memory cannot
  // be had.
  std::byte* Take(std::size_t bytes, std::size_t& home);
  void Give(std::byte* block);

  std::size_t Capacity() const { return capacity_; }
  // Times a Take waited for another batch to give back its block (for tests and timing).
  std::size_t Waits() const;

 private:
  struct Block {
    std::size_t offset, bytes;
  };
  // The offset of a gap of `bytes` between the blocks in use, at `home` if there is one
  // there, else the lowest; the capacity when there is none.
  std::size_t FindGap(std::size_t bytes, std::size_t home) const;

  mutable std::mutex mutex_;
  std::condition_variable given_;
  std::byte* room_ = nullptr;
  std::size_t capacity_;
  std::size_t mostBytes_;
  std::vector<Block> used_;  // by offset
  std::size_t waits_ = 0;
};

// The block of one batch, given back when it goes out of scope, carved into typed arrays.
class RoomBlock {
 public:
  RoomBlock(WorkingRoom& room, std::size_t bytes, std::size_t& home)
      : room_(room), block_(room.Take(bytes, home)), bytes_(bytes) {}
  ~RoomBlock() { room_.Give(block_); }
  RoomBlock(const RoomBlock&) = delete;
  RoomBlock& operator=(const RoomBlock&) = delete;

  // The next `count` elements of the block, uninitialised; Bytes() must have counted them.
  template <class T>
  T* Carve(std::size_t count) {
    static_assert(std::is_trivially_destructible_v<T> && alignof(T) <= WorkingRoom::Alignment);
    T* array = reinterpret_cast<T*>(block_ + used_);
    used_ += Bytes<T>(count);
    assert(used_ <= bytes_);
    for (std::size_t k = 0; k < count; ++k) ::new (static_cast<void*>(array + k)) T;
    return array;
  }

  // The bytes `count` elements of T take in a block, kept at the room's alignment.
  template <class T>
  static constexpr std::size_t Bytes(std::size_t count) {
    return (count * sizeof(T) + WorkingRoom::Alignment - 1) / WorkingRoom::Alignment * WorkingRoom::Alignment;
  }

 private:
  WorkingRoom& room_;
  std::byte* block_;
  std::size_t bytes_, used_ = 0;
};

}  // namespace inbreed::batch
