// The intrinsic cost of a pedigree's shape, measured without the engine: how many distinct
// ancestors its animals and its sires have (the work of any exact method that walks each
// animal's ancestors, such as ancestor lists), the span a sire's relationship column covers
// (from his oldest ancestor to his youngest mate), the depth (longest line of descent) and how
// many parents are live at once (born, with offspring still to come: the window method's
// matrix is that number squared).
//
//   ancestor_counts [--sample K] PEDIGREE.csv
//
// The file is animal,sire,dam with a header, parents before their offspring, unknown parents
// empty. Ancestors are counted for every animal, or with --sample K for K animals and K sires
// taken at even steps through the birth order (the counts change smoothly with birth order,
// so the means are close to the whole's); sums are the means times the counts.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Pedigree {
  std::vector<std::uint32_t> sire{0}, dam{0};  // by birth order from 1; 0 unknown
  std::uint32_t Count() const { return static_cast<std::uint32_t>(sire.size() - 1); }
};

bool Read(const std::string& path, Pedigree& pedigree) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) return false;
  std::unordered_map<std::string, std::uint32_t> number;
  number.reserve(1 << 22);
  while (std::getline(in, line)) {
    const std::size_t first = line.find(','), second = line.find(',', first + 1);
    if (second == std::string::npos) return false;
    const auto parent = [&](const std::string& name) -> std::uint32_t {
      if (name.empty()) return 0;
      const auto found = number.find(name);
      if (found == number.end()) throw std::runtime_error("parent " + name + " after its offspring or missing");
      return found->second;
    };
    pedigree.sire.push_back(parent(line.substr(first + 1, second - first - 1)));
    pedigree.dam.push_back(parent(line.substr(second + 1)));
    number.emplace(line.substr(0, first), pedigree.Count());
  }
  return true;
}

// The distinct ancestors of one animal, and the oldest of them (its own number if none).
struct Ancestry {
  std::uint64_t count;
  std::uint32_t oldest;
};

class AncestorWalk {
 public:
  explicit AncestorWalk(const Pedigree& pedigree) : pedigree_(pedigree), seen_(pedigree.Count() + 1, 0) {}
  Ancestry Of(std::uint32_t animal) {
    ++stamp_;
    stack_.assign(1, animal);
    Ancestry ancestry{0, animal};
    while (!stack_.empty()) {
      const std::uint32_t a = stack_.back();
      stack_.pop_back();
      for (const std::uint32_t p : {pedigree_.sire[a], pedigree_.dam[a]}) {
        if (p == 0 || seen_[p] == stamp_) continue;
        seen_[p] = stamp_;
        ++ancestry.count;
        ancestry.oldest = std::min(ancestry.oldest, p);
        stack_.push_back(p);
      }
    }
    return ancestry;
  }

 private:
  const Pedigree& pedigree_;
  std::vector<std::uint32_t> seen_, stack_;
  std::uint32_t stamp_ = 0;
};

// Evenly spaced picks of at most `sample` among `items` (every one when sample is 0).
std::vector<std::size_t> Picks(std::size_t items, std::size_t sample) {
  std::vector<std::size_t> picks;
  const std::size_t k = sample == 0 || sample >= items ? items : sample;
  for (std::size_t i = 0; i < k; ++i) picks.push_back(i * items / k);
  return picks;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Ancestor counts, depth and live parents of a pedigree"};
  std::string path;
  std::size_t sample = 0;
  app.add_option("pedigree", path, "animal,sire,dam CSV, parents first")->required();
  app.add_option("--sample", sample, "animals and sires to walk, evenly spaced (0: all)");
  CLI11_PARSE(app, argc, argv);
  Pedigree pedigree;
  try {
    if (!Read(path, pedigree)) {
      std::cerr << "ancestor_counts: cannot read " << path << "\n";
      return 1;
    }
  } catch (const std::exception& error) {
    std::cerr << "ancestor_counts: " << error.what() << "\n";
    return 1;
  }
  const std::uint32_t n = pedigree.Count();

  // Depth, the last offspring of each parent, and the sires with their youngest mate.
  std::vector<std::uint32_t> depth(n + 1, 0), lastOffspring(n + 1, 0), youngestMate(n + 1, 0);
  std::uint64_t withBoth = 0;
  std::uint32_t deepest = 0;
  for (std::uint32_t a = 1; a <= n; ++a) {
    const std::uint32_t s = pedigree.sire[a], d = pedigree.dam[a];
    if (s != 0 || d != 0) depth[a] = 1 + std::max(s != 0 ? depth[s] : 0, d != 0 ? depth[d] : 0);
    deepest = std::max(deepest, depth[a]);
    if (s != 0) lastOffspring[s] = a;
    if (d != 0) lastOffspring[d] = a;
    if (s != 0 && d != 0) {
      ++withBoth;
      youngestMate[s] = std::max(youngestMate[s], d);
    }
  }
  std::vector<std::uint32_t> sires;
  for (std::uint32_t a = 1; a <= n; ++a)
    if (youngestMate[a] != 0) sires.push_back(a);

  // Live parents at each birth: born before it, with an offspring at or after it.
  std::vector<std::int64_t> change(n + 2, 0);
  std::uint64_t parents = 0;
  for (std::uint32_t a = 1; a <= n; ++a)
    if (lastOffspring[a] != 0) {
      ++parents;
      ++change[a + 1];
      --change[lastOffspring[a] + 1];
    }
  std::int64_t live = 0, mostLive = 0;
  double liveSum = 0;
  for (std::uint32_t a = 1; a <= n; ++a) {
    live += change[a];
    mostLive = std::max(mostLive, live);
    liveSum += static_cast<double>(live);
  }

  AncestorWalk walk(pedigree);
  double animalSum = 0, sireSum = 0, spanSum = 0;
  // By tenth of the birth order: sires walked, their ancestors and spans.
  double tenthSires[10] = {}, tenthAncestors[10] = {}, tenthSpans[10] = {};
  const std::vector<std::size_t> animalPicks = Picks(n, sample), sirePicks = Picks(sires.size(), sample);
  for (const std::size_t pick : animalPicks) animalSum += static_cast<double>(walk.Of(static_cast<std::uint32_t>(pick + 1)).count);
  for (const std::size_t pick : sirePicks) {
    const Ancestry ancestry = walk.Of(sires[pick]);
    const double span = youngestMate[sires[pick]] - std::min(ancestry.oldest, youngestMate[sires[pick]]) + 1;
    sireSum += static_cast<double>(ancestry.count);
    spanSum += span;
    const std::size_t tenth = std::min<std::size_t>(9, 10 * static_cast<std::size_t>(sires[pick] - 1) / n);
    tenthSires[tenth] += 1;
    tenthAncestors[tenth] += static_cast<double>(ancestry.count);
    tenthSpans[tenth] += span;
  }
  const double animalMean = animalSum / static_cast<double>(animalPicks.size());
  const double sireMean = sireSum / static_cast<double>(sirePicks.size());
  const double spanMean = spanSum / static_cast<double>(sirePicks.size());
  std::printf("animals %u, with both parents %llu, parents %llu, sires %zu\n", n,
              static_cast<unsigned long long>(withBoth), static_cast<unsigned long long>(parents), sires.size());
  std::printf("depth (longest line of descent) %u generations\n", deepest);
  std::printf("live parents: most %lld, mean %.0f; their matrix %.1f GB in doubles (%.1f GB a triangle)\n",
              static_cast<long long>(mostLive), liveSum / n, 8.0 * mostLive * mostLive / 1e9,
              4.0 * mostLive * mostLive / 1e9);
  std::printf("ancestors per animal: mean %.0f (%s %zu), sum over the animals %.3g\n", animalMean,
              animalPicks.size() == n ? "all" : "sample of", animalPicks.size(), animalMean * n);
  std::printf("ancestors per sire: mean %.0f (%s %zu), sum over the sires %.3g\n", sireMean,
              sirePicks.size() == sires.size() ? "all" : "sample of", sirePicks.size(), sireMean * sires.size());
  std::printf("sire column span (oldest ancestor to youngest mate): mean %.0f, sum over the sires %.3g\n", spanMean,
              spanMean * sires.size());
  std::printf("sires by tenth of the birth order: mean ancestors / mean span\n");
  for (int tenth = 0; tenth < 10; ++tenth)
    if (tenthSires[tenth] > 0)
      std::printf("  %d: %.0f / %.0f\n", tenth + 1, tenthAncestors[tenth] / tenthSires[tenth],
                  tenthSpans[tenth] / tenthSires[tenth]);
  return 0;
}
