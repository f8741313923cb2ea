// Renumbering a pedigree table in parent-before-offspring order, and naming its loops.
#include "batch/PedigreeTable.h"

#include <algorithm>

#include "batch/engine/AncestryOrder.h"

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

template <typename T>
void Permute(std::vector<T>& values, const std::vector<AnimalNumber>& order) {
  std::vector<T> sorted;
  sorted.reserve(values.size());
  sorted.push_back(values[0]);
  for (AnimalNumber animal : order) sorted.push_back(std::move(values[animal]));
  values.swap(sorted);
}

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

bool SortByAncestry(PedigreeTable& table, Findings& findings) {
  // Parents numbered before their offspring already: the order is the numbering (one pass
  // through the parents in turn, where the search for an order jumps about them).
  bool parentsFirst = true;
  for (AnimalNumber animal = 1; animal <= table.Count() && parentsFirst; ++animal)
    parentsFirst = table.parents.sire[animal] < animal && table.parents.dam[animal] < animal;
  if (parentsFirst) return true;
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
  const std::vector<AnimalNumber>& order = sorted.order;
  bool alreadySorted = true;
  for (std::size_t i = 0; i < order.size() && alreadySorted; ++i) alreadySorted = order[i] == i + 1;
  if (alreadySorted) return true;
  std::vector<AnimalNumber> position(order.size() + 1, 0);
  for (std::size_t i = 0; i < order.size(); ++i) position[order[i]] = static_cast<AnimalNumber>(i + 1);

  Permute(table.name, order);
  if (table.nameIndex) table.nameIndex->Renumber(position);
  table.builtIndex.reset();
  Permute(table.line, order);
  Permute(table.flags, order);
  for (auto& column : table.kept) Permute(column, order);
  for (auto* parent : {&table.parents.sire, &table.parents.dam}) {
    Permute(*parent, order);
    for (AnimalNumber& number : *parent) number = position[number];
  }
  for (AnimalNumber& animal : table.inputOrder) animal = position[animal];
  return true;
}

}  // namespace inbreed::batch
