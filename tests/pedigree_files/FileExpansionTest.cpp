// FileExpansion: where the typed record goes, the names asked only at an existing position, the
// number fields rewritten, two insertions in one visit, the partial record dropped and the screens.
#include "support/Pedigrees.h"
#include "support/ProgramFixture.h"
#include "support/ScriptedProgram.h"

namespace inbreed::testing {
namespace {

class FileExpansionTest : public ProgramFixture {};

TEST_F(FileExpansionTest, TheNewRecordTakesThePlaceOfTheRecordTyped) {
  const Animal rose{"ROSE", "MAX", ""};
  struct Case {
    std::string position;
    int newAt;  // the new record's position afterwards, 0 when nothing is inserted
  } cases[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"0", 0}, {"4", 0}, {"2.5", 0}, {"-1", 0}, {"", 0}};
  for (const Case& c : cases) {
    std::vector<Animal> animals = NumberedAnimals(3);
    std::string bytes = HerdBytes(animals);
    // Wrong number fields and spare bytes: the copy writes its positions and zero spare bytes.
    for (std::size_t at = 0; at < bytes.size(); at += 70) {
      bytes.replace(at, 8, std::string(8, '\x55'));
      bytes.replace(at + 68, 2, "XY");
    }
    WriteFile("HERD.INB", bytes);
    ScriptedProgram run(printer, files);
    std::vector<std::string> script{"5", "HERD", c.position};
    if (c.newAt) script.insert(script.end(), {"ROSE", "MAX", ""});
    script.insert(script.end(), {"N", "9"});
    EXPECT_EQ(run.Run(script), 0) << c.position;
    if (c.newAt) animals.insert(animals.begin() + (c.newAt - 1), rose);
    EXPECT_EQ(ReadFile("HERD.INB"), HerdBytes(animals)) << c.position;
    EXPECT_EQ(run.Asked("INDIVIDUAL"), c.newAt ? 1 : 0) << c.position;
  }
}

TEST_F(FileExpansionTest, EmptyAnswersGiveBlankNamesAndLongOnesAreCut) {
  WriteFile("HERD.INB", HerdBytes(NumberedAnimals(2)));
  terminal.TypeLines({"5", "HERD", "1", "", "", "", "y", "HERD", "2", "ABCDEFGHIJKLMNOPQRSTUVWXY", " MAX, JR", "MAY"});
  terminal.TypeLines({"N", "9"});
  ASSERT_EQ(RunProgram(), 0);
  EXPECT_EQ(ReadFile("HERD.INB"),
            HerdBytes({{"", "", ""}, {"ABCDEFGHIJKLMNOPQRST", "MAX", "MAY"}, {"A1", "S1", "D1"}, {"A2", "S2", "D2"}}));
}

TEST_F(FileExpansionTest, TwoInsertionsInOneVisitMoveTheSecondPositionDown) {
  WriteFile("HERD.INB", HerdBytes(NumberedAnimals(3)));
  terminal.TypeLines({"5", "HERD", "3", "X", "", "", "Y", "HERD", "3", "Z", "", "", "no", "9"});
  ASSERT_EQ(RunProgram(), 0);
  // The second pass inserts in front of the record now at 3, which is X; X moves to 4.
  EXPECT_EQ(ReadFile("HERD.INB"),
            HerdBytes({{"A1", "S1", "D1"}, {"A2", "S2", "D2"}, {"Z", "", ""}, {"X", "", ""}, {"A3", "S3", "D3"}}));
}

TEST_F(FileExpansionTest, APartialLastRecordIsDroppedAndANewFileStaysEmpty) {
  std::string bytes = HerdBytes(NumberedAnimals(3));
  WriteFile("HERD.INB", bytes + bytes.substr(0, 35));
  terminal.TypeLines({"5", "HERD", "4", "N", "5", "NEWHERD", "1", "N", "9"});
  ASSERT_EQ(RunProgram(), 0);
  EXPECT_EQ(ReadFile("HERD.INB"), bytes);
  EXPECT_EQ(ReadFile("NEWHERD.INB"), "");
}

TEST_F(FileExpansionTest, TheScreens) {
  WriteFile("HERD.INB", HerdBytes(NumberedAnimals(2)));
  terminal.TypeLines({"5", "HERD", "2", "ROSE", "MAX", "MAY", "y", "HERD", "0", "", "9"});
  ASSERT_EQ(RunProgram(), 0);
  const Screen& position = terminal.questions.at(2);
  EXPECT_EQ(position.LineText(1), std::string(9, ' ') + "F I L E   E X P A N S I O N   R O U T I N E");
  EXPECT_EQ(position.LineText(2), "");
  EXPECT_EQ(position.LineText(8), "ENTER THE NAME OF YOUR FILE ? HERD");
  EXPECT_EQ(position.LineText(9), "WHAT IS THE RECORD AFTER THE PLACE THAT YOU WISH TO INSERT ?");
  const Screen& dam = terminal.questions.at(5);
  EXPECT_EQ(dam.LineText(10), "INDIVIDUAL ? ROSE");
  EXPECT_EQ(dam.LineText(11), "SIRE  ? MAX");
  EXPECT_EQ(dam.LineText(12), "DAM   ?");
  const Screen& again = terminal.questions.at(6);
  EXPECT_EQ(again.LineText(13), "DO YOU WISH TO INSERT ANOTHER?");
  // Yes: the file list and the name question again below, without a title; an empty answer ends.
  const Screen& second = terminal.questions.at(7);
  EXPECT_EQ(second.LineText(1), position.LineText(1));
  EXPECT_EQ(second.LineText(14), "");
  EXPECT_EQ(second.LineText(15), "");
  EXPECT_EQ(second.LineText(16), "HERD    .INB");
  EXPECT_EQ(second.LineText(19), "ENTER THE NAME OF YOUR FILE ?");
  EXPECT_EQ(terminal.questions.at(9).LineText(21), "DO YOU WISH TO INSERT ANOTHER?");
  EXPECT_EQ(terminal.questions.at(10).LineText(16), "ENTER THE NUMBER BESIDE THE ROUTINE YOU WISH TO USE ?");
  EXPECT_EQ(ReadFile("HERD.INB"), HerdBytes({{"A1", "S1", "D1"}, {"ROSE", "MAX", "MAY"}, {"A2", "S2", "D2"}}));
}

}  // namespace
}  // namespace inbreed::testing
