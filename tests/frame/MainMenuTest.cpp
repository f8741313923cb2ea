// The main menu: its screen cell by cell, the range test before the rounding, and choice 9.
#include "support/FaultyFileSystem.h"
#include "support/ProgramFixture.h"
#include "support/ScriptedProgram.h"

namespace inbreed::testing {
namespace {

class MainMenuTest : public ProgramFixture {};

TEST_F(MainMenuTest, DrawsTheMenuCellForCell) {
  terminal.Type("9");
  ASSERT_EQ(RunProgram(), 0);
  const Screen& menu = terminal.questions.at(0);
  EXPECT_EQ(menu.LineText(1), std::string(59, ' ') + "UPDATED 08/25/1987");
  EXPECT_EQ(menu.LineText(2), std::string(9, ' ') + "I N B R E E D I N G   C A L A C U L A T I O N S");
  for (int column = 0; column < 80; ++column) {
    bool title = column >= 9 && column <= 56;
    EXPECT_EQ(menu.At(1, column).foreground, title ? 0 : 7) << column;
    EXPECT_EQ(menu.At(1, column).background, title ? 7 : 0) << column;
  }
  EXPECT_EQ(menu.LineText(3), "");
  EXPECT_EQ(menu.LineText(5), "");
  EXPECT_EQ(menu.LineText(6), "         1  INBREEDING CALCULATED USING DATA FILES");
  EXPECT_EQ(menu.LineText(14), "         9  RETURN TO SYSTEM");
  EXPECT_EQ(menu.LineText(15), "");
  EXPECT_EQ(menu.LineText(16), "ENTER THE NUMBER BESIDE THE ROUTINE YOU WISH TO USE ?");
  EXPECT_EQ(menu.line, 15);
  EXPECT_EQ(menu.column, 54);  // the answer is typed from column 55
  // Choice 9 clears the screen and ends with no further output.
  EXPECT_EQ(Line(1), "");
  EXPECT_EQ(terminal.transcript.back(), '\f');
}

TEST_F(MainMenuTest, RefusedAnswersRedrawTheMenuWithoutAMessage) {
  for (const char* answer : {"", "0", "10", "X", "-3", "0.9", "9.2"}) terminal.Type(answer);
  terminal.Type("9");
  ASSERT_EQ(RunProgram(), 0);
  EXPECT_EQ(terminal.questions.size(), 8u);
  for (const Screen& screen : terminal.questions) {
    EXPECT_EQ(screen.LineText(16), "ENTER THE NUMBER BESIDE THE ROUTINE YOU WISH TO USE ?");
    EXPECT_EQ(screen.LineText(17), "");
  }
  EXPECT_EQ(terminal.beeps, 0);
}

TEST_F(MainMenuTest, RoundsAcceptedChoicesHalfToEven) {
  // Each of these reads as a number that rounds to 9, which ends the program.
  for (const char* answer : {"8.6", "9E0", "  9", "9,1", "90D-1"}) {
    ScriptedProgram run(printer, files);
    ScriptedTerminal& script = run.terminal;
    script.Type(answer);
    int status = run.Run({});
    EXPECT_EQ(status, 0) << answer;
  }
}

TEST_F(MainMenuTest, EachChoiceRunsItsRoutine) {
  // The routine shows its title on the screen of its first question.
  struct Case {
    const char* answer;
    const char* title;
  } cases[] = {
      {"1.4", "C A L C U L A T E   I N B R E E D I N G   F R O M   F I L E S"},
      {"1.5", "F I L E   C R E A T I O N   R O U T I N E"},
      {"2.5", "F I L E   C R E A T I O N   R O U T I N E"},
      {"3,7", "F I L E   C O R R E C T I O N   R O U T I N E"},
      {"  4", "F I L E   A D D I T I O N   R O U T I N E"},
      {"5", "F I L E   E X P A N S I O N   R O U T I N E"},
      {"6", "F I L E   C O M P R E S S I O N   R O U T I N E"},
      {"7", "F I L E   D E L E T I O N   R O U T I N E"},
      {"8", "H A R D C O P Y   O F   F I L E"},
  };
  for (const Case& c : cases) {
    RecordFiles caseFiles(fileSystem);  // a routine cut off by the end of input leaves its file open
    ScriptedProgram run(printer, caseFiles);
    ScriptedTerminal& script = run.terminal;
    script.Type(c.answer);
    EXPECT_EQ(run.Run({}), 3);
    ASSERT_EQ(script.questions.size(), 2u) << c.answer;
    std::string shown;
    for (int line = 1; line <= Screen::Lines; ++line) shown += script.questions[1].LineText(line) + "\n";
    EXPECT_NE(shown.find(c.title), std::string::npos) << c.answer << "\n" << shown;
    EXPECT_EQ(shown.find("UPDATED 08/25/1987"), std::string::npos) << c.answer;
  }
}

}  // namespace
}  // namespace inbreed::testing

namespace inbreed::testing {
namespace {

TEST(MainMenuResetTest, AFileThatWillNotCloseAtTheResetEndsWithTheErrorReport) {
  TemporaryDirectory directory;
  PosixFileSystem real;
  FaultyFileSystem faulty(real);
  RecordFiles files(faulty);
  MemoryPrinterSink sink;
  Printer printer(sink);
  ScriptedProgram run(printer, files);
  files.OpenRecordFile(1, "HERD.INB", 70);
  faulty.FailAt(FileCall::Close, 1, Error::InternalError);
  EXPECT_EQ(run.Run({"9"}), 1);
  EXPECT_EQ(run.console.screen().LineText(2), "Error 51 in MainMenu");
}

}  // namespace
}  // namespace inbreed::testing
