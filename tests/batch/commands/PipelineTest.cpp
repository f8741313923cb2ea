// What every command that reads a pedigree shares: --threads, the one worker pool a job
// starts, the same bytes on any number of threads, nothing on standard output when it fails,
// its outputs put in place together, and the temporaries of killed runs cleared away.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "batch/engine/WorkerPool.h"
#include "support/BatchTest.h"
#include "support/GeneratedPedigree.h"

namespace inbreed::batch::testing {
namespace {

class BatchPipeline : public BatchTest {
 protected:
  void SetUp() override {
    pedigree_ = Write("herd.csv", Generate(8, 100, 5).csv);
    Write("sires.txt", "A6_0\nA6_2\nA7_4\n");
    Write("dams.txt", "A6_1\nA7_3\nA7_5\nA5_7\n");
    Write("pairs.csv", "A6_0,A7_3\nA5_7,A7_5\n");
    // Enough candidates and pairs for the relationship columns and the lines to be shared
    // among several threads.
    std::string sires, dams, pairs;
    for (int i = 0; i < 100; ++i) (i % 2 == 0 ? sires : dams) += "A7_" + std::to_string(i) + "\nA6_" + std::to_string(i) + "\n";
    for (int i = 0; i < 700; ++i)
      pairs += "A" + std::to_string(7 - i % 5) + "_" + std::to_string(i * 37 % 100) + ",A" + std::to_string(i % 8) + "_" +
               std::to_string(i * 11 % 100) + "\n";
    Write("many-sires.txt", sires);
    Write("many-dams.txt", dams);
    Write("many-pairs.csv", pairs);
  }

  // Every command that reads a pedigree, each writing its outputs into files named by `out`.
  std::vector<std::vector<std::string>> EveryCommand(const std::string& out) {
    const std::string p = pedigree_;
    const std::string inb = Path(out + "-herd");  // import adds .INB
    return {
        {"inbreeding", p, "-o", Path(out + ".F.csv")},
        {"relationship", p, "--pairs", Path("pairs.csv"), "-o", Path(out + ".R.csv")},
        {"relationship", p, "--pairs", Path("many-pairs.csv"), "-o", Path(out + ".pairs.csv")},
        {"matrix", p, "-o", Path(out + ".A.csv")},
        {"check", p, "--born", "born", "--sex", "sex", "-o", Path(out + ".check.txt")},
        {"ainverse", p, "-o", Path(out + ".Ainv")},
        {"ainverse", p, "--format", "mtx", "-o", Path(out + ".Ainv.mtx")},
        {"ainverse", p, "--names", "-o", Path(out + ".Ainv.names")},
        {"prune", p, "--keep", "A7_3", "A6_2", "-o", Path(out + ".pruned.csv")},
        {"prune", p, "--keep", "A4_3", "--descendants", "-o", Path(out + ".descendants.csv")},
        {"renumber", p, "-o", Path(out + ".coded.csv")},
        {"stats", p, "--born", "born", "-o", Path(out + ".stats.csv"), "--animals", Path(out + ".animals.csv")},
        {"mate", p, "--sires", Path("sires.txt"), "--dams", Path("dams.txt"), "-o", Path(out + ".mate.csv")},
        {"mate", p, "--sires", Path("many-sires.txt"), "--dams", Path("many-dams.txt"), "--mean-kinship", "-o",
         Path(out + ".matings.csv")},
        {"mate", p, "--sires", Path("many-dams.txt"), "--dams", Path("many-sires.txt"), "--best", "3", "-o",
         Path(out + ".best.csv")},
        // Fewer dams than sires: the dams give the columns.
        {"mate", p, "--sires", Path("many-sires.txt"), "--dams", Path("dams.txt"), "--best", "2", "--mean-kinship",
         "-o", Path(out + ".best-of-many.csv")},
        {"report", p, "--born", "born", "--sex", "sex", "-o", Path(out + ".html")},
        {"import", p, inb},
        {"export", Path("SAMPLE.INB"), "-o", Path(out + ".export.csv")},
    };
  }

  // The files of the folder whose names start with `out`, with their bytes.
  std::vector<std::pair<std::string, std::string>> Outputs(const std::string& out) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::directory_iterator(Path("")))
      if (entry.path().filename().string().starts_with(out))
        files.emplace_back(entry.path().filename().string().substr(out.size()), Read(entry.path().string()));
    std::sort(files.begin(), files.end());
    return files;
  }

  std::string pedigree_;
};

TEST_F(BatchPipeline, EveryCommandTakesThreadsStartsThemOnceAndWritesTheSameBytesOnAnyNumber) {
  Run({"import", pedigree_, Path("SAMPLE")});
  for (const unsigned threads : {1u, 2u, 7u}) {
    const std::string out = "t" + std::to_string(threads);
    for (std::vector<std::string> words : EveryCommand(out)) {
      words.insert(words.end(), {"--threads", std::to_string(threads)});
      const unsigned before = WorkerPool::ThreadsStarted();
      const CommandResult result = Run(words);
      EXPECT_EQ(result.status, 0) << words[0] << ": " << result.err;
      // One pool for the whole job: reading, computing and writing share its threads.
      EXPECT_EQ(WorkerPool::ThreadsStarted() - before, threads - 1) << words[0] << " on " << threads << " threads";
    }
  }
  const auto one = Outputs("t1");
  // With the code files, stats' origin, coancestry, generation interval and inbreeding rate
  // tables, mate's two mean kinship tables, and HERD.INB.
  EXPECT_EQ(one.size(), 29u);
  for (const char* other : {"t2", "t7"}) {
    const auto many = Outputs(other);
    ASSERT_EQ(many.size(), one.size()) << other;
    for (std::size_t k = 0; k < one.size(); ++k) {
      EXPECT_EQ(many[k].first, one[k].first);
      // The Matrix Market file names its code file, whose name differs by the run's prefix.
      std::string bytes = many[k].second;
      const std::string name = Path(other), first = Path("t1");
      for (std::size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + first.size()))
        bytes.replace(at, name.size(), first);
      EXPECT_TRUE(bytes == one[k].second) << other << one[k].first;
    }
  }
}

// A small closed population over many generations (200 animals a generation, parents from
// the last two, at random), the shape computed by the relationships among the live parents:
// the same bytes on any number of threads there too.
TEST_F(BatchPipeline, ASmallPopulationOverManyGenerationsGivesTheSameBytesOnAnyNumberOfThreads) {
  std::mt19937 random(29);
  std::string csv = "id,sire,dam\n", pairs;
  const int perGeneration = 200, generations = 60;
  for (int g = 0; g < generations; ++g)
    for (int k = 0; k < perGeneration; ++k) {
      std::string sire, dam;
      if (g >= 2) {
        const int from = (g - 2) * perGeneration;
        sire = "P" + std::to_string(from + 2 * static_cast<int>(random() % perGeneration));
        dam = "P" + std::to_string(from + 1 + 2 * static_cast<int>(random() % perGeneration));
      }
      csv += "P" + std::to_string(g * perGeneration + k) + "," + sire + "," + dam + "\n";
    }
  for (int i = 0; i < 50; ++i)
    pairs += "P" + std::to_string(11999 - i) + ",P" + std::to_string(11000 - 7 * i) + "\n";
  for (int i = 0; i < 5; ++i) pairs += "P" + std::to_string(11990 - 1000 * i) + ",P" + std::to_string(11990 - 1000 * i) + "\n";
  const std::string pedigree = Write("closed.csv", csv);
  Write("closed-pairs.csv", pairs);
  for (const unsigned threads : {1u, 2u, 7u}) {
    const std::string out = "c" + std::to_string(threads), t = std::to_string(threads);
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"inbreeding", pedigree, "-o", Path(out + ".F.csv"), "--threads", t},
          std::vector<std::string>{"ainverse", pedigree, "-o", Path(out + ".Ainv"), "--threads", t},
          std::vector<std::string>{"relationship", pedigree, "--pairs", Path("closed-pairs.csv"), "-o",
                                   Path(out + ".R.csv"), "--threads", t}}) {
      const CommandResult result = Run(words);
      EXPECT_EQ(result.status, 0) << words[0] << ": " << result.err;
    }
  }
  const auto one = Outputs("c1");
  ASSERT_EQ(one.size(), 4u);  // with A-inverse's code file
  const std::string inbreeding = Read(Path("c1.F.csv"));
  EXPECT_GT(std::stod(inbreeding.substr(inbreeding.rfind(',', inbreeding.size() - 2) + 1)), 0.01);  // inbred by now
  for (const char* other : {"c2", "c7"}) {
    const auto many = Outputs(other);
    ASSERT_EQ(many.size(), one.size()) << other;
    for (std::size_t k = 0; k < one.size(); ++k) EXPECT_TRUE(many[k].second == one[k].second) << other << one[k].first;
  }
  // The pairs' r and an animal's a with itself agree with the inbreeding the other command wrote.
  std::map<std::string, double> f;
  std::istringstream lines(inbreeding);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) f[line.substr(0, line.find(','))] = std::stod(line.substr(line.rfind(',') + 1));
  std::istringstream relationships(Read(Path("c1.R.csv")));
  std::getline(relationships, line);
  int withItself = 0;
  while (std::getline(relationships, line)) {
    std::istringstream fields(line);
    std::string animal, other, a, r;
    std::getline(fields, animal, ',');
    std::getline(fields, other, ',');
    std::getline(fields, a, ',');
    std::getline(fields, r, ',');
    EXPECT_NEAR(std::stod(r), std::stod(a) / std::sqrt((1 + f.at(animal)) * (1 + f.at(other))), 5e-6) << line;
    if (animal == other) {
      EXPECT_NEAR(std::stod(a), 1 + f.at(animal), 1e-6) << line;
      ++withItself;
    }
  }
  EXPECT_EQ(withItself, 5);
}

// Prune and the report of a pedigree with errors sort what they keep on the job's threads.
// A shuffled pedigree large enough to be cut among them gives the same bytes, and the same
// messages for a loop, on any number of threads, and the pruned lines come each after the
// kept lines of its parents, otherwise in the order of the input.
TEST_F(BatchPipeline, PruneAndAFaultyReportSortAShuffledPedigreeAlikeOnAnyNumberOfThreads) {
  const GeneratedPedigree generated = Generate(12, 600, 31);
  std::vector<std::string> lines;
  for (std::size_t at = generated.csv.find('\n') + 1; at < generated.csv.size();) {
    const std::size_t end = generated.csv.find('\n', at);
    lines.push_back(generated.csv.substr(at, end - at));
    at = end + 1;
  }
  std::mt19937 random(12);
  std::shuffle(lines.begin(), lines.end(), random);
  std::string shuffled = "id,sire,dam,born,sex\n";
  for (const std::string& line : lines) shuffled += line + "\n";
  const std::string pedigree = Write("shuffled.csv", shuffled);
  // A loop of two, and an offspring of it, among the same lines.
  const std::string looped = Write("looped.csv", shuffled + "L1,L2,,2011,M\nL2,L1,,2011,F\nL3,L1,A11_1,2012,M\n");
  std::string keep;
  for (const std::string& name : generated.names)
    if (std::stoi(name.substr(1)) >= 6) keep += name + "\n";  // cohorts 6 to 11
  const std::string keepFile = Write("keep.txt", keep);
  const std::string keepLoop = Write("keep-loop.txt", keep + "L3\n");

  std::vector<CommandResult> pruned, faulty, reports;
  for (const unsigned threads : {1u, 2u, 7u}) {
    const std::string t = std::to_string(threads);
    pruned.push_back(Run({"prune", pedigree, "--keep", keepFile, "--threads", t}));
    faulty.push_back(Run({"prune", looped, "--keep", keepLoop, "--threads", t}));
    const CommandResult report = Run({"report", looped, "-o", Path("report.html"), "--threads", t});
    EXPECT_EQ(report.status, 1) << report.err;
    reports.push_back({report.status, Read(Path("report.html")), report.err});
  }
  ASSERT_EQ(pruned[0].status, 0) << pruned[0].err;
  EXPECT_EQ(faulty[0].status, 1);
  EXPECT_NE(faulty[0].err.find("L1 is its own ancestor"), std::string::npos) << faulty[0].err;
  for (const auto* runs : {&pruned, &faulty, &reports})
    for (std::size_t k = 1; k < runs->size(); ++k) {
      EXPECT_EQ((*runs)[k].status, (*runs)[0].status);
      EXPECT_TRUE((*runs)[k].out == (*runs)[0].out) << k;
      EXPECT_EQ((*runs)[k].err, (*runs)[0].err);
    }

  // The order, found plainly: again and again the earliest kept line whose kept parents are out.
  std::map<std::string, std::size_t> lineOf;
  std::vector<std::array<std::string, 3>> fields;
  for (const std::string& line : lines) {
    std::array<std::string, 3> animal;
    std::size_t at = 0;
    for (std::string& field : animal) {
      const std::size_t comma = line.find(',', at);
      field = line.substr(at, comma - at);
      at = comma + 1;
    }
    lineOf[animal[0]] = fields.size();
    fields.push_back(animal);
  }
  std::vector<std::string> written;
  for (std::size_t at = pruned[0].out.find('\n') + 1; at < pruned[0].out.size();) {
    const std::size_t end = pruned[0].out.find('\n', at);
    written.push_back(pruned[0].out.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_GT(written.size(), 4096u);  // more than one task of the search on threads
  std::vector<bool> kept(lines.size(), false), out(lines.size(), false);
  for (const std::string& line : written) kept[lineOf.at(line.substr(0, line.find(',')))] = true;
  std::vector<std::size_t> waiting;
  std::vector<std::array<std::size_t, 2>> parentLine(lines.size());  // lines.size() for none kept
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (kept[k]) waiting.push_back(k);
    for (int p = 0; p < 2; ++p) {
      const auto line = lineOf.find(fields[k][1 + p]);
      parentLine[k][p] = line != lineOf.end() && kept[line->second] ? line->second : lines.size();
    }
  }
  out.push_back(true);
  std::vector<std::string> expected;
  while (!waiting.empty()) {
    auto ready = std::find_if(waiting.begin(), waiting.end(),
                              [&](std::size_t k) { return out[parentLine[k][0]] && out[parentLine[k][1]]; });
    ASSERT_NE(ready, waiting.end());
    out[*ready] = true;
    expected.push_back(lines[*ready]);
    waiting.erase(ready);
  }
  EXPECT_TRUE(written == expected);

  // The same lines kept as from the file in its parents-first order, with every ancestor and
  // with two generations of them.
  const std::string sorted = Write("sorted.csv", generated.csv);
  for (const std::vector<std::string>& limit : {std::vector<std::string>{}, std::vector<std::string>{"--generations", "2"}}) {
    std::vector<std::string> fromShuffled{"prune", pedigree, "--keep", keepFile}, fromSorted{"prune", sorted, "--keep", keepFile};
    fromShuffled.insert(fromShuffled.end(), limit.begin(), limit.end());
    fromSorted.insert(fromSorted.end(), limit.begin(), limit.end());
    const CommandResult a = Run(fromShuffled), b = Run(fromSorted);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    auto lineSet = [](const std::string& text) {
      std::multiset<std::string> set;
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        set.insert(text.substr(at, end - at));
        at = end + 1;
      }
      return set;
    };
    EXPECT_TRUE(lineSet(a.out) == lineSet(b.out)) << limit.size();
    if (!limit.empty()) EXPECT_LT(lineSet(a.out).size(), written.size());
  }
}

TEST_F(BatchPipeline, AFailedCommandWritesNothingOnStandardOutput) {
  const std::string missing = Path("no-such.csv");
  const std::string loop = Write("loop.csv", "animal,sire,dam\nA,B,\nB,A,\nC,A,B\n");
  const std::string text = Write("text.INB", "animal,sire,dam\n");
  struct Case {
    std::vector<std::string> words;
    int status;
  };
  const std::vector<Case> cases = {
      {{"inbreeding", missing}, 4},
      {{"inbreeding", loop}, 1},
      {{"relationship", pedigree_, "NOBODY"}, 2},
      {{"relationship", loop, "A"}, 1},
      {{"matrix", loop}, 1},
      {{"check", missing}, 4},
      {{"ainverse", loop, "--codes", Path("codes.csv")}, 1},
      {{"ainverse", missing, "--names"}, 4},
      {{"prune", pedigree_, "--keep", "NOBODY"}, 1},
      {{"prune", loop, "--keep", "C", "--descendants"}, 1},
      {{"renumber", loop, "--codes", Path("codes.csv")}, 1},
      {{"stats", loop}, 1},
      {{"mate", pedigree_, "--sires", missing, "--dams", Path("dams.txt")}, 4},
      {{"report", loop}, 1},
      {{"export", text}, 1},
      {{"inbreeding", pedigree_, "--threads", "0"}, 2},
  };
  for (const Case& c : cases) {
    const CommandResult result = Run(c.words);
    EXPECT_EQ(result.status, c.status) << c.words[0] << " " << c.words[1] << ": " << result.err;
    EXPECT_EQ(result.out, "") << c.words[0] << " " << c.words[1];
    EXPECT_NE(result.err, "") << c.words[0];
  }
}

TEST_F(BatchPipeline, OutputsArePutInPlaceTogetherOrNotAtAll) {
  // The main output fails (a full device): the side file of the same run keeps its earlier bytes.
  const std::string earlier = "earlier file\n";
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"stats", pedigree_, "-o", "/dev/full", "--animals", Path("animals.csv")},
        std::vector<std::string>{"ainverse", pedigree_, "-o", "/dev/full", "--codes", Path("animals.csv")},
        std::vector<std::string>{"renumber", pedigree_, "-o", "/dev/full", "--codes", Path("animals.csv")}}) {
    Write("animals.csv", earlier);
    const CommandResult result = Run(words);
    EXPECT_EQ(result.status, 4) << words[0];
    EXPECT_EQ(Read(Path("animals.csv")), earlier) << words[0];
  }
  // And a side file that fails takes the main output with it.
  Write("F.csv", earlier);
  EXPECT_EQ(Run({"stats", pedigree_, "-o", Path("F.csv"), "--animals", "/dev/full"}).status, 4);
  EXPECT_EQ(Read(Path("F.csv")), earlier);

  // A pair written together: the first output is never older than its side file, so that a
  // side file newer than its matrix shows a pair that a crash between the renames split.
  for (int run = 0; run < 3; ++run) {
    ASSERT_EQ(Run({"ainverse", pedigree_, "-o", Path("A.txt")}).status, 0);
    struct stat matrix {}, codes {};
    ASSERT_EQ(::stat(Path("A.txt").c_str(), &matrix), 0);
    ASSERT_EQ(::stat(Path("A.txt.codes").c_str(), &codes), 0);
    EXPECT_GE(std::chrono::seconds(matrix.st_mtim.tv_sec) + std::chrono::nanoseconds(matrix.st_mtim.tv_nsec),
              std::chrono::seconds(codes.st_mtim.tv_sec) + std::chrono::nanoseconds(codes.st_mtim.tv_nsec));
  }
}

TEST_F(BatchPipeline, AnOutputClearsTheTemporariesThatKilledRunsLeftForIt) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);  // a process number that no process has now
  const std::string dead = std::to_string(child), alive = std::to_string(::getpid());
  const std::vector<std::string> stale = {".F.csv." + dead + "-123456.part"};
  const std::vector<std::string> kept = {
      ".F.csv." + alive + "-123456.part",  // a run still writing
      ".G.csv." + dead + "-1.part",        // another output's
      ".F.csv.123456.part",                // no process named
      ".F.csv." + dead + "-x.part",
      "F.csv." + dead + "-1.part",
  };
  for (const auto* names : {&stale, &kept})
    for (const std::string& name : *names) Write(name, "part of an output");
  ASSERT_EQ(Run({"inbreeding", pedigree_, "-o", Path("F.csv")}).status, 0);
  for (const std::string& name : stale) EXPECT_FALSE(std::filesystem::exists(Path(name))) << name;
  for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(Path(name))) << name;
}

TEST_F(BatchPipeline, CodeFilesQuoteNamesAsEveryCsvOutputDoes) {
  const std::string herd = Write("tabs.csv", "animal\tsire\tdam\n\"\tTAB\"\t\t\n\"B, C\"\t\t\nX\t\"\tTAB\"\t\"B, C\"\n");
  ASSERT_EQ(Run({"ainverse", herd, "-o", Path("A.txt")}).status, 0);
  ASSERT_EQ(Run({"renumber", herd, "-o", Path("R.txt")}).status, 0);
  const CommandResult inbreeding = Run({"inbreeding", herd});
  ASSERT_EQ(inbreeding.status, 0);
  EXPECT_EQ(inbreeding.out, "animal,sire,dam,F\n\"\tTAB\",,,0.000000\n\"B, C\",,,0.000000\nX,\"\tTAB\",\"B, C\",0.000000\n");
  EXPECT_EQ(Read(Path("A.txt.codes")), "code,animal\n1,\"\tTAB\"\n2,\"B, C\"\n3,X\n");
  EXPECT_EQ(Read(Path("R.txt.codes")), Read(Path("A.txt.codes")));
}

}  // namespace
}  // namespace inbreed::batch::testing
