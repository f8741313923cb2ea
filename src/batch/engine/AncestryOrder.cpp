// Depth-first ordering over parent links: an animal is placed once both its parents are,
// and reaching an animal that is still being placed reveals a loop, read off the path.
#include "batch/engine/AncestryOrder.h"

#include <algorithm>
#include <cstdint>

namespace inbreed::batch {

namespace {
enum class Mark : std::uint8_t { Unvisited, OnPath, Placed, InLoop };
}

AncestryOrder OrderByAncestry(const std::vector<std::uint32_t>& sire, const std::vector<std::uint32_t>& dam,
                              std::size_t maxLoops) {
  const std::size_t count = sire.size() - 1;
  AncestryOrder result;
  result.order.reserve(count);
  std::vector<Mark> mark(count + 1, Mark::Unvisited);
  mark[0] = Mark::Placed;

  // The path from the starting animal up through parents; `next` is which parent to try next
  // (0 sire, 1 dam, 2 done).
  struct Step {
    std::uint32_t animal;
    std::uint8_t next;
  };
  std::vector<Step> path;
  bool loopFound = false;

  for (std::uint32_t start = 1; start <= count; ++start) {
    if (mark[start] != Mark::Unvisited) continue;
    path.push_back({start, 0});
    mark[start] = Mark::OnPath;
    while (!path.empty()) {
      Step& step = path.back();
      if (step.next == 2) {
        if (mark[step.animal] == Mark::OnPath) mark[step.animal] = Mark::Placed;
        if (!loopFound) result.order.push_back(step.animal);
        path.pop_back();
        continue;
      }
      const std::uint32_t parent = step.next == 0 ? sire[step.animal] : dam[step.animal];
      ++step.next;
      if (mark[parent] == Mark::Unvisited) {
        mark[parent] = Mark::OnPath;
        path.push_back({parent, 0});
      } else if (mark[parent] == Mark::OnPath) {
        // The path from `parent` up to here, closed by the link back to `parent`, is a loop:
        // along the path each animal is a parent of the one before it.
        loopFound = true;
        if (result.loops.size() < maxLoops) {
          auto from = std::find_if(path.begin(), path.end(), [&](const Step& s) { return s.animal == parent; });
          std::vector<std::uint32_t> loop;
          for (auto it = from; it != path.end(); ++it) {
            loop.push_back(it->animal);
            mark[it->animal] = Mark::InLoop;
          }
          result.loops.push_back(std::move(loop));
        }
      }
    }
  }
  if (loopFound) result.order.clear();
  return result;
}

}  // namespace inbreed::batch
