// Four doubles handled as one value, so that four relationship columns share every step of a
// pass, and the block that stores them at the alignment the vector instructions need; several
// such values side by side, for passes that carry more columns in one step.
#pragma once

#include <cstddef>

namespace inbreed::batch {

constexpr int Lanes = 4;

typedef double LaneValues __attribute__((vector_size(Lanes * sizeof(double))));

// Element type of the column arrays: a std::vector of it allocates at 32 bytes, which a
// std::vector<double> reinterpreted as LaneValues would not.
struct alignas(sizeof(LaneValues)) LaneBlock {
  LaneValues values;
};
static_assert(sizeof(LaneBlock) == sizeof(LaneValues));

// `Groups` four-double values, so that 4 x Groups columns share each visit of an animal.
template <int Groups>
struct alignas(sizeof(LaneValues)) LaneGroups {
  LaneValues group[Groups];
};

inline constexpr LaneValues ZeroLanes = {0.0, 0.0, 0.0, 0.0};
inline constexpr LaneValues HalfLanes = {0.5, 0.5, 0.5, 0.5};
template <int Groups>
inline constexpr LaneGroups<Groups> ZeroGroups{};

// Adds `value` to `to`, group by group.
template <int Groups>
inline void AddTo(LaneGroups<Groups>& to, const LaneGroups<Groups>& value) {
  for (int g = 0; g < Groups; ++g) to.group[g] += value.group[g];
}

}  // namespace inbreed::batch
