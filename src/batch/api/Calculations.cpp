// Each calculation reads what the matching batch command reads and calls the same engine
// functions in the same order; only the writing is left to the caller.
#include "batch/Calculations.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <optional>
#include <utility>
#include <unordered_map>

#include "batch/AnimalTraits.h"
#include "batch/CheckSummary.h"
#include "batch/NameIndex.h"
#include "batch/engine/AInverse.h"
#include "batch/engine/Inbreeding.h"
#include "batch/engine/LivePairs.h"
#include "batch/engine/Matings.h"
#include "batch/engine/PairRelationships.h"
#include "batch/engine/RelationshipColumns.h"

namespace inbreed::api {

namespace {

// The engine's settings, with the checkpoint asked between batches of sires too. What it
// throws there is kept until the engine has stopped its threads, and thrown again by Rethrow.
struct Stopping {
  explicit Stopping(const Work& work) : work(work) {}
  batch::InbreedingSettings Settings() {
    batch::InbreedingSettings settings{.pool = &work.pool, .progress = work.progress};
    if (work.checkpoint)
      settings.stop = [this] {
        try {
          work.checkpoint();
          return false;
        } catch (...) {
          thrown = std::current_exception();
          return true;
        }
      };
    return settings;
  }
  void Rethrow() const {
    if (thrown) std::rethrow_exception(thrown);
  }
  const Work& work;
  std::exception_ptr thrown;
};

Work WorkOf(const Request& request, const Pedigree& pedigree) {
  return {.pool = *pedigree.pool, .progress = Progress(request), .checkpoint = request.checkpoint};
}

// The numbers of `names`, or a refusal naming the first that is no animal of the pedigree.
Outcome Look(const batch::NameIndex& index, const batch::PedigreeTable& table, const std::vector<std::string>& names,
             batch::OutcomeKind refusal, std::vector<AnimalNumber>& numbers) {
  for (const std::string& name : names) {
    const AnimalNumber animal = index.Find(name);
    if (animal == batch::UnknownParent)
      return {refusal, "animal " + name + " is not in " + table.source};
    numbers.push_back(animal);
  }
  return Outcome::Done();
}

// Each animal once, in the order first given, as the candidate lists of `mate` are read.
std::vector<AnimalNumber> Once(std::vector<AnimalNumber> animals, AnimalNumber count) {
  std::vector<std::uint8_t> seen(static_cast<std::size_t>(count) + 1, 0);
  std::erase_if(animals, [&](AnimalNumber a) { return std::exchange(seen[a], 1) != 0; });
  return animals;
}

}  // namespace

std::vector<double> ComputeInbreeding(const batch::SortedPedigree& pedigree, std::vector<double> known,
                                      const Work& work, const std::vector<AnimalNumber>* of) {
  Stopping stopping(work);
  std::vector<double> inbreeding =
      of != nullptr ? batch::ComputeInbreedingOfAncestors(pedigree, known, *of, stopping.Settings())
                    : batch::ComputeInbreeding(pedigree, std::move(known), stopping.Settings());
  stopping.Rethrow();
  return inbreeding;
}

std::vector<double> ComputePairRelationships(const batch::SortedPedigree& pedigree, std::vector<double> known,
                                             std::span<const batch::AnimalPair> pairs, const Work& work,
                                             const std::function<void(double)>& pairsProgress,
                                             std::vector<double>& inbreeding) {
  Stopping stopping(work);
  std::optional<batch::InbreedingAndPairs> both = batch::PairsByLiveParents(pedigree, known, pairs, stopping.Settings());
  stopping.Rethrow();
  if (both) {
    inbreeding = std::move(both->inbreeding);
    return std::move(both->additive);
  }
  std::vector<AnimalNumber> animals;
  animals.reserve(2 * pairs.size());
  for (const batch::AnimalPair& pair : pairs) animals.insert(animals.end(), {pair.animal, pair.other});
  inbreeding = ComputeInbreeding(pedigree, std::move(known), work, &animals);
  return batch::PairRelationships(pedigree, inbreeding, pairs, work.pool, pairsProgress);
}

std::vector<double> Inbreeding(const Request& request, const Pedigree& pedigree) {
  assert(pedigree.sorted);
  return ComputeInbreeding(pedigree.table.parents, pedigree.known, WorkOf(request, pedigree));
}

Outcome CheckInvertible(const batch::AInverse& inverse, const batch::PedigreeTable& table) {
  if (const AnimalNumber animal = inverse.FirstWithoutVariance(); animal != batch::UnknownParent)
    return Outcome::PedigreeError(batch::SingularMessage(table.name[animal]));
  return Outcome::Done();
}

Outcome MakeAInverse(const batch::PedigreeTable& table, const std::vector<double>& inbreeding,
                     std::unique_ptr<batch::AInverse>& inverse, batch::WorkerPool* pool) {
  inverse = std::make_unique<batch::AInverse>(table.parents, inbreeding, pool);
  return CheckInvertible(*inverse, table);
}

Outcome AInverseMatrix(const Request& request, const Pedigree& pedigree, SparseInverse& inverse) {
  const batch::PedigreeTable& table = pedigree.table;
  std::unique_ptr<batch::AInverse> made;
  if (Outcome invertible = MakeAInverse(table, Inbreeding(request, pedigree), made, pedigree.pool.get());
      !invertible.IsDone())
    return invertible;
  const batch::AInverse& matrix = *made;
  const std::uint64_t entries = matrix.LowerTriangleEntries(pedigree.pool.get());
  inverse.columnStart.assign(1, 0);
  inverse.columnStart.reserve(table.Count() + 1);
  inverse.row.reserve(entries);
  inverse.value.reserve(entries);
  std::vector<batch::MatrixEntry> row;
  for (AnimalNumber animal = 1; animal <= table.Count(); ++animal) {
    matrix.Row(animal, row);
    for (const batch::MatrixEntry& entry : row) {
      inverse.row.push_back(static_cast<std::int32_t>(entry.column - 1));
      inverse.value.push_back(entry.value);
    }
    inverse.columnStart.push_back(static_cast<std::int64_t>(inverse.row.size()));
  }
  inverse.logDeterminant = matrix.LogDeterminant();
  return Outcome::Done();
}

Outcome RelationshipRows(const Request& request, const Pedigree& pedigree, const std::vector<std::string>& names,
                         Relationships& result) {
  const batch::PedigreeTable& table = pedigree.table;
  std::vector<AnimalNumber> animals;
  if (Outcome found = Look(batch::NameIndex::Of(table.name), table, names, batch::OutcomeKind::UsageError, animals);
      !found.IsDone())
    return found;
  const std::vector<double> inbreeding = Inbreeding(request, pedigree);
  const std::vector<AnimalNumber> everyone = table.AllAnimals();
  batch::RelationshipColumns columns(table.parents, inbreeding);
  for (std::size_t start = 0; start < animals.size(); start += batch::RelationshipColumns::Lanes) {
    const std::size_t used = std::min<std::size_t>(batch::RelationshipColumns::Lanes, animals.size() - start);
    columns.Compute(std::span<const AnimalNumber>(animals.data() + start, used), table.Count());
    for (std::size_t lane = 0; lane < used; ++lane) {
      const AnimalNumber animal = animals[start + lane];
      for (const AnimalNumber other : everyone) {
        const double additive = columns.Relationship(static_cast<int>(lane), other);
        result.animal.push_back(animal);
        result.other.push_back(other);
        result.additive.push_back(additive);
        result.coefficient.push_back(batch::CoefficientOfRelationship(additive, inbreeding[animal], inbreeding[other]));
      }
    }
    if (request.checkpoint) request.checkpoint();
  }
  return Outcome::Done();
}

Outcome RelationshipPairs(const Request& request, const Pedigree& pedigree, const std::vector<std::string>& first,
                          const std::vector<std::string>& second, Relationships& result) {
  assert(first.size() == second.size());
  const batch::PedigreeTable& table = pedigree.table;
  const batch::NameIndex index = batch::NameIndex::Of(table.name);
  if (Outcome found = Look(index, table, first, batch::OutcomeKind::PedigreeError, result.animal); !found.IsDone())
    return found;
  if (Outcome found = Look(index, table, second, batch::OutcomeKind::PedigreeError, result.other); !found.IsDone())
    return found;
  std::vector<batch::AnimalPair> pairs(first.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = {result.animal[i], result.other[i]};
  std::vector<double> inbreeding;
  result.additive = ComputePairRelationships(table.parents, pedigree.known, pairs, WorkOf(request, pedigree),
                                             Progress(request), inbreeding);
  for (std::size_t i = 0; i < pairs.size(); ++i)
    result.coefficient.push_back(batch::CoefficientOfRelationship(result.additive[i], inbreeding[pairs[i].animal],
                                                                  inbreeding[pairs[i].other]));
  return Outcome::Done();
}

CheckReport Check(const Request& request, const Pedigree& pedigree, int maxInterval) {
  const batch::PedigreeTable& table = pedigree.table;
  batch::Findings findings = pedigree.findings;
  batch::CheckAnimalTraits(table, pedigree.population.traits, maxInterval, findings);
  CheckReport report;
  report.errors = findings.HasErrors() || pedigree.baseFindings.HasErrors();
  std::unordered_map<std::uint32_t, AnimalNumber> animalOf;
  for (AnimalNumber animal = 1; animal <= table.Count(); ++animal)
    if (table.HasOwnLine(animal)) animalOf.emplace(table.line[animal], animal);
  for (const batch::Finding& finding : findings.Kept()) {
    const auto found = animalOf.find(finding.line);
    report.findings.push_back({finding.line, found == animalOf.end() ? batch::UnknownParent : found->second,
                               batch::IsError(finding.problem), std::string(batch::ProblemName(finding.problem)),
                               finding.message});
  }
  std::stable_sort(report.findings.begin(), report.findings.end(),
                   [](const CheckReport::Line& a, const CheckReport::Line& b) { return a.line < b.line; });
  for (std::size_t kind = 0; kind < batch::ProblemKinds; ++kind) {
    const auto problem = static_cast<batch::Problem>(kind);
    if (findings.KeptPerProblem() != 0 && findings.Count(problem) > findings.KeptPerProblem())
      report.notShown.emplace_back(batch::ProblemName(problem), findings.Count(problem) - findings.KeptPerProblem());
  }
  std::string summary;
  if (report.errors) {
    summary = batch::CheckSummary(table, pedigree.sorted, nullptr);
  } else {
    const std::vector<double> inbreeding = Inbreeding(request, pedigree);
    summary = batch::CheckSummary(table, pedigree.sorted, &inbreeding);
  }
  constexpr std::string_view Lead = "summary: ";
  report.summary = summary.substr(summary.starts_with(Lead) ? Lead.size() : 0);
  return report;
}

Outcome Mate(const Request& request, const Pedigree& pedigree, const std::vector<std::string>& sires,
             const std::vector<std::string>& dams, std::size_t best, Matings& result) {
  const batch::PedigreeTable& table = pedigree.table;
  const batch::NameIndex index = batch::NameIndex::Of(table.name);
  for (auto [names, numbers] : {std::pair{&sires, &result.sires}, std::pair{&dams, &result.dams}}) {
    if (Outcome found = Look(index, table, *names, batch::OutcomeKind::PedigreeError, *numbers); !found.IsDone())
      return found;
    *numbers = Once(std::move(*numbers), table.Count());
    if (numbers->empty()) return Outcome::UsageError(names == &sires ? "no sires" : "no dams");
  }
  // The relationships read the inbreeding of the columns' animals and their ancestors only.
  const std::span<const AnimalNumber> columns = batch::MatingColumns(result.sires, result.dams);
  const std::vector<AnimalNumber> columnAnimals(columns.begin(), columns.end());
  const std::vector<double> inbreeding =
      ComputeInbreeding(table.parents, pedigree.known, WorkOf(request, pedigree), &columnAnimals);
  std::vector<double> sum(result.sires.size(), 0.0);
  const auto add = [&](std::size_t s, std::size_t d, double a) {
    result.sire.push_back(static_cast<std::uint32_t>(s));
    result.dam.push_back(static_cast<std::uint32_t>(d));
    result.offspringInbreeding.push_back(0.5 * a);
  };
  if (best == 0) {
    batch::ForEachMating(
        table.parents, inbreeding, result.sires, result.dams, *pedigree.pool,
        [&](std::size_t s, std::size_t d, double a) {
          sum[s] += a;
          add(s, d, a);
        },
        Progress(request));
  } else {
    const auto chosen =
        batch::BestSires(table.parents, inbreeding, result.sires, result.dams, *pedigree.pool, best, sum, Progress(request));
    for (std::size_t d = 0; d < chosen.size(); ++d)
      for (const auto& [a, s] : chosen[d]) add(s, d, a);
  }
  for (const double total : sum) result.meanRelationship.push_back(total / static_cast<double>(result.dams.size()));
  result.warnings = CandidateWarnings(table, result.sires, result.dams, "sires", "dams", request.messagesPerProblem);
  return Outcome::Done();
}

std::vector<std::string> CandidateWarnings(const batch::PedigreeTable& table, const std::vector<AnimalNumber>& sires,
                                           const std::vector<AnimalNumber>& dams, std::string_view sireSource,
                                           std::string_view damSource, std::size_t limit) {
  enum : std::uint8_t { Sire = 1, Dam = 2 };
  std::vector<std::uint8_t> role(static_cast<std::size_t>(table.Count()) + 1, 0);
  for (AnimalNumber a = 1; a <= table.Count(); ++a) {
    role[table.parents.sire[a]] |= Sire;
    role[table.parents.dam[a]] |= Dam;
  }
  std::vector<std::uint8_t> listed(role.size(), 0);
  for (AnimalNumber s : sires) listed[s] |= Sire;
  for (AnimalNumber d : dams) listed[d] |= Dam;

  std::vector<std::string> lines;
  const auto warn = [&](std::string_view source, std::size_t& count, const std::string& message) {
    if (++count <= limit || limit == 0) lines.push_back(batch::Escaped(source) + ": warning: " + message);
  };
  const auto rest = [&](std::string_view source, std::size_t count, const char* what) {
    if (limit != 0 && count > limit)
      lines.push_back(batch::Escaped(source) + ": " + std::to_string(count - limit) + " more " + what + " not shown");
  };
  std::size_t sireDams = 0, damSires = 0, both = 0;
  for (AnimalNumber s : sires) {
    if (role[s] == Dam)
      warn(sireSource, sireDams, "candidate sire " + batch::Escaped(table.name[s]) + " is a dam in the pedigree, never a sire");
    if (listed[s] == (Sire | Dam))
      warn(sireSource, both,
           batch::Escaped(table.name[s]) + " is a candidate sire and a candidate dam: its pair with itself is a selfing");
  }
  rest(sireSource, sireDams, "candidate sires that are dams");
  rest(sireSource, both, "animals on both lists");
  for (AnimalNumber d : dams)
    if (role[d] == Sire)
      warn(damSource, damSires, "candidate dam " + batch::Escaped(table.name[d]) + " is a sire in the pedigree, never a dam");
  rest(damSource, damSires, "candidate dams that are sires");
  return lines;
}

}  // namespace inbreed::api
