// FileDeletion: the confirmation line, deleting by name with wildcards, the answers that keep the
// file, "THIS FILE IS NOT THERE." on every pass, and a delete that fails otherwise.
#include <filesystem>

#include "support/FaultyFileSystem.h"
#include "support/ProgramFixture.h"
#include "support/ScriptedProgram.h"

namespace inbreed::testing {
namespace {

class FileDeletionTest : public ProgramFixture {};

TEST_F(FileDeletionTest, ConfirmedDeletionRemovesTheFileAndAsksForAnother) {
  WriteFile("HERD.INB", "x");
  WriteFile("HERD", "kept");
  terminal.TypeLines({"7", "HERD", "y", "N", "9"});
  ASSERT_EQ(RunProgram(), 0);
  EXPECT_FALSE(std::filesystem::exists("HERD.INB"));
  EXPECT_EQ(ReadFile("HERD"), "kept");
  const Screen& again = terminal.questions.at(3);
  EXPECT_EQ(again.LineText(1), std::string(11, ' ') + "F I L E   D E L E T I O N   R O U T I N E");
  EXPECT_EQ(again.LineText(2), "");
  EXPECT_EQ(again.LineText(3), "WHAT IS THE FILE YOU WISH TO DELETE? HERD");
  EXPECT_EQ(again.LineText(4), "DELETE HERD.INB    (Y/N)");
  EXPECT_EQ(again.LineText(5), "? y");
  EXPECT_EQ(again.LineText(6), "DO YOU WISH TO DELETE ANOTHER FILE (Y/N)?");
  EXPECT_EQ(again.line, 5);
}

TEST_F(FileDeletionTest, AnyOtherAnswerKeepsTheFile) {
  for (const char* answer : {"N", "YES", "", "Y "}) {
    WriteFile("HERD.INB", "x");
    ScriptedProgram run(printer, files);
    EXPECT_EQ(run.Run({"7", "HERD", answer, "N", "9"}), 0) << answer;
    EXPECT_EQ(ReadFile("HERD.INB"), "x") << answer;
    EXPECT_EQ(run.terminal.questions.at(3).LineText(6), "DO YOU WISH TO DELETE ANOTHER FILE (Y/N)?") << answer;
  }
}

TEST_F(FileDeletionTest, AMissingFileIsReportedOnEveryPass) {
  WriteFile("HERD.INB", "x");
  terminal.TypeLines({"7", "NOHERD", "Y", "Y", "HERD", "Y", "y", "GONE", "y", "N", "9"});
  ASSERT_EQ(RunProgram(), 0);
  EXPECT_FALSE(std::filesystem::exists("HERD.INB"));
  const Screen& first = terminal.questions.at(3);
  EXPECT_EQ(first.LineText(4), "DELETE NOHERD.INB    (Y/N)");
  EXPECT_EQ(first.LineText(6), "THIS FILE IS NOT THERE.");
  EXPECT_EQ(first.LineText(7), "DO YOU WISH TO DELETE ANOTHER FILE (Y/N)?");
  // Yes starts again on a cleared screen with the title.
  const Screen& second = terminal.questions.at(4);
  EXPECT_EQ(second.LineText(1), first.LineText(1));
  EXPECT_EQ(second.LineText(3), "WHAT IS THE FILE YOU WISH TO DELETE?");
  EXPECT_EQ(second.LineText(4), "");
  // After a deletion in the same visit, a missing file is reported as on the first pass.
  const Screen& third = terminal.questions.at(9);
  EXPECT_EQ(third.LineText(4), "DELETE GONE.INB    (Y/N)");
  EXPECT_EQ(third.LineText(6), "THIS FILE IS NOT THERE.");
  EXPECT_EQ(third.LineText(7), "DO YOU WISH TO DELETE ANOTHER FILE (Y/N)?");
  EXPECT_EQ(terminal.questions.at(10).LineText(16), "ENTER THE NUMBER BESIDE THE ROUTINE YOU WISH TO USE ?");
}

TEST_F(FileDeletionTest, BlanksAfterTheNameAreNotPartOfIt) {
  WriteFile("HERD.INB", "x");
  WriteFile("HERD .INB", "blank");
  terminal.TypeLines({"7", "HERD  ", "Y", "N", "9"});
  ASSERT_EQ(RunProgram(), 0);
  EXPECT_EQ(terminal.questions.at(3).LineText(4), "DELETE HERD.INB    (Y/N)");
  EXPECT_FALSE(std::filesystem::exists("HERD.INB"));
  EXPECT_EQ(ReadFile("HERD .INB"), "blank");
}

TEST_F(FileDeletionTest, AStarDeletesEveryPedigreeFileAndNothingElse) {
  for (const char* name : {"HERD.INB", "TEST.INB", "A.INB"}) WriteFile(name, "x");
  WriteFile("TEMP", "t");
  WriteFile("NOTES.TXT", "n");
  std::filesystem::create_directory("SUB.INB");
  terminal.TypeLines({"7", "*", "Y", "N", "9"});
  ASSERT_EQ(RunProgram(), 0);
  EXPECT_EQ(terminal.questions.at(3).LineText(4), "DELETE *.INB    (Y/N)");
  for (const char* name : {"HERD.INB", "TEST.INB", "A.INB"}) EXPECT_FALSE(std::filesystem::exists(name)) << name;
  EXPECT_EQ(ReadFile("TEMP"), "t");
  EXPECT_EQ(ReadFile("NOTES.TXT"), "n");
  EXPECT_TRUE(std::filesystem::is_directory("SUB.INB"));
}

TEST_F(FileDeletionTest, AnotherFailureOfTheDeleteEndsWithTheErrorReport) {
  WriteFile("HERD.INB", "x");
  FaultyFileSystem faulty(fileSystem);
  faulty.FailAt(FileCall::Remove, 1, Error::PathFileAccessError);
  RecordFiles faultyFiles(faulty);
  ScriptedProgram run(printer, faultyFiles);
  EXPECT_EQ(run.Run({"7", "HERD", "Y", "N", "9"}), 1);
  EXPECT_EQ(ReadFile("HERD.INB"), "x");
  EXPECT_EQ(run.console.screen().LineText(7), "Error 75 in FileDeletion");
}

}  // namespace
}  // namespace inbreed::testing
