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
// Each candidate keeps the contribution it last had, which bounds what it can have now, as
// does the flow through it; the candidate of the largest bound gets its contribution now from
// its own ancestors, and is chosen when that still beats every other bound; choosing it takes
// the genes through it from the flow of its ancestors by the same trace. The contributions of
// the candidates of the largest bounds are traced side by side, one a thread. Where the
// descendants of a chosen ancestor keep bounds far above what they now have (deep pedigrees),
// tracing them one by one would cost more than a pass over every candidate, which lowers all
// the bounds at once: it is made whenever the traces since the last one have reached more
// animals than there are.
#include "batch/engine/GeneOrigin.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "batch/engine/WorkerPool.h"

namespace inbreed::batch {

namespace {

constexpr std::uint32_t None = std::numeric_limits<std::uint32_t>::max();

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

// One thread's trace of an animal's ancestors: weight[x] is the share of the genes of `of`
// that come from x along lines through no chosen animal, for every x in `reached`, taken
// youngest first. It holds while `version` is the choice's.
struct AncestorTrace {
  std::uint32_t of = None;
  std::uint64_t version = 0;
  std::vector<double> weight;
  std::vector<std::uint32_t> reachedIn;  // the trace that last reached each animal
  std::uint32_t trace = 0;
  std::vector<std::uint32_t> reached, waiting;
};

class AncestorChoice {
 public:
  AncestorChoice(const AncestorGraph& graph, WorkerPool* pool)
      : graph_(graph), flow_(graph.weight), chosen_(graph.Size(), 0), pool_(pool),
        traces_(ThreadsWithinRoom(pool ? pool->Threads() : 1, graph.Size(), 16 * graph.Size())),
        known_(graph.Size(), 0.0), knownIn_(graph.Size(), 0) {
    for (std::size_t k = graph_.Size(); k-- > 0;) {
      if (flow_[k] == 0) continue;
      if (graph_.sire[k] != None) flow_[graph_.sire[k]] += 0.5 * flow_[k];
      if (graph_.dam[k] != None) flow_[graph_.dam[k]] += 0.5 * flow_[k];
    }
  }

  // The share of the reference population's genes passing through each animal and through
  // no chosen descendant of it.
  const std::vector<double>& Flow() const { return flow_; }

  // Animals whose contributions can be computed at once, one a thread.
  std::size_t Width() const { return traces_.size(); }

  // Whether the contribution of `k` with the ancestors chosen so far is known.
  bool Known(std::uint32_t k) const { return knownIn_[k] == version_; }

  // Computes the contributions of `animals` with the ancestors chosen so far, side by side.
  void Evaluate(std::span<const std::uint32_t> animals) {
    auto evaluate = [&](std::size_t i, unsigned thread) {
      const std::uint32_t k = animals[i];
      AncestorTrace& trace = traces_[thread];
      Spread(k, trace);
      double fromChosen = 0;
      for (std::uint32_t x : trace.reached)
        if (x != k && chosen_[x]) fromChosen += trace.weight[x];
      known_[k] = flow_[k] * (1.0 - fromChosen);
      knownIn_[k] = version_;
      traced_.fetch_add(trace.reached.size(), std::memory_order_relaxed);
    };
    if (pool_ && animals.size() > 1) pool_->Run(0, animals.size(), evaluate, static_cast<unsigned>(traces_.size()));
    else for (std::size_t i = 0; i < animals.size(); ++i) evaluate(i, 0);
  }

  // The marginal contribution of `k` with the ancestors chosen so far.
  double Contribution(std::uint32_t k) {
    if (!Known(k)) Evaluate(std::span<const std::uint32_t>(&k, 1));
    return known_[k];
  }

  // Animals traced since the last call of `Bounds`.
  std::size_t Traced() const { return traced_.load(std::memory_order_relaxed); }

  // Bounds of every animal's contribution with the ancestors chosen so far, from one pass over
  // them all: the flow through it times the share of its genes from no chosen ancestor. They
  // are summed in another order than a trace sums them, so each is raised by far more than
  // the rounding of either.
  const std::vector<double>& Bounds() {
    traced_.store(0, std::memory_order_relaxed);
    bounds_.resize(graph_.Size());
    for (std::size_t x = 0; x < graph_.Size(); ++x) {
      if (chosen_[x]) {
        bounds_[x] = 1;  // the share of its genes from chosen ancestors, for its offspring
        continue;
      }
      const std::uint32_t sire = graph_.sire[x], dam = graph_.dam[x];
      bounds_[x] = ((sire != None ? bounds_[sire] : 0.0) + (dam != None ? bounds_[dam] : 0.0)) / 2;
    }
    for (std::size_t x = 0; x < graph_.Size(); ++x)
      bounds_[x] = chosen_[x] ? 0.0 : flow_[x] * std::max(0.0, 1.0 - bounds_[x]) * (1 + 1e-9) + 1e-9;
    return bounds_;
  }

  // Chooses `k`: the genes passing through it no longer pass through its ancestors. The
  // trace that gave its contribution gives them.
  void Choose(std::uint32_t k) {
    AncestorTrace* traced = &traces_.front();
    for (AncestorTrace& trace : traces_)
      if (trace.of == k && trace.version == version_) traced = &trace;
    if (traced->of != k || traced->version != version_) Spread(k, *traced);
    for (std::uint32_t x : traced->reached)
      if (x != k) flow_[x] -= flow_[k] * traced->weight[x];
    chosen_[k] = 1;
    ++version_;
  }

 private:
  // Hands the genes of `k` to its ancestors, half to each parent, stopping at chosen
  // ancestors. Animals are numbered parents first, so taking them from the highest number
  // down finishes an animal before its parents; each parent then sums its offspring's
  // shares in the same order however the ancestors were found. They are found first, and
  // taken in order by a scan of the numbers below `k` when they are many of them, by a sort
  // when they are few.
  void Spread(std::uint32_t k, AncestorTrace& t) const {
    if (t.weight.empty()) {
      t.weight.assign(graph_.Size(), 0.0);
      t.reachedIn.assign(graph_.Size(), 0);
    }
    t.of = k;
    t.version = version_;
    ++t.trace;
    t.reached.clear();
    t.waiting.assign(1, k);
    t.reachedIn[k] = t.trace;
    while (!t.waiting.empty()) {
      const std::uint32_t x = t.waiting.back();
      t.waiting.pop_back();
      t.reached.push_back(x);
      t.weight[x] = 0;
      if (x != k && chosen_[x]) continue;
      for (std::uint32_t parent : {graph_.sire[x], graph_.dam[x]})
        if (parent != None && t.reachedIn[parent] != t.trace) {
          t.reachedIn[parent] = t.trace;
          t.waiting.push_back(parent);
        }
    }
    if (t.reached.size() * 8 > k) {
      t.reached.clear();
      for (std::uint32_t x = k + 1; x-- > 0;)
        if (t.reachedIn[x] == t.trace) t.reached.push_back(x);
    } else {
      std::sort(t.reached.begin(), t.reached.end(), std::greater<>());
    }
    t.weight[k] = 1.0;
    for (std::uint32_t x : t.reached) {
      if (x != k && chosen_[x]) continue;
      for (std::uint32_t parent : {graph_.sire[x], graph_.dam[x]})
        if (parent != None) t.weight[parent] += 0.5 * t.weight[x];
    }
  }

  const AncestorGraph& graph_;
  std::vector<double> flow_;
  std::vector<std::uint8_t> chosen_;
  WorkerPool* pool_;
  std::vector<AncestorTrace> traces_;  // one a thread
  std::uint64_t version_ = 1;         // counts the choices made, from 1
  std::vector<double> known_;         // contributions computed since the last choice
  std::vector<std::uint64_t> knownIn_;
  std::atomic<std::size_t> traced_{0};
  std::vector<double> bounds_;
};

}  // namespace

GeneOrigin TraceGeneOrigin(const SortedPedigree& pedigree, std::span<const AnimalNumber> reference,
                           const GeneOriginLimits& limits, WorkerPool* pool) {
  GeneOrigin origin;
  origin.referenceAnimals = reference.size();
  if (reference.empty()) {
    origin.effectiveFounders = origin.effectiveAncestors = std::numeric_limits<double>::quiet_NaN();
    return origin;
  }
  const AncestorGraph graph = BuildGraph(pedigree, reference);
  AncestorChoice choice(graph, pool);

  const std::vector<double>& flow = choice.Flow();
  double founderSquares = 0;
  for (std::size_t k = 0; k < graph.Size(); ++k)
    if (graph.sire[k] == None && graph.dam[k] == None) {
      ++origin.founders;
      founderSquares += flow[k] * flow[k];
    }
  origin.effectiveFounders = 1.0 / founderSquares;

  // Candidates by the largest contribution they can still have, oldest first among equals;
  // a candidate is chosen once its contribution now is no smaller than every other's bound.
  using Bound = std::pair<double, std::uint32_t>;
  const auto below = [](const Bound& x, const Bound& y) {
    return x.first != y.first ? x.first < y.first : x.second > y.second;
  };
  std::vector<Bound> bounds;
  for (std::uint32_t k = 0; k < graph.Size(); ++k)
    if (graph.candidate[k] && flow[k] > 0) bounds.emplace_back(flow[k], k);
  std::make_heap(bounds.begin(), bounds.end(), below);
  // A candidate's contribution is never above the flow through it, which each choice of one of
  // its descendants lowers: a bound above it drops to it without a trace.
  const auto lower = [&](Bound& bound) {
    if (choice.Known(bound.second) || !(flow[bound.second] < bound.first)) return false;
    bound.first = flow[bound.second];
    return true;
  };
  double squares = 0;
  while (!bounds.empty()) {
    // Where the traces since the last pass over every candidate have reached more animals than
    // there are, another pass lowers every bound: the candidates whose contributions have
    // fallen far, descendants of chosen ancestors among them, are then not traced one by one.
    if (choice.Traced() > graph.Size()) {
      const std::vector<double>& now = choice.Bounds();
      for (Bound& bound : bounds) bound.first = std::min(bound.first, now[bound.second]);
      std::make_heap(bounds.begin(), bounds.end(), below);
    }
    // The candidates of the largest bounds are those the steps to come look at first: their
    // contributions are computed together, one a thread.
    if (!choice.Known(bounds.front().second) && choice.Width() > 1) {
      std::vector<Bound> top;
      std::vector<std::uint32_t> batch;
      while (!bounds.empty() && top.size() < choice.Width()) {
        std::pop_heap(bounds.begin(), bounds.end(), below);
        top.push_back(bounds.back());
        bounds.pop_back();
        if (!lower(top.back()) && !choice.Known(top.back().second)) batch.push_back(top.back().second);
      }
      choice.Evaluate(batch);
      for (const Bound& b : top) {
        bounds.push_back(b);
        std::push_heap(bounds.begin(), bounds.end(), below);
      }
    }
    std::pop_heap(bounds.begin(), bounds.end(), below);
    if (lower(bounds.back())) {
      std::push_heap(bounds.begin(), bounds.end(), below);
      continue;
    }
    const std::uint32_t k = bounds.back().second;
    bounds.pop_back();
    const double contribution = choice.Contribution(k);
    if (!(contribution > 0)) continue;
    if (!bounds.empty() && below(Bound{contribution, k}, bounds.front())) {
      bounds.emplace_back(contribution, k);
      std::push_heap(bounds.begin(), bounds.end(), below);
      continue;
    }
    choice.Choose(k);
    ++origin.ancestors;
    origin.explained += contribution;
    squares += contribution * contribution;
    const double unexplained = std::max(0.0, 1.0 - origin.explained);
    if (contribution * unexplained <= limits.tolerance * squares) break;
    if (origin.ancestors >= limits.maximumAncestors) {
      origin.ancestorsComplete = false;
      break;
    }
  }
  origin.effectiveAncestors = 1.0 / squares;
  return origin;
}

}  // namespace inbreed::batch
