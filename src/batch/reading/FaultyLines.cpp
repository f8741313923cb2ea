// The animals with an order among their ancestors are found as a topological sort finds them:
// from the animals with no known parent on, an animal is placed once both its parents are.
// Whatever is never placed lies on a loop or below one.
#include "batch/FaultyLines.h"

#include <algorithm>
#include <cassert>
#include <unordered_set>

namespace inbreed::batch {

std::vector<LeftOutBecause> FaultyAnimals(const PedigreeTable& table, const Findings& findings) {
  const AnimalNumber n = table.Count();
  const SortedPedigree& p = table.parents;
  std::vector<LeftOutBecause> because(n + 1, LeftOutBecause::Kept);

  // An animal that is its own parent was read with that parent unknown; its line is named by
  // the findings kept.
  std::unordered_set<std::uint32_t> ownParentLines;
  for (const Finding& f : findings.Kept())
    if (f.problem == Problem::OwnParent) ownParentLines.insert(f.line);
  const bool sireIsDam = findings.Count(Problem::SireIsDam) > 0;
  for (AnimalNumber a = 1; a <= n; ++a) {
    if (table.HasOwnLine(a) && ownParentLines.count(table.line[a]) != 0) because[a] = LeftOutBecause::OwnParent;
    if (sireIsDam && p.sire[a] != UnknownParent && p.sire[a] == p.dam[a]) because[a] = LeftOutBecause::SireIsDam;
  }

  // Place the animals parents first; the placed ones inherit a fault of either parent.
  std::vector<std::uint8_t> waiting(n + 1, 0);
  std::vector<std::uint32_t> firstChild(n + 2, 0);
  for (AnimalNumber a = 1; a <= n; ++a)
    for (AnimalNumber parent : {p.sire[a], p.dam[a]})
      if (parent != UnknownParent) {
        ++waiting[a];
        ++firstChild[parent + 1];
      }
  for (AnimalNumber a = 1; a <= n + 1; ++a) firstChild[a] += firstChild[a - 1];
  std::vector<AnimalNumber> children(firstChild[n + 1]);
  std::vector<std::uint32_t> next(firstChild.begin(), firstChild.end() - 1);
  for (AnimalNumber a = 1; a <= n; ++a)
    for (AnimalNumber parent : {p.sire[a], p.dam[a]})
      if (parent != UnknownParent) children[next[parent]++] = a;

  std::vector<AnimalNumber> ready;
  for (AnimalNumber a = 1; a <= n; ++a)
    if (waiting[a] == 0) ready.push_back(a);
  std::vector<bool> placed(n + 1, false);
  while (!ready.empty()) {
    const AnimalNumber a = ready.back();
    ready.pop_back();
    placed[a] = true;
    if (because[a] == LeftOutBecause::Kept)
      for (AnimalNumber parent : {p.sire[a], p.dam[a]})
        if (parent != UnknownParent && because[parent] != LeftOutBecause::Kept) because[a] = LeftOutBecause::Descendant;
    for (std::uint32_t k = firstChild[a]; k < firstChild[a + 1]; ++k)
      if (--waiting[children[k]] == 0) ready.push_back(children[k]);
  }
  for (AnimalNumber a = 1; a <= n; ++a)
    if (!placed[a]) because[a] = LeftOutBecause::Loop;
  return because;
}

void LeaveOut(PedigreeTable& table, const std::vector<LeftOutBecause>& because, WorkerPool* pool) {
  const AnimalNumber n = table.Count();
  assert(because.size() == static_cast<std::size_t>(n) + 1);
  std::vector<AnimalNumber> number(n + 1, UnknownParent);
  AnimalNumber kept = 0;
  for (AnimalNumber a = 1; a <= n; ++a)
    if (because[a] == LeftOutBecause::Kept) number[a] = ++kept;
  auto compact = [&](auto& values) {
    for (AnimalNumber a = 1; a <= n; ++a)
      if (number[a] != UnknownParent) values[number[a]] = std::move(values[a]);
    values.resize(kept + 1);
  };
  compact(table.name);
  compact(table.line);
  compact(table.flags);
  for (auto& column : table.kept) compact(column);
  for (auto* parent : {&table.parents.sire, &table.parents.dam}) {
    compact(*parent);
    for (AnimalNumber a = 1; a <= kept; ++a) {
      assert((*parent)[a] == UnknownParent || number[(*parent)[a]] != UnknownParent);
      (*parent)[a] = number[(*parent)[a]];
    }
  }
  std::vector<AnimalNumber> order;
  for (AnimalNumber a : table.inputOrder)
    if (number[a] != UnknownParent) order.push_back(number[a]);
  table.inputOrder.swap(order);
  table.ReleaseNameIndex();
  Findings none(1);
  [[maybe_unused]] const bool sorted = SortByAncestry(table, none, pool);
  assert(sorted);
}

}  // namespace inbreed::batch
