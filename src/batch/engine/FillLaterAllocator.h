// An allocator whose vectors leave new elements of plain types unset when they grow, for
// large tables that a pass on every thread fills entirely: their fresh pages are then first
// touched, and cleared by the kernel, by the threads that fill them rather than by one.
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace inbreed::batch {

template <typename T>
struct FillLaterAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = FillLaterAllocator<U>;
  };
  FillLaterAllocator() = default;
  template <typename U>
  FillLaterAllocator(const FillLaterAllocator<U>&) noexcept {}

  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Arguments>
  void construct(U* place, Arguments&&... arguments) {
    ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
  }
};

// A table filled after it is sized.
template <typename T>
using FillLaterVector = std::vector<T, FillLaterAllocator<T>>;

}  // namespace inbreed::batch
