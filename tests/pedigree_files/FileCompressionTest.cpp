// FileCompression: which record a position removes, the number fields rewritten as 1 to n, the
// partial record dropped, a leftover TEMP ignored, a wildcard name, the screens and the repeat.
#include <filesystem>

#include "pedigree_format/PedigreeRecord.h"
#include "support/Pedigrees.h"
#include "support/ProgramFixture.h"
#include "support/ScriptedProgram.h"

namespace inbreed::testing {
namespace {

class FileCompressionTest : public ProgramFixture {
 protected:
  // A pedigree whose number fields all hold 9 and whose spare bytes hold "XY", so that a rewrite
  // shows: the copy gets its own positions, and spare bytes from a buffer never read into (zero).
  static std::string WrongNumbers(const std::vector<Animal>& animals) {
    std::string bytes = HerdBytes(animals);
    for (std::size_t at = 0; at + 70 <= bytes.size(); at += 70) {
      bytes.replace(at, 8, PackNumber8(9));
      bytes.replace(at + 68, 2, "XY");
    }
    return bytes;
  }
};

TEST_F(FileCompressionTest, ThePositionTypedIsTheRecordRemoved) {
  std::vector<Animal> three = NumberedAnimals(3);
  struct Case {
    int records;
    std::string position;
    std::vector<int> kept;  // the former positions, in their new order
  } cases[] = {
      {3, "1", {2, 3}},    {3, "2", {1, 3}},       {3, "3", {1, 2}},  {1, "1", {}},
      {3, "0", {1, 2, 3}}, {3, "4", {1, 2, 3}},    {3, "2.5", {1, 2, 3}}, {3, "-1", {1, 2, 3}},
      {3, "", {1, 2, 3}},  {3, "2E0", {1, 3}},     {0, "1", {}},
  };
  for (const Case& c : cases) {
    std::vector<Animal> animals = NumberedAnimals(c.records);
    WriteFile("HERD.INB", WrongNumbers(animals));
    ScriptedProgram run(printer, files);
    EXPECT_EQ(run.Run({"6", "HERD", c.position, "N", "9"}), 0);
    std::vector<Animal> expected;
    for (int former : c.kept) expected.push_back(animals[former - 1]);
    EXPECT_EQ(ReadFile("HERD.INB"), HerdBytes(expected)) << c.records << " records, position " << c.position;
    EXPECT_FALSE(std::filesystem::exists("TEMP"));
  }
}

TEST_F(FileCompressionTest, APartialLastRecordIsDropped) {
  std::string bytes = HerdBytes(NumberedAnimals(3));
  WriteFile("HERD.INB", bytes + bytes.substr(0, 35));
  terminal.TypeLines({"6", "HERD", "0", "N", "9"});
  ASSERT_EQ(RunProgram(), 0);
  EXPECT_EQ(ReadFile("HERD.INB"), bytes);
}

TEST_F(FileCompressionTest, ALeftoverTempNeverBecomesPartOfThePedigree) {
  WriteFile("TEMP", HerdBytes(NumberedAnimals(6, "OLD")));
  WriteFile("HERD.INB", HerdBytes(NumberedAnimals(3)));
  terminal.TypeLines({"6", "HERD", "3", "N", "9"});
  ASSERT_EQ(RunProgram(), 0);
  EXPECT_EQ(ReadFile("HERD.INB"), HerdBytes(NumberedAnimals(2)));
}

TEST_F(FileCompressionTest, AWildcardNameReplacesOnlyTheFileOfThatName) {
  WriteFile("HERD.INB", HerdBytes(NumberedAnimals(3)));
  WriteFile("TEST.INB", HerdBytes(NumberedAnimals(2)));
  terminal.TypeLines({"6", "*", "1", "N", "9"});
  ASSERT_EQ(RunProgram(), 0);
  EXPECT_EQ(ReadFile("HERD.INB"), HerdBytes(NumberedAnimals(3)));
  EXPECT_EQ(ReadFile("TEST.INB"), HerdBytes(NumberedAnimals(2)));
  EXPECT_EQ(ReadFile("*.INB"), "");
}

TEST_F(FileCompressionTest, ScreensAndTheRepeatWithANewFileSelection) {
  WriteFile("HERD.INB", HerdBytes(NumberedAnimals(3)));
  WriteFile("TEST.INB", HerdBytes(NumberedAnimals(2, "T")));
  terminal.TypeLines({"6", "HERD", "2", "y", "TEST", "1", "YES", "9"});
  ASSERT_EQ(RunProgram(), 0);
  EXPECT_EQ(ReadFile("HERD.INB"), HerdBytes({{"A1", "S1", "D1"}, {"A3", "S3", "D3"}}));
  EXPECT_EQ(ReadFile("TEST.INB"), HerdBytes({{"TA2", "TS2", "TD2"}}));

  const Screen& position = terminal.questions.at(2);
  EXPECT_EQ(position.LineText(1), std::string(14, ' ') + "F I L E   C O M P R E S S I O N   R O U T I N E");
  EXPECT_EQ(position.LineText(2), "");
  EXPECT_EQ(position.LineText(3), "");
  EXPECT_EQ(position.LineText(4), "");
  EXPECT_EQ(position.LineText(5), "HERD    .INB      TEST    .INB");
  EXPECT_TRUE(position.LineText(6).ends_with(" Bytes free"));
  EXPECT_EQ(position.LineText(7), "");
  EXPECT_EQ(position.LineText(8), "ENTER THE NAME OF YOUR FILE ? HERD");
  EXPECT_EQ(position.LineText(9), "WHICH RECORD DO YOU WISH TO DELETE?");
  // The repeat question on the next line; yes chooses a file again below it, without a title.
  const Screen& again = terminal.questions.at(3);
  EXPECT_EQ(again.LineText(9), "WHICH RECORD DO YOU WISH TO DELETE? 2");
  EXPECT_EQ(again.LineText(10), "DO YOU NEED TO DELETE ANOTHER RECORD (Y/N)?");
  const Screen& second = terminal.questions.at(4);
  EXPECT_EQ(second.LineText(1), position.LineText(1));
  EXPECT_EQ(second.LineText(10), "DO YOU NEED TO DELETE ANOTHER RECORD (Y/N)? y");
  EXPECT_EQ(second.LineText(11), "");
  EXPECT_EQ(second.LineText(12), "");
  EXPECT_EQ(second.LineText(13), "HERD    .INB      TEST    .INB");
  EXPECT_EQ(second.LineText(16), "ENTER THE NAME OF YOUR FILE ?");
  // YES is not yes: the menu follows.
  EXPECT_EQ(terminal.questions.at(7).LineText(16), "ENTER THE NUMBER BESIDE THE ROUTINE YOU WISH TO USE ?");
}

TEST_F(FileCompressionTest, AnswersOtherThanYesReturnToTheMenu) {
  for (const char* answer : {"N", "YES", ""}) {
    WriteFile("HERD.INB", HerdBytes(NumberedAnimals(3)));
    ScriptedProgram run(printer, files);
    EXPECT_EQ(run.Run({"6", "HERD", "1", answer, "9"}), 0) << answer;
    EXPECT_EQ(run.Asked("ENTER THE NAME OF YOUR FILE"), 1) << answer;
    EXPECT_EQ(run.Asked("ENTER THE NUMBER BESIDE THE ROUTINE"), 2) << answer;
  }
}

}  // namespace
}  // namespace inbreed::testing
