// The binary in real terminals: a tmux pane of 80x25 and a pseudo-terminal of our own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "support/ChildProcess.h"
#include "support/Pedigrees.h"
#include "support/TemporaryFolder.h"

namespace inbreed::testing {
namespace {

// Runs a command without a shell and returns what it printed.
std::string Capture(const std::vector<std::string>& words) { return RunCommand(words, "").out; }

bool WaitFor(const std::function<bool()>& ready) {
  for (int i = 0; i < 100; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(RealTerminalTest, TheMenuInATmuxPaneShowsTheTitleInReverseColours) {
  TemporaryDirectory directory;
  std::string socket = "inbreed-test-" + std::to_string(::getpid());
  std::string command = std::string(INBREED_BINARY) + " --dir " + directory.path().string() +
                        "; echo STATUS=$?; sleep 30";
  Capture({"tmux", "-L", socket, "new-session", "-d", "-x", "80", "-y", "25", command});
  auto pane = [&](bool escapes) {
    std::vector<std::string> words{"tmux", "-L", socket, "capture-pane", "-p", "-t", "0"};
    if (escapes) words.push_back("-e");
    return Capture(words);
  };
  ASSERT_TRUE(WaitFor([&] { return pane(false).find("RETURN TO SYSTEM") != std::string::npos; })) << pane(false);
  std::string plain = pane(false);
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = plain.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(plain.substr(start, end - start));
  ASSERT_GE(lines.size(), 16u);
  EXPECT_EQ(lines[0], std::string(59, ' ') + "UPDATED 08/25/1987");
  EXPECT_EQ(lines[1], std::string(9, ' ') + "I N B R E E D I N G   C A L A C U L A T I O N S");
  EXPECT_EQ(lines[5], "         1  INBREEDING CALCULATED USING DATA FILES");
  EXPECT_EQ(lines[13], "         9  RETURN TO SYSTEM");
  EXPECT_EQ(lines[15], "ENTER THE NUMBER BESIDE THE ROUTINE YOU WISH TO USE ?");
  // Black on light grey for the title, light grey on black again after it.
  std::string coloured = pane(true);
  std::size_t title = coloured.find("I N B R E E D I N G");
  ASSERT_NE(title, std::string::npos);
  std::string before = coloured.substr(coloured.rfind('\n', title) + 1, title - coloured.rfind('\n', title) - 1);
  EXPECT_NE(before.find("\x1b[30m"), std::string::npos) << before;
  EXPECT_NE(before.find("\x1b[47m"), std::string::npos) << before;
  std::string after = coloured.substr(title, coloured.find('\n', title) - title);
  EXPECT_NE(after.find("\x1b[37m"), std::string::npos) << after;
  EXPECT_NE(after.find("\x1b[40m"), std::string::npos) << after;

  Capture({"tmux", "-L", socket, "send-keys", "-t", "0", "9", "Enter"});
  EXPECT_TRUE(WaitFor([&] { return pane(false).find("STATUS=0") != std::string::npos; })) << pane(false);
  Capture({"tmux", "-L", socket, "kill-server"});
}

struct PtyRun {
  int status = -1;
  std::string out;
};

// Runs the binary on a new pseudo-terminal of the given size, typing `keys` once it has drawn the menu.
PtyRun RunOnPty(int columns, int lines, const std::vector<std::string>& arguments, const std::string& keys) {
  PtySession session(columns, lines, arguments);
  if (!keys.empty() && session.WaitFor("USE ?")) session.Type(keys);
  PtyRun run;
  run.status = session.Finish();
  run.out = session.output();
  return run;
}

TEST(RealTerminalTest, APseudoTerminalRunDrawsTheMenuAndEndsOnChoiceNine) {
  TemporaryDirectory directory;
  PtyRun run = RunOnPty(80, 25, {"--dir", directory.path().string()}, "9\r");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("UPDATED 08/25/1987"), std::string::npos);
  EXPECT_NE(run.out.find("\x1b["), std::string::npos);  // drawn with the terminal's escape codes
}

TEST(RealTerminalTest, CtrlCEndsTheProgramAndRestoresTheTerminal) {
  TemporaryDirectory directory;
  PtyRun run = RunOnPty(80, 25, {"--dir", directory.path().string(), "--dump-screen", "s.txt"}, "\x03");
  EXPECT_EQ(run.status, 128 + SIGINT);
  EXPECT_NE(ReadFile("s.txt").find("UPDATED 08/25/1987"), std::string::npos);
  // ncurses leaves the alternate screen (or resets the modes) on the way out.
  std::string tail = run.out.substr(run.out.rfind("USE ?"));
  EXPECT_TRUE(tail.find("\x1b[?1049l") != std::string::npos || tail.find("\x1b[?1l") != std::string::npos) << tail;
}

TEST(RealTerminalTest, ATooSmallTerminalIsRefusedInOneSentence) {
  TemporaryDirectory directory;
  PtyRun run = RunOnPty(60, 20, {"--dir", directory.path().string()}, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("inbreed needs a terminal of at least 80 columns and 24 lines"), std::string::npos);
}

TEST(RealTerminalTest, AResizeRedrawsAtOnceWithoutWaitingForAKey) {
  TemporaryDirectory directory;
  PtySession session(80, 25, {"--dir", directory.path().string()});
  ASSERT_TRUE(session.WaitFor("USE ?"));
  session.Resize(60, 20);
  EXPECT_TRUE(session.WaitFor("Please enlarge the window to 80x24.")) << session.Unseen();
  session.Resize(100, 30);
  EXPECT_TRUE(session.WaitFor("UPDATED 08/25/1987")) << session.Unseen();
  session.Type("9\r");
  EXPECT_EQ(session.Finish(), 0);
}

TEST(RealTerminalTest, TheLineEditorKeysOfARealKeyboard) {
  TemporaryDirectory directory;
  PtySession session(80, 25, {"--dir", directory.path().string()});
  ASSERT_TRUE(session.WaitFor("USE ?"));
  // Esc erases "AB", the left arrow the first 9, Backspace the X: the answer is 9 alone.
  session.Type("AB");
  ASSERT_TRUE(session.WaitFor("B"));  // each echoed character may come with its own colour codes
  session.Type("\x1b");
  ::usleep(300000);
  session.Type("9");
  ASSERT_TRUE(session.WaitFor("9"));
  session.Type("\x1bOD");  // the left arrow in the keypad mode ncurses sets
  ::usleep(300000);
  session.Type("X\x7f" "9\r");
  EXPECT_EQ(session.Finish(), 0) << session.output();
}

TEST(RealTerminalTest, TheErrorReportStaysInViewAfterTheTerminalIsRestored) {
  TemporaryDirectory directory;
  PtySession session(80, 25, {"--dir", directory.path().string()});
  ASSERT_TRUE(session.WaitFor("USE ?"));
  session.Type("7\r");
  ASSERT_TRUE(session.WaitFor("DELETE?"));
  session.Type("/proc/none/HERD\r");
  ASSERT_TRUE(session.WaitFor("(Y/N)"));
  session.Type("Y\r");
  EXPECT_EQ(session.Finish(), 1);
  // The full-screen display is gone once ncurses has left; the report is written after it.
  std::string out = session.output();
  std::size_t restored = out.rfind("\x1b[?1049l");
  ASSERT_NE(restored, std::string::npos) << out;
  EXPECT_NE(out.find("Error 76 in FileDeletion", restored), std::string::npos) << out.substr(restored);
}

TEST(RealTerminalTest, ATerminalThatCannotMoveTheCursorIsRefusedInOneLine) {
  for (const char* term : {"dumb", "no-such-terminal-type"}) {
    TemporaryDirectory directory;
    PtySession session(80, 25, {"--dir", directory.path().string()}, PtyOptions{term, ""});
    EXPECT_EQ(session.Finish(), 1) << term;
    EXPECT_EQ(session.output(),
              "inbreed: this terminal cannot move the cursor; use --line-mode or a terminal such as xterm\r\n")
        << term;
  }
}

TEST(RealTerminalTest, WithStandardOutputRedirectedTheScreenIsDrawnOnTheTerminal) {
  TemporaryDirectory directory;
  PtySession session(80, 25, {"--dir", directory.path().string()}, PtyOptions{"xterm", "log.txt"});
  ASSERT_TRUE(session.WaitFor("RETURN TO SYSTEM")) << session.output();
  ASSERT_TRUE(session.WaitFor("USE ?"));
  session.Type("9\r");
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(ReadFile("log.txt"), "");
}

TEST(RealTerminalTest, AFailedStartStillWritesTheScreenDump) {
  struct Case {
    int columns, lines;
    const char* term;
  } cases[] = {{60, 20, "xterm"}, {80, 25, "dumb"}};
  for (const Case& c : cases) {
    TemporaryDirectory directory;
    PtySession session(c.columns, c.lines, {"--dir", directory.path().string(), "--dump-screen", "s.txt"},
                       PtyOptions{c.term, ""});
    EXPECT_EQ(session.Finish(), 1) << c.term;
    EXPECT_EQ(ReadFile("s.txt"), std::string(25, '\n')) << c.term;
  }
}

TEST(RealTerminalTest, NamesShowTheCodePage437CharacterOfEachCode) {
  TemporaryDirectory directory;
  WriteFile("HERD.INB", HerdBytes({{"M\x9A" "LLER", "\x01STAR", "HALF\xAB"}}));
  PtySession session(80, 25, {"--dir", directory.path().string()}, PtyOptions{"xterm", ""});
  ASSERT_TRUE(session.WaitFor("USE ?"));
  session.Type("8\r");
  ASSERT_TRUE(session.WaitFor("YOUR FILE ?"));
  session.Type("HERD\r");
  ASSERT_TRUE(session.WaitFor("(Y/N)?")) << session.output();
  for (const char* shown : {"Ü", "☺", "½"}) EXPECT_NE(session.output().find(shown), std::string::npos) << shown;
  session.Type("N\r");
  ASSERT_TRUE(session.WaitFor("USE ?"));
  session.Type("9\r");
  EXPECT_EQ(session.Finish(), 0);
}

TEST(RealTerminalTest, InALocaleThatIsNotUtf8NamesStillShowWithAQuestionMarkForEachOtherCharacter) {
  TemporaryDirectory directory;
  WriteFile("HERD.INB", HerdBytes({{"M\x9A" "LLER", "\x01STAR", "HALF\xAB"}, {"PLAIN", "", ""}}));
  PtySession session(80, 25, {"--dir", directory.path().string()}, PtyOptions{"xterm", "", "C"});
  ASSERT_TRUE(session.WaitFor("USE ?"));
  session.Type("8\r");
  ASSERT_TRUE(session.WaitFor("YOUR FILE ?"));
  session.Type("HERD\r");
  ASSERT_TRUE(session.WaitFor("(Y/N)?")) << session.output();
  // Only bytes of the locale's own character set reach the terminal.
  for (char byte : session.output()) EXPECT_LT(static_cast<unsigned char>(byte), 0x80) << session.output();
  for (const char* shown : {"M?LLER", "?STAR", "HALF?", "PLAIN"})
    EXPECT_NE(session.output().find(shown), std::string::npos) << shown << "\n" << session.output();
  session.Type("N\r");
  ASSERT_TRUE(session.WaitFor("USE ?"));
  session.Type("9\r");
  EXPECT_EQ(session.Finish(), 0);
}

}  // namespace
}  // namespace inbreed::testing
