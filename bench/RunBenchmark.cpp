// The timing tool: generates pedigrees of the asked shapes and sizes from a seed (kept in a
// work folder for later runs), runs `inbreed inbreeding` (or one relationship row, or another
// command with the words given after `--`) on each with the asked numbers of threads, and
// reports the wall time and the peak memory of the whole process, best of several runs, with
// the machine's load. A run can be given a time cap, after which it is stopped.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>

#include "PedigreeGenerator.h"

extern char** environ;

namespace {

using inbreed::bench::GeneratorSettings;
using inbreed::bench::Shape;

struct Measurement {
  double seconds = 0;
  long peakKilobytes = 0;
  int status = -1;
  bool capped = false;  // stopped at the time cap
};

// Waits until the child ends or `cap` seconds have passed since `start`; false at the cap.
bool AwaitWithin(pid_t child, double cap, std::chrono::steady_clock::time_point start) {
  const int process = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  if (process < 0) return true;  // no way to watch it: the run has no cap
  bool ended = false;
  for (;;) {
    const double left = cap - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (left <= 0) break;
    pollfd watch{process, POLLIN, 0};
    const int ready = poll(&watch, 1, static_cast<int>(left * 1000) + 1);
    if (ready > 0) {
      ended = true;
      break;
    }
    if (ready < 0 && errno != EINTR) {
      ended = true;  // cannot watch any longer: wait for it without a cap
      break;
    }
  }
  close(process);
  return ended;
}

// Runs the command; `cap` seconds (0: none) after its start it is killed.
Measurement Run(std::vector<std::string> words, double cap) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  Measurement result;
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, words[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) return result;
  if (cap > 0 && !AwaitWithin(child, cap, start)) {
    kill(child, SIGKILL);
    result.capped = true;
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.peakKilobytes = usage.ru_maxrss;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Generates in a child process, so that the generator's memory never counts towards this
// process, whose peak a spawned inbreed would otherwise inherit in its own figure. The file
// takes its name only when whole, so that a generation cut short is never reused as a pedigree.
bool GenerateApart(const GeneratorSettings& settings, const std::string& path) {
  const std::string part = path + ".part";
  const pid_t child = fork();
  if (child == 0) _exit(inbreed::bench::WritePedigree(settings, part) ? 0 : 1);
  int status = 0;
  const bool written =
      child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (written && std::rename(part.c_str(), path.c_str()) == 0) return true;
  std::remove(part.c_str());
  return false;
}

// The 1-minute load average, as `uptime` shows it.
std::string Load() {
  std::ifstream file("/proc/loadavg");
  std::string load = "–";
  file >> load;
  return load;
}

std::string ShapeLayout(const GeneratorSettings& s) {
  switch (s.shape) {
    case Shape::Dairy:
      return "dairy, " + std::to_string(s.generations) + " cohorts";
    case Shape::Cohorts: {
      char text[96];
      std::snprintf(text, sizeof text, "%u cohorts, parents from the last %u, %g %% of males used", s.generations,
                    s.parentCohorts, 100 * s.malesUsed);
      return text;
    }
    case Shape::Chain:
      return "chain";
    case Shape::Random: {
      char text[96];
      std::snprintf(text, sizeof text, "random, parents from the last %u of %u cohorts' worth, every male a candidate",
                    s.parentCohorts, s.generations);
      return text;
    }
    case Shape::Closed: {
      char text[96];
      std::snprintf(text, sizeof text, "closed, %u a generation, parents from the last %u generations", s.population,
                    s.parentCohorts);
      return text;
    }
  }
  return "";
}

std::string ShapeName(const GeneratorSettings& s) { return ShapeLayout(s) + (s.shuffled ? ", lines shuffled" : ""); }

std::string FileName(const std::string& folder, const GeneratorSettings& s) {
  char text[160];
  // The closed shape's name also holds its generation size; the other shapes' names are as
  // they always were, so that pedigrees kept from earlier runs are found again.
  const std::string population = s.shape == Shape::Closed ? "-" + std::to_string(s.population) : "";
  std::snprintf(text, sizeof text, "%s/pedigree-%d-%llu-%u-%u-%u-%g-%llu%s%s.csv", folder.c_str(),
                static_cast<int>(s.shape), static_cast<unsigned long long>(s.animals), s.generations,
                s.newSiresPerCohort, s.parentCohorts, s.malesUsed, static_cast<unsigned long long>(s.seed),
                population.c_str(), s.shuffled ? "-unsorted" : "");
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Times `inbreed inbreeding` (or another command) on generated pedigrees."};
  std::vector<std::uint64_t> sizes = {10'000, 100'000, 1'000'000, 10'000'000};
  std::vector<std::uint32_t> depths = {20};
  std::vector<unsigned> threadCounts = {0};
  std::string folder = "bench-pedigrees", binary = INBREED_BINARY, generateOnly;
  int runs = 3;
  double cap = 0;
  bool row = false, prepare = false;
  std::string command = "inbreeding";
  std::vector<std::string> commandWords;
  GeneratorSettings base;
  const std::map<std::string, Shape> shapes = {{"dairy", Shape::Dairy}, {"cohorts", Shape::Cohorts}, {"chain", Shape::Chain},
                                            {"random", Shape::Random},     {"closed", Shape::Closed}};
  app.add_option("--shape", base.shape, "dairy, cohorts, chain, random or closed")->transform(CLI::CheckedTransformer(shapes));
  app.add_option("--sizes", sizes, "Numbers of animals")->delimiter(',');
  app.add_option("--generations", depths, "Birth cohorts (several give several tables)")->delimiter(',');
  app.add_option("--parent-cohorts", base.parentCohorts,
                 "cohorts, random, closed shapes: the cohorts (generations) before that parents come from");
  app.add_option("--males-used", base.malesUsed, "cohorts shape: share of their males each cohort uses");
  app.add_option("--population", base.population, "closed shape: animals a generation");
  app.add_option("--sires-per-cohort", base.newSiresPerCohort, "dairy shape: sons kept for breeding from each cohort");
  app.add_option("--threads", threadCounts, "--threads given to inbreed (0: none, its default)")->delimiter(',');
  app.add_option("--folder", folder, "Where the generated pedigrees are kept");
  app.add_option("--runs", runs, "Runs of each size; the best is reported");
  app.add_option("--seed", base.seed, "Seed of the generator");
  app.add_option("--inbreed", binary, "The inbreed program to time");
  app.add_flag("--unsorted", base.shuffled, "Shuffle the lines of the generated pedigrees");
  app.add_flag("--row", row, "Time one relationship row (of the last animal) instead of every inbreeding");
  app.add_option("--command", command, "The command to time, with the words after `--` after the pedigree");
  app.add_option("words", commandWords, "Further words of the command (after `--`)");
  app.add_option("--cap", cap, "Seconds after which a run is stopped and its cell reads \"over N s\" (0: none)");
  app.add_flag("--prepare", prepare, "Only generate each size's pedigree (if not kept yet) and print its path and its shape");
  app.add_option("--generate", generateOnly, "Only write one pedigree (first size and depth) to this file");
  std::string output;
  app.add_option("--output", output, "Where inbreed writes its result (default: a file in the folder, removed after)");
  CLI11_PARSE(app, argc, argv);
  const bool removeOutput = output.empty();
  if (output.empty()) output = folder + "/inbreeding.csv";

  if (!generateOnly.empty()) {
    GeneratorSettings settings = base;
    settings.animals = sizes.front();
    settings.generations = depths.front();
    return inbreed::bench::WritePedigree(settings, generateOnly) ? 0 : 1;
  }
  mkdir(folder.c_str(), 0755);
  if (row) command = "relationship";
  if (!prepare) {
    std::printf("| shape | animals | threads | input MB | time s | peak memory MB | bytes/animal beyond input | load |\n");
    std::printf("|---|--:|--:|--:|--:|--:|--:|--:|\n");
  }
  for (std::uint32_t depth : depths) {
    for (std::uint64_t size : sizes) {
      GeneratorSettings settings = base;
      settings.animals = size;
      settings.generations = depth;
      const std::string path = FileName(folder, settings);
      struct stat info {};
      if (stat(path.c_str(), &info) != 0) {
        if (!GenerateApart(settings, path)) {
          std::fprintf(stderr, "cannot write %s\n", path.c_str());
          return 1;
        }
        stat(path.c_str(), &info);
      }
      if (prepare) {
        std::printf("%s\t%s\n", path.c_str(), ShapeName(settings).c_str());
        continue;
      }
      for (const unsigned threads : threadCounts) {
        std::vector<std::string> words = {binary, command, path, "--output", output};
        if (row) words.push_back(inbreed::bench::AnimalId(size));
        words.insert(words.end(), commandWords.begin(), commandWords.end());
        if (threads != 0) words.insert(words.end(), {"--threads", std::to_string(threads)});
        Measurement best;
        for (int run = 0; run < runs; ++run) {
          // Each run writes a new file, as a first run does: replacing a file costs more (the
          // new one is forced to the disk before it takes the old one's name).
          std::remove(output.c_str());
          const Measurement m = Run(words, cap);
          if (m.capped) {
            best = m;
            break;  // a further run would be stopped too
          }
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
        char time[32], peak[32], perAnimal[32];
        // A stopped run's memory is only what it had reached: not shown.
        std::snprintf(time, sizeof time, best.capped ? "over %.0f s" : "%.3f", best.capped ? cap : best.seconds);
        std::snprintf(peak, sizeof peak, best.capped ? "–" : "%.1f", peakMb);
        std::snprintf(perAnimal, sizeof perAnimal, best.capped ? "–" : "%.0f", beyond);
        std::printf("| %s | %llu | %s | %.1f | %s | %s | %s | %s |\n", ShapeName(settings).c_str(),
                    static_cast<unsigned long long>(size), threads == 0 ? "idle cores" : std::to_string(threads).c_str(),
                    inputMb, time, peak, perAnimal, Load().c_str());
        std::fflush(stdout);
      }
    }
  }
  if (removeOutput) std::remove(output.c_str());
  return 0;
}
