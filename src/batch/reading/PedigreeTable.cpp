// Renumbering a pedigree table in parent-before-offspring order, and naming its loops.
#include "batch/PedigreeTable.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>

#include "batch/engine/AncestryOrder.h"
#include "batch/engine/AncestryOrderOnThreads.h"
#include "batch/engine/AnimalRanges.h"
#include "batch/engine/FillLaterAllocator.h"

namespace inbreed::batch {

std::vector<AnimalNumber> PedigreeTable::AllAnimals() const {
  std::vector<AnimalNumber> animals(inputOrder);
  for (AnimalNumber animal = 1; animal <= Count(); ++animal)
    if (!HasOwnLine(animal)) animals.push_back(animal);
  return animals;
}

void PedigreeTable::ReleaseLineDetails() {
  line = {};
  flags = {};
}

AnimalNumber PedigreeTable::NumberOf(std::string_view animal) const {
  if (nameIndex) return nameIndex->NumberOf(animal);
  if (!builtIndex) builtIndex = std::make_unique<NameIndex>(NameIndex::Of(name));
  return builtIndex->Find(animal);
}

void PedigreeTable::ReleaseNameIndex() {
  nameIndex.reset();
  builtIndex.reset();
}

namespace {

// Moves each column of a table into a new numbering, on the pool's threads: entry i + 1 takes
// that of animal order[i], passed through `map`. Every column goes through one scratch room,
// written on the threads, and back into its own, so that no column takes fresh pages.
class Renumbering {
 public:
  Renumbering(const std::vector<AnimalNumber>& order, WorkerPool* pool)
      : order_(order), pool_(pool), room_(new std::byte[order.size() * MaxEntry]) {}

  template <typename T, typename Map = std::identity>
  void Permute(std::vector<T>& values, Map map = {}) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= MaxEntry);
    assert(values.size() == order_.size() + 1);
    T* scratch = reinterpret_cast<T*>(room_.get());
    Run([&](std::size_t first, std::size_t end) {
      for (std::size_t i = first; i < end; ++i) scratch[i] = map(values[order_[i]]);
    });
    Run([&](std::size_t first, std::size_t end) {
      std::copy(scratch + first, scratch + end, values.data() + 1 + first);
    });
  }

  // f(first, end) over the positions of the order, on the threads.
  template <typename F>
  void Run(F&& f) {
    InRanges(pool_, order_.size(), f);
  }

  // f(first, end) over [0, count) in ranges on the pool's threads, or at once without a pool.
  template <typename F>
  static void InRanges(WorkerPool* pool, std::size_t count, F&& f) {
    if (pool == nullptr) return f(0, count);
    AnimalRanges::For(static_cast<AnimalNumber>(count), *pool)
        .Run(*pool, [&](std::size_t, AnimalNumber first, AnimalNumber end) { f(first - 1, end - 1); });
  }

 private:
  static constexpr std::size_t MaxEntry = sizeof(std::string_view);
  const std::vector<AnimalNumber>& order_;
  WorkerPool* pool_;
  std::unique_ptr<std::byte[]> room_;
};

// "E is its own ancestor: F (line 9) is sire of E (line 8), ..." for each step of a loop, the
// first MaxStepsNamed of them for a long loop, which also gets its length.
std::string DescribeLoop(const PedigreeTable& table, const std::vector<std::uint32_t>& loop) {
  constexpr std::size_t MaxStepsNamed = 20;
  auto named = [&](AnimalNumber animal) {
    return std::string(table.name[animal]) + " (" + std::string(table.lineWord) + " " +
           std::to_string(table.line[animal]) + ")";
  };
  auto role = [&](AnimalNumber parent, AnimalNumber offspring) {
    const bool sire = table.parents.sire[offspring] == parent;
    const bool dam = table.parents.dam[offspring] == parent;
    return sire && dam ? "sire and dam" : sire ? "sire" : "dam";
  };
  std::string text = std::string(table.name[loop[0]]) + " is its own ancestor";
  if (loop.size() > MaxStepsNamed) text += " through " + std::to_string(loop.size()) + " animals";
  text += ": ";
  for (std::size_t i = 0; i < std::min(loop.size(), MaxStepsNamed); ++i) {
    const AnimalNumber offspring = loop[i];
    const AnimalNumber parent = loop[(i + 1) % loop.size()];
    if (i > 0) text += ", ";
    text += named(parent) + " is " + role(parent, offspring) + " of " + named(offspring);
  }
  if (loop.size() > MaxStepsNamed) text += ", ...";
  return text;
}

}  // namespace

bool SortByAncestry(PedigreeTable& table, Findings& findings, WorkerPool* pool) {
  // Parents numbered before their offspring already: the order is the numbering (one pass
  // through the parents in turn, where the search for an order jumps about them).
  bool parentsFirst = true;
  for (AnimalNumber animal = 1; animal <= table.Count() && parentsFirst; ++animal)
    parentsFirst = table.parents.sire[animal] < animal && table.parents.dam[animal] < animal;
  if (parentsFirst) return true;
  std::optional<std::vector<AnimalNumber>> found;
  if (pool != nullptr) found = OrderByAncestryOnThreads(table.parents.sire, table.parents.dam, *pool);
  if (!found) {
    constexpr std::size_t MaxLoopsNamed = 100;
    AncestryOrder sorted = OrderByAncestry(table.parents.sire, table.parents.dam, MaxLoopsNamed);
    if (!sorted.loops.empty()) {
      for (const auto& loop : sorted.loops) {
        std::uint32_t firstLine = table.line[loop[0]];
        for (AnimalNumber animal : loop) firstLine = std::min(firstLine, table.line[animal]);
        findings.Add(Problem::Loop, firstLine, [&] { return DescribeLoop(table, loop); });
      }
      return false;
    }
    found = std::move(sorted.order);
  }
  const std::vector<AnimalNumber>& order = *found;
  bool alreadySorted = true;
  for (std::size_t i = 0; i < order.size() && alreadySorted; ++i) alreadySorted = order[i] == i + 1;
  if (alreadySorted) return true;

  Renumbering renumbering(order, pool);
  FillLaterVector<AnimalNumber> position(order.size() + 1);
  position[0] = UnknownParent;
  renumbering.Run([&](std::size_t first, std::size_t end) {
    for (std::size_t i = first; i < end; ++i) position[order[i]] = static_cast<AnimalNumber>(i + 1);
  });
  renumbering.Permute(table.name);
  if (table.nameIndex) table.nameIndex->Renumber(position);
  table.builtIndex.reset();
  renumbering.Permute(table.line);
  renumbering.Permute(table.flags);
  for (auto& column : table.kept) renumbering.Permute(column);
  const auto renumbered = [&](AnimalNumber parent) { return position[parent]; };
  renumbering.Permute(table.parents.sire, renumbered);
  renumbering.Permute(table.parents.dam, renumbered);
  Renumbering::InRanges(pool, table.inputOrder.size(), [&](std::size_t first, std::size_t end) {
    for (std::size_t k = first; k < end; ++k) table.inputOrder[k] = position[table.inputOrder[k]];
  });
  return true;
}

}  // namespace inbreed::batch
