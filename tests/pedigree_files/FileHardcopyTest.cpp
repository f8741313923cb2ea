// The file listing: the title with its arrows, one line per record, the pause after every
// 20 records of each listing, partial records, and the repeat question.
#include "support/Pedigrees.h"
#include "support/ProgramFixture.h"

namespace inbreed::testing {
namespace {

const std::string PauseQuestion = "PRESS ENTER TO CONTINUE ?";
const std::string RepeatQuestion = "DO YOU WISH TO LIST ANOTHER PROGRAM (Y/N)?";

// The listing line of record `i` of a NumberedHerdBytes file, all 80 cells.
std::string RecordLine(int i) {
  std::string n = std::to_string(i);
  std::string line = " " + n + "  " + Field("A" + n) + " " + Field("S" + n) + " " + Field("D" + n);
  return line + std::string(80 - line.size(), ' ');
}

class FileHardcopyTest : public ProgramFixture {
 protected:
  // The text of the screen line the cursor stood on at a question, and the lines above it.
  static std::string CursorLine(const Screen& screen, int above = 0) { return screen.LineText(screen.line + 1 - above); }
  std::vector<const Screen*> Pauses() const {
    std::vector<const Screen*> pauses;
    for (const Screen& screen : terminal.questions)
      if (CursorLine(screen) == PauseQuestion) pauses.push_back(&screen);
    return pauses;
  }
};

TEST_F(FileHardcopyTest, ShowsTheTitleWithItsArrowsAndThenTheFileSelection) {
  WriteFile("HERD.INB", "");
  terminal.TypeLines({"8", "HERD", "N", "9"});
  ASSERT_EQ(RunProgram(), 0);
  const Screen& screen = terminal.questions.at(1);
  EXPECT_EQ(screen.LineCodes(1), std::string(11, ' ') + "\x1A" + "H A R D C O P Y   O F   F I L E" + "\x19" +
                                     std::string(36, ' '));
  EXPECT_EQ(screen.LineText(1), std::string(11, ' ') + "→H A R D C O P Y   O F   F I L E↓");
  for (int line : {2, 3, 4}) EXPECT_EQ(screen.LineText(line), "") << line;
  EXPECT_EQ(screen.LineText(5), "HERD    .INB");
  EXPECT_EQ(CursorLine(screen), "ENTER THE NAME OF YOUR FILE ?");
  EXPECT_EQ(screen.line, 7);
}

TEST_F(FileHardcopyTest, ListsEachRecordWithItsPositionAndAllItsCharacters) {
  std::string herd = NumberedHerdBytes(12);
  herd.replace(6 * 70 + 8, 60, std::string(20, 'N') + std::string(20, 'S') + std::string(20, 'D'));
  WriteFile("HERD.INB", herd);
  terminal.TypeLines({"8", "HERD", "N", "9"});
  ASSERT_EQ(RunProgram(), 0);
  const Screen& screen = terminal.questions.at(2);
  EXPECT_EQ(screen.LineText(1), "HARDCOPY OF HERD.INB");
  for (int i = 1; i <= 12; ++i) {
    if (i == 7) continue;
    EXPECT_EQ(screen.LineCodes(1 + i), RecordLine(i)) << i;
  }
  EXPECT_EQ(screen.LineText(8), " 7  " + std::string(20, 'N') + " " + std::string(20, 'S') + " " + std::string(20, 'D'));
  EXPECT_EQ(screen.LineCodes(13).substr(0, 6), " 12  A");
  EXPECT_EQ(screen.LineText(14), RepeatQuestion);
  EXPECT_EQ(screen.line, 13);
}

TEST_F(FileHardcopyTest, PausesAfterEveryTwentiethRecord) {
  struct Case {
    int records;
    std::vector<int> pauseAfter;
  };
  for (const Case& c : {Case{19, {}}, Case{20, {20}}, Case{45, {20, 40}}}) {
    terminal.questions.clear();
    WriteFile("HERD.INB", NumberedHerdBytes(c.records));
    terminal.TypeLines({"8", "HERD"});
    for (std::size_t i = 0; i < c.pauseAfter.size(); ++i) terminal.Type("");
    terminal.TypeLines({"N", "9"});
    ASSERT_EQ(RunProgram(), 0) << c.records;
    std::vector<const Screen*> pauses = Pauses();
    ASSERT_EQ(pauses.size(), c.pauseAfter.size()) << c.records;
    for (std::size_t i = 0; i < pauses.size(); ++i) {
      EXPECT_EQ(CursorLine(*pauses[i], 1), "") << c.records;
      EXPECT_EQ(pauses[i]->LineCodes(pauses[i]->line + 1 - 2), RecordLine(c.pauseAfter[i])) << c.records;
    }
    // The repeat question follows the last record, or the last pause, directly.
    const Screen& repeat = terminal.questions.at(2 + c.pauseAfter.size());
    EXPECT_EQ(CursorLine(repeat), RepeatQuestion) << c.records;
    if (c.records % 20 != 0) EXPECT_EQ(repeat.LineCodes(repeat.line), RecordLine(c.records)) << c.records;
    else EXPECT_EQ(CursorLine(repeat, 1), PauseQuestion) << c.records;
  }
}

TEST_F(FileHardcopyTest, ASecondListingCountsItsOwnTwentyRecords) {
  WriteFile("FIRST.INB", NumberedHerdBytes(25));
  WriteFile("SECOND.INB", NumberedHerdBytes(21));
  terminal.TypeLines({"8", "FIRST", "", "Y", "SECOND", "", "N", "9"});
  ASSERT_EQ(RunProgram(), 0);
  std::vector<const Screen*> pauses = Pauses();
  ASSERT_EQ(pauses.size(), 2u);
  EXPECT_EQ(pauses[1]->LineCodes(pauses[1]->line - 1), RecordLine(20));
  EXPECT_EQ(pauses[1]->LineText(1), "HARDCOPY OF SECOND.INB");
}

TEST_F(FileHardcopyTest, ListsOnlyWholeRecords) {
  WriteFile("ODD.INB", NumberedHerdBytes(2) + "0123456789");
  terminal.TypeLines({"8", "ODD", "N", "9"});
  ASSERT_EQ(RunProgram(), 0);
  const Screen& screen = terminal.questions.at(2);
  EXPECT_EQ(screen.LineCodes(3), RecordLine(2));
  EXPECT_EQ(screen.LineText(4), RepeatQuestion);
}

TEST_F(FileHardcopyTest, AMissingFileGivesAnEmptyListingAndStays) {
  terminal.TypeLines({"8", "NEWHERD", "N", "9"});
  ASSERT_EQ(RunProgram(), 0);
  const Screen& screen = terminal.questions.at(2);
  EXPECT_EQ(screen.LineText(1), "HARDCOPY OF NEWHERD.INB");
  EXPECT_EQ(screen.LineText(2), RepeatQuestion);
  EXPECT_TRUE(std::filesystem::exists("NEWHERD.INB"));
  EXPECT_EQ(ReadFile("NEWHERD.INB"), "");
}

TEST_F(FileHardcopyTest, OnlyYOrLowerCaseYListsAnotherFile) {
  WriteFile("HERD.INB", NumberedHerdBytes(1));
  struct Case {
    const char* answer;
    bool again;
  };
  for (const Case& c : {Case{"Y", true}, Case{"y", true}, Case{"N", false}, Case{"YES", false},
                        Case{"", false}, Case{"Y ", false}}) {
    terminal.questions.clear();
    terminal.TypeLines({"8", "HERD", c.answer});
    if (c.again) terminal.TypeLines({"HERD", "N"});
    terminal.Type("9");
    ASSERT_EQ(RunProgram(), 0) << c.answer;
    const Screen& next = terminal.questions.at(3);
    if (c.again) {
      EXPECT_EQ(next.LineText(1), std::string(11, ' ') + "→H A R D C O P Y   O F   F I L E↓") << c.answer;
      EXPECT_EQ(CursorLine(next), "ENTER THE NAME OF YOUR FILE ?") << c.answer;
    } else {
      EXPECT_EQ(next.LineText(1), std::string(59, ' ') + "UPDATED 08/25/1987") << c.answer;
    }
  }
}

}  // namespace
}  // namespace inbreed::testing
