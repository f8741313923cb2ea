// The built binary in line mode: a creation, an addition and a listing, each file checked
// byte for byte and each routine's screen line for line.
#include <gtest/gtest.h>

#include <regex>

#include "support/Pedigrees.h"
#include "support/ProgramFixture.h"
#include "support/ChildProcess.h"

namespace inbreed::testing {
namespace {

// The transcript cut at each cleared screen, each screen cut into its lines.
std::vector<std::vector<std::string>> Screens(const std::string& out) {
  std::vector<std::vector<std::string>> screens;
  for (std::size_t start = 0; start <= out.size();) {
    std::size_t end = std::min(out.find('\f', start), out.size());
    std::vector<std::string> lines;
    std::string screen = out.substr(start, end - start);
    for (std::size_t from = 0, to; (to = screen.find('\n', from)) != std::string::npos; from = to + 1)
      lines.push_back(screen.substr(from, to - from));
    screens.push_back(lines);
    start = end + 1;
  }
  return screens;
}

const std::string FreeBytes = R"( \d+ Bytes free)";

TEST(PedigreeFilesLineModeTest, CreationWritesTheTypedAnimals) {
  TemporaryDirectory directory;
  BinaryRun run = RunBinary({}, "2\nHERD\nROSE\nMAX\n\nLILY\n\nROSE\n\n9\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile("HERD.INB"), HerdBytes({{"ROSE", "MAX", ""}, {"LILY", "", "ROSE"}}));
  auto screens = Screens(run.out);
  ASSERT_EQ(screens.size(), 5u);  // before the menu, menu, creation, menu, after choice 9
  EXPECT_EQ(screens[2], (std::vector<std::string>{
                            std::string(14, ' ') + "F I L E   C R E A T I O N   R O U T I N E ",
                            "",
                            "",
                            "",
                            "NO FILES ARE LISTED",
                            "ENTER THE NAME OF YOUR FILE ? HERD",
                            "   BEGIN ENTERING THE ANIMAL INFORMATION OLDEST ANIMALS FIRST",
                            "ENTER THE ANIMAL (PRESS ENTER TO STOP)? ROSE",
                            "ENTER THE SIRE ? MAX",
                            "ENTER THE DAM ? ",
                            "",
                            "",
                            "ENTER THE ANIMAL (PRESS ENTER TO STOP)? LILY",
                            "ENTER THE SIRE ? ",
                            "ENTER THE DAM ? ROSE",
                            "",
                            "",
                            "ENTER THE ANIMAL (PRESS ENTER TO STOP)? ",
                        }));
}

TEST(PedigreeFilesLineModeTest, AdditionAppendsAfterTheLastRecord) {
  TemporaryDirectory directory;
  std::string old = HerdBytes({{"ROSE", "MAX", ""}, {"LILY", "", "ROSE"}});
  WriteFile("HERD.INB", old);
  BinaryRun run = RunBinary({}, "4\nHERD\nIRIS\nROSE\nLILY\nJADE\n\n\n\n9\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile("HERD.INB"), old + EncodePedigreeRecord(3, "IRIS", "ROSE", "LILY") +
                                      EncodePedigreeRecord(4, "JADE", "", ""));
  auto screens = Screens(run.out);
  ASSERT_EQ(screens.size(), 5u);
  std::vector<std::string> lines = screens[2];
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_TRUE(std::regex_match(lines[5], std::regex(FreeBytes))) << lines[5];
  lines[5] = "(free bytes)";
  EXPECT_EQ(lines, (std::vector<std::string>{
                       std::string(14, ' ') + "F I L E   A D D I T I O N   R O U T I N E ",
                       "",
                       "",
                       "",
                       "HERD    .INB      ",
                       "(free bytes)",
                       "",
                       "ENTER THE NAME OF YOUR FILE ? HERD",
                       "ENTER THE INDIVIDUAL (PRESS ENTER TO STOP)? IRIS",
                       "ENTER THE SIRE ? ROSE",
                       "ENTER THE DAM  ? LILY",
                       "ENTER THE INDIVIDUAL (PRESS ENTER TO STOP)? JADE",
                       "ENTER THE SIRE ? ",
                       "ENTER THE DAM  ? ",
                       "ENTER THE INDIVIDUAL (PRESS ENTER TO STOP)? ",
                   }));
}

TEST(PedigreeFilesLineModeTest, ListingShowsEveryRecordWithAPauseAfterTheTwentieth) {
  TemporaryDirectory directory;
  WriteFile("HERD.INB", NumberedHerdBytes(21));
  BinaryRun run = RunBinary({}, "8\nHERD\n\nN\n9\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile("HERD.INB"), NumberedHerdBytes(21));  // only read
  auto screens = Screens(run.out);
  ASSERT_EQ(screens.size(), 6u);  // before the menu, menu, title and selection, listing, menu, after 9
  EXPECT_EQ(screens[2].at(0), std::string(11, ' ') + "→H A R D C O P Y   O F   F I L E↓");
  EXPECT_EQ(screens[2].back(), "ENTER THE NAME OF YOUR FILE ? HERD");
  std::vector<std::string> expected{"HARDCOPY OF HERD.INB"};
  for (int i = 1; i <= 21; ++i) {
    std::string n = std::to_string(i);
    expected.push_back(" " + n + "  " + Field("A" + n) + " " + Field("S" + n) + " " + Field("D" + n));
    if (i == 20) expected.insert(expected.end(), {"", "PRESS ENTER TO CONTINUE ? "});
  }
  expected.push_back("DO YOU WISH TO LIST ANOTHER PROGRAM (Y/N)? N");
  EXPECT_EQ(screens[3], expected);
}

TEST(PedigreeFilesLineModeTest, NamesShowTheDisplaysCharacterForEveryCode) {
  // Names written by another program, in the display's code page: Ü is 0x9A, ½ 0xAB, ☺ 0x01, ⌂ 0x7F.
  TemporaryDirectory directory;
  WriteFile("HERD.INB", HerdBytes({{"M\x9A" "LLER", "\x01STAR", "HALF\xAB\x7F"}}));
  BinaryRun run = RunBinary({"--dump-screen", "s.txt"}, "8\nHERD\n");
  ASSERT_EQ(run.status, 3) << run.err;
  std::string shown = " 1  MÜLLER" + std::string(15, ' ') + "☺STAR" + std::string(16, ' ') + "HALF½⌂";
  EXPECT_NE(run.out.find(shown + std::string(14, ' ') + "\n"), std::string::npos) << run.out;
  EXPECT_NE(ReadFile("s.txt").find(shown + "\n"), std::string::npos);
}

}  // namespace
}  // namespace inbreed::testing
