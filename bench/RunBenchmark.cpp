// The timing tool: generates pedigrees of the asked sizes from a seed (kept in a work folder
// for later runs), runs `inbreed inbreeding` on each, and reports the wall time and the peak
// memory of the whole process, best of several runs.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "PedigreeGenerator.h"

extern char** environ;

namespace {

struct Measurement {
  double seconds = 0;
  long peakKilobytes = 0;
  int status = -1;
};

Measurement RunInbreeding(const std::string& binary, const std::string& pedigree, const std::string& output) {
  std::vector<std::string> words = {binary, "inbreeding", pedigree, "--output", output};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  Measurement result;
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, binary.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return result;
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.peakKilobytes = usage.ru_maxrss;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Generates in a child process, so that the generator's memory never counts towards this
// process, whose peak a spawned inbreed would otherwise inherit in its own figure.
bool GenerateApart(const inbreed::bench::GeneratorSettings& settings, const std::string& path) {
  const pid_t child = fork();
  if (child == 0) _exit(inbreed::bench::WritePedigree(settings, path) ? 0 : 1);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Times `inbreed inbreeding` on generated pedigrees."};
  std::vector<std::uint64_t> sizes = {10'000, 100'000, 1'000'000, 10'000'000};
  std::vector<std::uint32_t> depths = {20};
  std::string folder = "bench-pedigrees", binary = INBREED_BINARY, generateOnly;
  int runs = 3;
  bool shuffled = false;
  std::uint32_t siresPerCohort = inbreed::bench::GeneratorSettings{}.newSiresPerCohort;
  std::uint64_t seed = 1;
  app.add_option("--sizes", sizes, "Numbers of animals")->delimiter(',');
  app.add_option("--generations", depths, "Generations deep (several give several tables)")->delimiter(',');
  app.add_option("--folder", folder, "Where the generated pedigrees are kept");
  app.add_option("--runs", runs, "Runs of each size; the best is reported");
  app.add_option("--seed", seed, "Seed of the generator");
  app.add_option("--inbreed", binary, "The inbreed program to time");
  app.add_flag("--unsorted", shuffled, "Shuffle the lines of the generated pedigrees");
  app.add_option("--sires-per-cohort", siresPerCohort, "Sons kept for breeding from each cohort");
  app.add_option("--generate", generateOnly, "Only write one pedigree (first size and depth) to this file");
  std::string output;
  app.add_option("--output", output, "Where inbreed writes its result (default: a file in the folder, removed after)");
  CLI11_PARSE(app, argc, argv);
  const bool removeOutput = output.empty();
  if (output.empty()) output = folder + "/inbreeding.csv";

  if (!generateOnly.empty()) {
    inbreed::bench::GeneratorSettings settings;
    settings.animals = sizes.front();
    settings.generations = depths.front();
    settings.seed = seed;
    settings.shuffled = shuffled;
    settings.newSiresPerCohort = siresPerCohort;
    return inbreed::bench::WritePedigree(settings, generateOnly) ? 0 : 1;
  }
  mkdir(folder.c_str(), 0755);
  std::printf("%s input\n\n", shuffled ? "Unsorted" : "Sorted");
  std::printf("| animals | generations | input MB | time s | peak memory MB | bytes/animal beyond input |\n");
  std::printf("|--:|--:|--:|--:|--:|--:|\n");
  for (std::uint32_t depth : depths) {
    for (std::uint64_t size : sizes) {
      const std::string path = folder + "/pedigree-" + std::to_string(size) + "-" + std::to_string(depth) + "-" +
                               std::to_string(seed) + "-" + std::to_string(siresPerCohort) + (shuffled ? "-unsorted" : "") + ".csv";
      struct stat info {};
      if (stat(path.c_str(), &info) != 0) {
        inbreed::bench::GeneratorSettings settings;
        settings.animals = size;
        settings.generations = depth;
        settings.seed = seed;
        settings.shuffled = shuffled;
        settings.newSiresPerCohort = siresPerCohort;
        if (!GenerateApart(settings, path)) {
          std::fprintf(stderr, "cannot write %s\n", path.c_str());
          return 1;
        }
        stat(path.c_str(), &info);
      }
      Measurement best;
      for (int run = 0; run < runs; ++run) {
        const Measurement m = RunInbreeding(binary, path, output);
        if (m.status != 0) {
          std::fprintf(stderr, "inbreed failed on %s (status %d)\n", path.c_str(), m.status);
          return 1;
        }
        if (run == 0 || m.seconds < best.seconds) best.seconds = m.seconds;
        best.peakKilobytes = std::max(best.peakKilobytes, m.peakKilobytes);
      }
      const double inputMb = static_cast<double>(info.st_size) / 1e6;
      const double peakMb = static_cast<double>(best.peakKilobytes) * 1024.0 / 1e6;
      const double beyond = (static_cast<double>(best.peakKilobytes) * 1024.0 - static_cast<double>(info.st_size)) /
                            static_cast<double>(size);
      std::printf("| %llu | %u | %.1f | %.3f | %.1f | %.0f |\n", static_cast<unsigned long long>(size), depth, inputMb,
                  best.seconds, peakMb, beyond);
      std::fflush(stdout);
    }
  }
  if (removeOutput) std::remove(output.c_str());
  return 0;
}
