// Outputs are never half-written: a killed command leaves the earlier output whole and no
// temporary file; outputs that cannot be written fail before the work; no input is ever
// overwritten by an output, through any link; a file another program holds is not replaced;
// a closed pipe ends the command quietly.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "batch/OutputFile.h"
#include "batch/OutputSet.h"
#include "support/BatchTest.h"
#include "support/ChildProcess.h"

namespace inbreed::batch::testing {
namespace {

// A pedigree of `animals` lines in three generations: the first quarter founders, the next
// quarter their offspring, the rest offspring of the first half; a tenth of parents unknown.
std::string LargePedigree(std::uint32_t animals) {
  std::mt19937 random(7);
  std::string text = "animal,sire,dam\n";
  for (std::uint32_t i = 1; i <= animals; ++i) {
    auto parent = [&]() -> std::string {
      if (i <= animals / 4 || random() % 10 == 0) return "";
      const std::uint32_t among = i <= animals / 2 ? animals / 4 : animals / 2;
      return "N" + std::to_string(1 + random() % among);
    };
    const std::string sire = parent(), dam = parent();
    text += "N" + std::to_string(i) + "," + sire + "," + (dam == sire ? "" : dam) + "\n";  // no selfing
  }
  return text;
}

// Starts the binary with `arguments`, its standard output on `out` (kept open by the caller)
// and its standard error discarded.
pid_t Start(const std::vector<std::string>& arguments, int out) {
  std::vector<std::string> words = inbreed::testing::child::BinaryWords(arguments);
  std::vector<char*> argv = inbreed::testing::child::Argv(words);
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0), ::dup2(out, 1), ::dup2(null, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return child;
}

int WaitFor(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return inbreed::testing::child::ExitStatus(status);
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class BatchOutputSafety : public BatchTest {};

TEST_F(BatchOutputSafety, AKilledCommandLeavesTheEarlierOutputWholeAndNoTemporaryFile) {
  const std::string pedigree = Write("big.csv", LargePedigree(200000));
  std::filesystem::create_directory(Path("out"));
  const std::string output = Path("out/F.csv");
  const int null = ::open("/dev/null", O_WRONLY);
  ASSERT_EQ(WaitFor(Start({"inbreeding", pedigree, "-o", output, "--quiet"}, null)), 0);
  const std::string complete = Read(output);
  const std::string earlier = "animal,sire,dam,F\nthe earlier output\n";
  // Killed at ever later moments: while reading, computing, writing, and perhaps after the end.
  for (int delayMs : {5, 30, 100, 250, 500, 800, 1200}) {
    Write("out/F.csv", earlier);
    const pid_t child = Start({"inbreeding", pedigree, "-o", output, "--quiet"}, null);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(child, SIGKILL);
    WaitFor(child);
    const std::string now = Read(output);
    EXPECT_TRUE(now == earlier || now == complete) << "killed after " << delayMs << " ms: " << now.size() << " bytes";
    EXPECT_EQ(FilesIn(Path("out")), std::vector<std::string>{"F.csv"}) << "killed after " << delayMs << " ms";
  }
  // Interrupted, too.
  Write("out/F.csv", earlier);
  const pid_t child = Start({"inbreeding", pedigree, "-o", output}, null);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::kill(child, SIGINT);
  WaitFor(child);
  EXPECT_TRUE(Read(output) == earlier || Read(output) == complete);
  EXPECT_EQ(FilesIn(Path("out")), std::vector<std::string>{"F.csv"});
  ::close(null);
}

TEST_F(BatchOutputSafety, AnOutputThatCannotBeWrittenFailsBeforeTheWork) {
  // The pedigree's last line is an error, which a reading would report with status 1: status 4
  // shows that the output was refused before the pedigree was read at all.
  const std::string pedigree = Write("faulty.csv", "A,,\nB,,\nC,A,B\nD,D,B\n");
  ASSERT_EQ(Run({"inbreeding", pedigree, "-o", Path("F.csv")}).status, 1);
  const int null = ::open("/dev/null", O_WRONLY);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"inbreeding", pedigree, "-o", "/dev/full"},
        std::vector<std::string>{"relationship", pedigree, "C", "-o", "/dev/full"},
        std::vector<std::string>{"inbreeding", pedigree, "-o", Path("no-such-folder/F.csv")},
        std::vector<std::string>{"inbreeding", pedigree, "-o", "/proc/F.csv"}})
    EXPECT_EQ(WaitFor(Start(arguments, null)), 4) << arguments[3];
  if (::geteuid() != 0) {  // root writes into any folder
    std::filesystem::create_directory(Path("locked"));
    std::filesystem::permissions(Path("locked"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_EQ(Run({"inbreeding", pedigree, "-o", Path("locked/F.csv")}).status, 4);
  }
  ::close(null);

  // Standard output on a full disk is a failure, for check too.
  const std::string small = Write("small.csv", "A,,\nB,,\nC,A,B\n");
  const int full = ::open("/dev/full", O_WRONLY);
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"check", small},
                                                    std::vector<std::string>{"inbreeding", small},
                                                    std::vector<std::string>{"export", Write("S.INB", "")}})
    EXPECT_EQ(WaitFor(Start(arguments, full)), 4) << arguments[0];
  ::close(full);
  const inbreed::testing::BinaryRun toFull = inbreed::testing::RunCommand(
      {"sh", "-c", "exec \"$0\" \"$@\" >/dev/full", INBREED_BINARY, "inbreeding", small}, "");
  EXPECT_EQ(toFull.status, 4);
  EXPECT_NE(toFull.err.find("cannot write standard output: No space left on device"), std::string::npos) << toFull.err;
  const CommandResult check = Run({"check", small, "-o", "/dev/full"});
  EXPECT_EQ(check.status, 4);
  EXPECT_NE(check.err.find("cannot write /dev/full: No space left on device"), std::string::npos) << check.err;
}

TEST_F(BatchOutputSafety, NoInputIsEverAnOutput) {
  const std::string pedigree = Write("herd.csv", "animal,sire,dam\nA,,\nB,,\nC,A,B\n");
  ASSERT_EQ(Run({"import", pedigree, Path("S")}).status, 0);
  const std::string records = Read(Path("S.INB"));
  const std::string pairs = Write("pairs.csv", "A,C\n");
  const std::string known = Write("known.csv", "A,0.25\n");
  std::filesystem::create_symlink(Path("S.INB"), Path("link.INB"));
  std::filesystem::create_hard_link(pedigree, Path("hard.csv"));
  std::filesystem::create_symlink(Path("pairs.csv"), Path("pairs-link.csv"));
  const std::vector<std::vector<std::string>> cases = {
      {"export", Path("S.INB"), "-o", Path("S.INB")},
      {"export", Path("S.INB"), "-o", Path("link.INB")},
      {"export", Path("link.INB"), "-o", Path("S.INB")},
      {"import", Path("S.INB"), Path("S"), "--force"},
      {"import", Path("link.INB"), Path("S.inb"), "--force"},
      {"inbreeding", pedigree, "-o", Path("hard.csv")},
      {"inbreeding", pedigree, "--base-inbreeding", known, "-o", known},
      {"relationship", pedigree, "--pairs", pairs, "-o", pairs},
      {"relationship", pedigree, "--pairs", pairs, "-o", Path("pairs-link.csv")},
      {"matrix", Path("link.INB"), "-o", Path("S.INB")},
      {"check", pedigree, "-o", Path("hard.csv")},
  };
  for (const auto& words : cases) {
    const CommandResult result = Run(words);
    EXPECT_EQ(result.status, 2) << words[0] << " " << words.back() << ": " << result.err;
    EXPECT_NE(result.err.find("choose another output"), std::string::npos) << result.err;
  }
  EXPECT_EQ(Read(Path("S.INB")), records);
  EXPECT_EQ(Read(pedigree), "animal,sire,dam\nA,,\nB,,\nC,A,B\n");
  EXPECT_EQ(Read(pairs), "A,C\n");
  EXPECT_EQ(Read(known), "A,0.25\n");
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.INB")));

  // An output through a symbolic link replaces the file it points to and keeps the link.
  Write("old.csv", "old\n");
  std::filesystem::create_symlink(Path("old.csv"), Path("out-link.csv"));
  EXPECT_EQ(Run({"export", Path("S.INB"), "-o", Path("out-link.csv")}).status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(Path("out-link.csv")));
  EXPECT_EQ(Read(Path("old.csv")), "animal,sire,dam\nA,,\nB,,\nC,A,B\n");
  // A link to a file not made yet, relative to the link's folder: the file is made there.
  std::filesystem::create_directory(Path("exports"));
  std::filesystem::create_symlink("exports/new.csv", Path("new-link.csv"));
  EXPECT_EQ(Run({"export", Path("S.INB"), "-o", Path("new-link.csv")}).status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(Path("new-link.csv")));
  EXPECT_EQ(Read(Path("exports/new.csv")), "animal,sire,dam\nA,,\nB,,\nC,A,B\n");
  // import --force replaces an existing file whole; NAME.inb is written as NAME.INB.
  EXPECT_EQ(Run({"import", Write("two.csv", "X,,\nY,X,\n"), Path("S.inb"), "--force"}).status, 0);
  EXPECT_EQ(Read(Path("S.INB")).size(), 140u);
  EXPECT_EQ(Run({"import", pedigree, Path(".inb")}).status, 2);
  EXPECT_EQ(Run({"import", pedigree, ""}).status, 2);
}

// Standard input is read once, so it can stand for one input only: a second "-" would be
// read empty, and the job would seem done with no pairs or no known inbreeding.
// Another program's flock on a file, as the interactive program holds its pedigree files.
class OtherProgramsLock {
 public:
  OtherProgramsLock(const std::string& path, int how) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    EXPECT_EQ(::flock(fd_, how | LOCK_NB), 0) << path;
  }
  ~OtherProgramsLock() { ::close(fd_); }
  OtherProgramsLock(const OtherProgramsLock&) = delete;
  OtherProgramsLock& operator=(const OtherProgramsLock&) = delete;
  void Write(std::string_view bytes) const { EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

 private:
  int fd_;
};

TEST_F(BatchOutputSafety, AFileAnotherProgramHoldsIsNotReplaced) {
  const std::string pedigree = Write("herd.csv", "animal,sire,dam\nA,,\nB,,\nC,A,B\n");
  const std::string earlier = "the other program's bytes\n";
  // Held while it is changed (exclusive) or read (shared): refused before the work, the file
  // as it was and nothing else left in the folder; the main output or a side file alike.
  for (const int how : {LOCK_EX, LOCK_SH})
    for (const std::string& held : {Path("F.csv"), Path("A.txt.codes")}) {
      Write("F.csv", earlier);
      Write("A.txt.codes", earlier);
      const OtherProgramsLock lock(held, how);
      const std::vector<std::string> words =
          held.ends_with("F.csv") ? std::vector<std::string>{"inbreeding", pedigree, "-o", Path("F.csv")}
                                  : std::vector<std::string>{"ainverse", pedigree, "-o", Path("A.txt")};
      const CommandResult run = Run(words);
      EXPECT_EQ(run.status, 4) << held;
      EXPECT_NE(run.err.find("cannot replace " + held + ": it is in use by another program"), std::string::npos) << run.err;
      EXPECT_EQ(Read(Path("F.csv")), earlier);
      EXPECT_EQ(Read(Path("A.txt.codes")), earlier);
      EXPECT_EQ(FilesIn(Path("")), (std::vector<std::string>{"A.txt.codes", "F.csv", "herd.csv"}));
    }
  // Once let go, it is replaced.
  ASSERT_EQ(Run({"inbreeding", pedigree, "-o", Path("F.csv")}).status, 0);
  EXPECT_EQ(Read(Path("F.csv")).substr(0, 18), "animal,sire,dam,F\n");

  // A new name that another program takes and holds while the outputs are written: neither
  // output of the pair takes its name, and the other program's file stays as it wrote it.
  OutputFile first, second;
  OutputSet outputs;
  ASSERT_TRUE(outputs.Open(first, Path("new.txt"), {pedigree}).IsDone());
  ASSERT_TRUE(outputs.Open(second, Path("new.txt.codes"), {pedigree}).IsDone());
  first.Write("matrix\n");
  second.Write("codes\n");
  {
    const OtherProgramsLock taken(Path("new.txt.codes"), LOCK_EX);
    taken.Write(earlier);
    const Outcome committed = outputs.Commit();
    EXPECT_FALSE(committed.IsDone());
    EXPECT_EQ(committed.message, "cannot replace " + Path("new.txt.codes") + ": it is in use by another program");
  }
  EXPECT_FALSE(std::filesystem::exists(Path("new.txt")));
  EXPECT_EQ(Read(Path("new.txt.codes")), earlier);
  EXPECT_EQ(FilesIn(Path("")), (std::vector<std::string>{"A.txt.codes", "F.csv", "herd.csv", "new.txt.codes"}));
}

TEST_F(BatchOutputSafety, StandardInputStandsForOneInputOnly) {
  const std::string pedigree = "animal,sire,dam\nA,,\nB,,\nC,A,B\n";
  const std::string candidates = Write("candidates.txt", "A\n");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"relationship", "-", "--pairs", "-"},
        std::vector<std::string>{"inbreeding", "-", "--base-inbreeding", "-"},
        std::vector<std::string>{"mate", "-", "--sires", "-", "--dams", candidates}}) {
    const inbreed::testing::BinaryRun run = inbreed::testing::RunBinary(arguments, pedigree);
    EXPECT_EQ(run.status, 2) << arguments[0] << ": " << run.err;
    EXPECT_EQ(run.out, "") << arguments[0];
    EXPECT_NE(run.err.find("standard input (-) can be only one of the inputs"), std::string::npos) << run.err;
  }
  EXPECT_EQ(inbreed::testing::RunBinary({"relationship", "-", "--pairs", Write("pairs.csv", "A,C\n")}, pedigree).out,
            "animal,other,a,r\nA,C,0.500000,0.500000\n");
}

// A command with two outputs refuses to write both into one file, however its name is spelt
// and whether or not the file exists yet.
TEST_F(BatchOutputSafety, TwoOutputsOfOneCommandAreNeverOneFile) {
  const std::string pedigree = Write("herd.csv", "animal,sire,dam\nA,,\nB,,\nC,A,B\n");
  std::filesystem::create_directory(Path("sub"));
  const std::string folder = Path("");
  const std::vector<std::vector<std::string>> cases = {
      {"ainverse", pedigree, "-o", Path("z.txt"), "--codes", folder + "./z.txt"},
      {"ainverse", pedigree, "-o", Path("z.txt"), "--codes", folder + "sub/../z.txt"},
      {"renumber", pedigree, "-o", Path("r.csv"), "--codes", folder + "./r.csv"},
      {"stats", pedigree, "-o", Path("y.csv"), "--animals", folder + "./y.csv"},
  };
  for (const auto& words : cases) {
    const CommandResult result = Run(words);
    EXPECT_EQ(result.status, 2) << words[0] << " " << words.back() << ": " << result.err;
    EXPECT_NE(result.err.find("would be one file"), std::string::npos) << result.err;
  }
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"herd.csv", "sub"}));
}

TEST_F(BatchOutputSafety, AClosedPipeEndsTheCommandQuietly) {
  const std::string pedigree = Write("big.csv", LargePedigree(100000));
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  int err[2];
  ASSERT_EQ(::pipe(err), 0);
  std::vector<std::string> words = inbreed::testing::child::BinaryWords({"inbreeding", pedigree, "--quiet"});
  std::vector<char*> argv = inbreed::testing::child::Argv(words);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe[1], 1), ::dup2(err[1], 2);
    for (int fd : {pipe[0], pipe[1], err[0], err[1]}) ::close(fd);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipe[1]);
  ::close(err[1]);
  char first[18];
  ASSERT_EQ(::read(pipe[0], first, sizeof first), static_cast<ssize_t>(sizeof first));
  EXPECT_EQ(std::string(first, sizeof first), "animal,sire,dam,F\n");
  ::close(pipe[0]);  // as `head -1` does
  std::string messages;
  char buffer[4096];
  for (ssize_t got; (got = ::read(err[0], buffer, sizeof buffer)) > 0;) messages.append(buffer, got);
  ::close(err[0]);
  EXPECT_EQ(WaitFor(child), 0);
  EXPECT_EQ(messages, "");
}

}  // namespace
}  // namespace inbreed::batch::testing
