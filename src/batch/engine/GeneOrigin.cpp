// Contributions are followed on the ancestors of the reference population alone, with an
// unknown parent of its own for every animal with one known parent, so that every gene of the
// reference population comes from exactly one founder.
//
// An ancestor's marginal contribution is the share of the reference population's genes whose
// line of descent passes through it and through no ancestor chosen before: the flow from the
// reference population down to it, stopped at chosen ancestors, times the share of its own
// genes that comes from none of them. The ancestor with the largest marginal contribution is
// chosen, oldest first among equals. Choosing one only lowers the others' contributions, and
// the contributions of all ancestors ever chosen add up to 1, so once a contribution of q is
// chosen with R of the genes unexplained, the rest can add at most q R to the sum of squares.
//
// One pass over the ancestors gives every marginal contribution. Choosing an ancestor leaves
// the contribution of every animal that is neither its ancestor nor its descendant as it was,
// so after a pass the leading candidates are chosen in turn for as long as each is unrelated
// to those chosen since the pass.
#include "batch/engine/GeneOrigin.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace inbreed::batch {

namespace {

constexpr std::uint32_t None = std::numeric_limits<std::uint32_t>::max();
// Candidates taken from one pass, and the ancestors traced to tell whether two are related.
constexpr std::size_t CandidatesPerPass = 64;
constexpr std::size_t TraceBudget = 1 << 16;

// The ancestors of the reference population and the reference population itself, numbered
// from 0 with parents first; the unknown parents of animals with one known parent come first.
struct AncestorGraph {
  std::vector<std::uint32_t> sire, dam;  // None: no parent
  std::vector<double> weight;            // 1/N for an animal of the reference population
  std::vector<std::uint8_t> candidate;   // an ancestor of the reference population, or a founder
  std::size_t Size() const { return sire.size(); }
};

AncestorGraph BuildGraph(const SortedPedigree& pedigree, std::span<const AnimalNumber> reference) {
  enum : std::uint8_t { InReference = 1, Ancestor = 2 };
  const AnimalNumber count = pedigree.Count();
  std::vector<std::uint8_t> role(count + 1, 0);
  for (AnimalNumber a : reference) role[a] |= InReference;
  std::size_t members = 0, phantoms = 0;
  for (AnimalNumber a = count; a >= 1; --a) {
    if (role[a] == 0) continue;
    ++members;
    const AnimalNumber sire = pedigree.sire[a], dam = pedigree.dam[a];
    role[sire] |= Ancestor;
    role[dam] |= Ancestor;
    if ((sire == UnknownParent) != (dam == UnknownParent)) ++phantoms;
  }

  AncestorGraph graph;
  const std::size_t size = members + phantoms;
  graph.sire.assign(size, None);
  graph.dam.assign(size, None);
  graph.weight.assign(size, 0.0);
  graph.candidate.assign(size, 1);
  std::vector<std::uint32_t> node(count + 1, None);
  std::uint32_t nextPhantom = 0, next = static_cast<std::uint32_t>(phantoms);
  const double share = 1.0 / static_cast<double>(reference.size());
  for (AnimalNumber a = 1; a <= count; ++a) {
    if (role[a] == 0) continue;
    const std::uint32_t k = next++;
    node[a] = k;
    const AnimalNumber sire = pedigree.sire[a], dam = pedigree.dam[a];
    graph.sire[k] = sire != UnknownParent ? node[sire] : None;
    graph.dam[k] = dam != UnknownParent ? node[dam] : None;
    if (graph.sire[k] == None && graph.dam[k] != None) graph.sire[k] = nextPhantom++;
    else if (graph.dam[k] == None && graph.sire[k] != None) graph.dam[k] = nextPhantom++;
    if (role[a] & InReference) graph.weight[k] = share;
    // A member of the reference population that is nobody's ancestor here brings no genes
    // of its own unless it is a founder.
    graph.candidate[k] = (role[a] & Ancestor) != 0 || graph.sire[k] == None;
  }
  assert(next == size && nextPhantom == phantoms);
  return graph;
}

class AncestorChoice {
 public:
  explicit AncestorChoice(const AncestorGraph& graph)
      : graph_(graph),
        flow_(graph.Size()),
        fromChosen_(graph.Size()),
        chosen_(graph.Size(), 0),
        chosenInPass_(graph.Size(), 0),
        aboveChosen_(graph.Size(), 0),
        traced_(graph.Size(), 0) {}

  // The share of the reference population's genes passing through each animal, stopped at
  // the ancestors chosen so far.
  const std::vector<double>& Flow() {
    flow_ = graph_.weight;
    for (std::size_t k = graph_.Size(); k-- > 0;) {
      if (chosen_[k] || flow_[k] == 0) continue;
      if (graph_.sire[k] != None) flow_[graph_.sire[k]] += 0.5 * flow_[k];
      if (graph_.dam[k] != None) flow_[graph_.dam[k]] += 0.5 * flow_[k];
    }
    return flow_;
  }

  // The leading candidates by marginal contribution, largest first, oldest first among equals.
  std::vector<std::pair<double, std::uint32_t>> Candidates() {
    Flow();
    for (std::size_t k = 0; k < graph_.Size(); ++k) {
      if (chosen_[k]) {
        fromChosen_[k] = 1.0;
        continue;
      }
      double share = 0;
      if (graph_.sire[k] != None) share += 0.5 * fromChosen_[graph_.sire[k]];
      if (graph_.dam[k] != None) share += 0.5 * fromChosen_[graph_.dam[k]];
      fromChosen_[k] = share;
    }
    std::vector<std::pair<double, std::uint32_t>> leading;
    for (std::uint32_t k = 0; k < graph_.Size(); ++k) {
      if (chosen_[k] || !graph_.candidate[k]) continue;
      const double contribution = flow_[k] * (1.0 - fromChosen_[k]);
      if (contribution > 0) leading.emplace_back(contribution, k);
    }
    const auto order = [](const auto& x, const auto& y) {
      return x.first != y.first ? x.first > y.first : x.second < y.second;
    };
    const std::size_t kept = std::min(CandidatesPerPass, leading.size());
    std::partial_sort(leading.begin(), leading.begin() + static_cast<std::ptrdiff_t>(kept), leading.end(), order);
    leading.resize(kept);
    ++pass_;
    untold_ = false;
    return leading;
  }

  // Chooses `k` unless it is an ancestor or a descendant of one chosen since the last pass
  // (or that cannot be told cheaply); the first candidate of a pass is always chosen.
  bool TryChoose(std::uint32_t k, bool first) {
    if (!first && (untold_ || aboveChosen_[k] == pass_)) return false;
    ++trace_;
    stack_.assign(1, k);
    ancestors_.clear();
    while (!stack_.empty()) {
      const std::uint32_t x = stack_.back();
      stack_.pop_back();
      if (x != k) {
        if (chosenInPass_[x] == pass_) return false;
        ancestors_.push_back(x);
        if (ancestors_.size() > TraceBudget) {
          if (!first) return false;
          untold_ = true;  // its ancestors are not all marked: the pass ends with it
          return Choose(k);
        }
        if (chosen_[x]) continue;  // lines of descent through a chosen ancestor are explained
      }
      for (std::uint32_t parent : {graph_.sire[x], graph_.dam[x]})
        if (parent != None && traced_[parent] != trace_) {
          traced_[parent] = trace_;
          stack_.push_back(parent);
        }
    }
    for (std::uint32_t x : ancestors_) aboveChosen_[x] = pass_;
    return Choose(k);
  }

 private:
  bool Choose(std::uint32_t k) {
    chosen_[k] = 1;
    chosenInPass_[k] = pass_;
    aboveChosen_[k] = pass_;
    return true;
  }

  const AncestorGraph& graph_;
  std::vector<double> flow_, fromChosen_;
  std::vector<std::uint8_t> chosen_;
  // Stamped with the pass (or the trace) that set them, so they need no clearing.
  std::vector<std::uint32_t> chosenInPass_, aboveChosen_, traced_;
  std::uint32_t pass_ = 0, trace_ = 0;
  bool untold_ = false;
  std::vector<std::uint32_t> stack_, ancestors_;
};

}  // namespace

GeneOrigin TraceGeneOrigin(const SortedPedigree& pedigree, std::span<const AnimalNumber> reference,
                           const GeneOriginLimits& limits) {
  GeneOrigin origin;
  origin.referenceAnimals = reference.size();
  if (reference.empty()) {
    origin.effectiveFounders = origin.effectiveAncestors = std::numeric_limits<double>::quiet_NaN();
    return origin;
  }
  const AncestorGraph graph = BuildGraph(pedigree, reference);
  AncestorChoice choice(graph);

  const std::vector<double>& flow = choice.Flow();
  double founderSquares = 0;
  for (std::size_t k = 0; k < graph.Size(); ++k)
    if (graph.sire[k] == None && graph.dam[k] == None) {
      ++origin.founders;
      founderSquares += flow[k] * flow[k];
    }
  origin.effectiveFounders = 1.0 / founderSquares;

  double squares = 0;
  bool done = false;
  while (!done) {
    const auto candidates = choice.Candidates();
    if (candidates.empty()) break;  // every gene explained
    for (std::size_t i = 0; i < candidates.size() && !done; ++i) {
      const auto [contribution, k] = candidates[i];
      if (!choice.TryChoose(k, i == 0)) break;
      ++origin.ancestors;
      origin.explained += contribution;
      squares += contribution * contribution;
      const double unexplained = std::max(0.0, 1.0 - origin.explained);
      if (contribution * unexplained <= limits.tolerance * squares) done = true;
      else if (origin.ancestors >= limits.maximumAncestors) done = true, origin.ancestorsComplete = false;
    }
  }
  origin.effectiveAncestors = 1.0 / squares;
  return origin;
}

}  // namespace inbreed::batch
