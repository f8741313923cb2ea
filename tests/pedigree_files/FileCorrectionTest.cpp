// FileCorrection: the screens, the exact choice comparison, the single write-back with the number
// field and the spare bytes, the repeat on the same file, and record numbers that are refused.
#include "pedigree_files/PedigreeFields.h"
#include "services/Numbers.h"
#include "support/Pedigrees.h"
#include "support/ProgramFixture.h"
#include "support/ScriptedProgram.h"

namespace inbreed::testing {
namespace {

class FileCorrectionTest : public ProgramFixture {
 protected:
  // HERD.INB of three records; record 2 carries a wrong number field and two spare bytes.
  void SetUp() override {
    original = HerdBytes(NumberedAnimals(3));
    original.replace(70, 8, PackNumber8(7));
    original[138] = '\x12';
    original[139] = '\x34';
    WriteFile("HERD.INB", original);
  }
  // Corrects record `record` with `answers` at the choice screen, then answers N and ends.
  void Correct(const std::string& record, const std::vector<std::string>& answers) {
    terminal.TypeLines({"3", "HERD", record});
    terminal.TypeLines(answers);
    terminal.TypeLines({"N", "9"});
    ASSERT_EQ(RunProgram(), 0);
  }
  // The original file with record 2 holding these names, its own number and its spare bytes.
  std::string WithRecordTwo(const std::string& animal, const std::string& sire, const std::string& dam) {
    std::string expected = original;
    std::string record = EncodePedigreeRecord(2, animal, sire, dam);
    expected.replace(70, 68, record.substr(0, 68));
    return expected;
  }
  std::string original;
};

TEST_F(FileCorrectionTest, ChangingOnlyTheSireRewritesRecordTwoAlone) {
  Correct("2", {"2", "NEWSIRE", ""});
  EXPECT_EQ(ReadFile("HERD.INB"), WithRecordTwo("A2", "NEWSIRE", "D2"));

  // The title, then the file selection; the record question on a cleared screen.
  const Screen& title = terminal.questions.at(1);
  EXPECT_EQ(title.LineText(1), std::string(14, ' ') + "F I L E   C O R R E C T I O N   R O U T I N E");
  const Screen& record = terminal.questions.at(2);
  EXPECT_EQ(record.LineText(1), "WHAT IS THE RECORD NUMBER THAT YOU WISH TO CHANGE?");
  EXPECT_EQ(record.LineText(2), "");

  // The choice screen with the record's names as stored, then with the new sire as typed.
  const Screen& before = terminal.questions.at(3);
  EXPECT_EQ(before.LineText(1), "ENTER THE NUMBER BESIDE THE VALUE YOU WISH TO CHANGE");
  EXPECT_EQ(before.LineCodes(2), "1 ANIMAL " + PedigreeName("A2") + std::string(51, ' '));
  EXPECT_EQ(before.LineCodes(3), "2 SIRE " + PedigreeName("S2") + std::string(53, ' '));
  EXPECT_EQ(before.LineCodes(4), "3 DAM " + PedigreeName("D2") + std::string(54, ' '));
  EXPECT_EQ(before.LineText(5), "");
  EXPECT_EQ(before.LineText(6), "ENTER THE NUMBER BESIDE THE NAME YOU NEED TO CHANGE OR PRESS ENTER TO STOP ?");
  EXPECT_EQ(terminal.questions.at(4).LineText(7), "WHAT IS THE VALUE FOR SIRE?");
  EXPECT_EQ(terminal.questions.at(5).LineCodes(3), "2 SIRE NEWSIRE" + std::string(66, ' '));

  // After the write: an empty line, then the repeat question.
  const Screen& again = terminal.questions.at(6);
  EXPECT_EQ(again.LineText(7), "");
  EXPECT_EQ(again.LineText(8), "DO YOU NEED TO CHANGE ANOTHER RECORD (Y/N)?");
}

TEST_F(FileCorrectionTest, ChoicesAreComparedExactlyAndTheRecordIsWrittenOnce) {
  const std::string longName = "ABCDEFGHIJKLMNOPQRSTUVWXY";
  struct Case {
    std::vector<std::string> answers;
    Animal written;
    int choiceScreens;
  } cases[] = {
      {{""}, {"A2", "S2", "D2"}, 1},                   // stopping at once rewrites the number field
      {{"4"}, {"A2", "S2", "D2"}, 1},                  // above 3 stops like an empty answer
      {{"9"}, {"A2", "S2", "D2"}, 1},
      {{"1.5", "-1", "2.9", ""}, {"A2", "S2", "D2"}, 4},  // shown again without a question
      {{"3", "", ""}, {"A2", "S2", ""}, 2},            // an empty value blanks the name
      {{"1", longName, "1", "  ROSE, X", ""}, {"ROSE", "S2", "D2"}, 3},
      {{"1", longName, "3.0", "MAY", "0"}, {longName, "S2", "MAY"}, 3},
  };
  for (const Case& c : cases) {
    WriteFile("HERD.INB", original);
    ScriptedProgram run(printer, files);
    ScriptedTerminal& script = run.terminal;
    script.TypeLines({"3", "HERD", "2"});
    script.TypeLines(c.answers);
    script.TypeLines({"N", "9"});
    EXPECT_NE(run.Run({}), 3) << "the script ran out";
    std::string context = ::testing::PrintToString(c.answers);
    EXPECT_EQ(ReadFile("HERD.INB"), WithRecordTwo(c.written.animal, c.written.sire, c.written.dam)) << context;
    int screens = 0;
    for (const Screen& screen : script.questions)
      if (screen.line == 5 && screen.LineText(6).starts_with("ENTER THE NUMBER BESIDE THE NAME"))
        ++screens;
    EXPECT_EQ(screens, c.choiceScreens) << context;
  }
}

TEST_F(FileCorrectionTest, ALongNameIsShownAsTypedAndWrittenCut) {
  const std::string longName = "ABCDEFGHIJKLMNOPQRSTUVWXY";
  Correct("2", {"1", longName, ""});
  EXPECT_EQ(terminal.questions.at(5).LineText(2), "1 ANIMAL " + longName);
  EXPECT_EQ(ReadFile("HERD.INB"), WithRecordTwo(longName.substr(0, 20), "S2", "D2"));
}

TEST_F(FileCorrectionTest, YesCorrectsAnotherRecordOfTheSameFile) {
  terminal.TypeLines({"3", "HERD", "1", "1", "FIRST", "", "y", "3.5", "Y", "2.5", "3", "LAST", ""});
  terminal.TypeLines({"N", "9"});
  ASSERT_EQ(RunProgram(), 0);
  // 3.5 is refused (it rounds to 4); 2.5 rounds half to even and corrects record 2.
  std::string expected = WithRecordTwo("A2", "S2", "LAST");
  expected.replace(0, 70, EncodePedigreeRecord(1, "FIRST", "S1", "D1"));
  EXPECT_EQ(ReadFile("HERD.INB"), expected);
  int fileQuestions = 0;
  for (const Screen& screen : terminal.questions) {
    for (int line = 1; line <= 24; ++line)
      if (screen.LineText(line).starts_with("ENTER THE NAME OF YOUR FILE")) ++fileQuestions;
  }
  EXPECT_EQ(fileQuestions, 1);
  // The next record number is asked on a cleared screen.
  const Screen& next = terminal.questions.at(7);
  EXPECT_EQ(next.LineText(1), "WHAT IS THE RECORD NUMBER THAT YOU WISH TO CHANGE?");
  EXPECT_EQ(next.LineText(2), "");
}

TEST_F(FileCorrectionTest, AnswersOtherThanYesReturnToTheMenu) {
  for (const char* answer : {"N", "YES", "", "n"}) {
    ScriptedProgram run(printer, files);
    ScriptedTerminal& script = run.terminal;
    script.TypeLines({"3", "HERD", "1", "", answer, "9"});
    int status = run.Run({});
    EXPECT_EQ(status, 0) << answer;
    EXPECT_EQ(script.questions.back().LineText(16), "ENTER THE NUMBER BESIDE THE ROUTINE YOU WISH TO USE ?") << answer;
    EXPECT_FALSE(files.IsOpen(PedigreeFile));
  }
}

TEST_F(FileCorrectionTest, RecordNumbersOutsideTheFileAreRefusedAndNothingIsWritten) {
  // A file of 3.5 records: the partial fourth record is not a record of the file either.
  std::string partial = original + original.substr(0, 35);
  for (const char* number : {"0", "", "0.4", "-2", "4", "3.5", "100", "X", "1E30", "-1E30", "1E99"}) {
    WriteFile("HERD.INB", partial);
    ScriptedProgram run(printer, files);
    ScriptedTerminal& script = run.terminal;
    script.TypeLines({"3", "HERD", number, "N", "9"});
    int status = run.Run({});
    EXPECT_EQ(status, 0) << number;
    EXPECT_EQ(ReadFile("HERD.INB"), partial) << number;
    EXPECT_EQ(script.beeps, 1) << number;
    const Screen& again = script.questions.at(3);
    EXPECT_EQ(again.LineText(2), "THIS RECORD IS NOT IN THE FILE.") << number;
    EXPECT_EQ(again.LineText(3), "") << number;
    EXPECT_EQ(again.LineText(4), "DO YOU NEED TO CHANGE ANOTHER RECORD (Y/N)?") << number;
  }
}

TEST_F(FileCorrectionTest, ANewFileHasNoRecordToCorrectAndStaysEmpty) {
  terminal.TypeLines({"3", "NEWHERD", "1", "N", "9"});
  ASSERT_EQ(RunProgram(), 0);
  EXPECT_EQ(ReadFile("NEWHERD.INB"), "");
  EXPECT_EQ(terminal.beeps, 1);
}

}  // namespace
}  // namespace inbreed::testing
