// The known-inbreeding dialogue: which answers decline, who is asked, and the typed values in the table.
#include "support/InbreedingFixture.h"
#include "support/ScriptedProgram.h"

namespace inbreed::testing {
namespace {

class BuildRelationshipMatrixTest : public InbreedingFixture {};

TEST_F(BuildRelationshipMatrixTest, OnlyNAndSmallNDecline) {
  const std::vector<std::pair<std::string, int>> answers{{"N", 0}, {"n", 0}, {"NO", 2}, {"no", 2}, {"Y", 2}, {"", 2}};
  for (const auto& [answer, prompts] : answers) {
    ScriptedProgram run(printer, files);
    ScriptedTerminal& script = run.terminal;
    WritePedigree("HERD", {{"A", "", ""}, {"B", "", ""}, {"C", "A", "B"}});
    script.TypeLines({"1", "HERD", answer});
    for (int i = 0; i < prompts; ++i) script.Type("0");
    script.TypeLines({"N", "n", "N", "9"});
    EXPECT_NE(run.Run({}), 3) << "the script ran out";
    int asked = 0;
    for (const Screen& screen : script.questions) asked += AsksFor(screen, "INBREEDING =");
    EXPECT_EQ(asked, prompts) << answer;
  }
}

TEST_F(BuildRelationshipMatrixTest, AnimalsWithAnUnknownParentAreAskedByTheirFullNameAndTheirValuesReachTheTable) {
  WritePedigree("HERD", {{"A", "", ""}, {"B", "", ""}, {"C", "A", "B"}, {"D", "C", "MISSING"}});
  StartCalculation("HERD");
  terminal.TypeLines({"Y", "0.5", "0", "0.25", "N"});
  FinishAfterInbreedingReport();
  ASSERT_EQ(RunProgram(), 0);
  const Screen& known = ScreenAt("DO YOU WANT TO ENTER KNOWN INBREEDING (Y/N)");
  EXPECT_EQ(known.LineText(known.line), "");  // one empty line before the question
  EXPECT_EQ(TimesAsked("INBREEDING ="), 3);     // A, B and D; not C
  const Screen& forA = ScreenAt("INBREEDING =");
  EXPECT_EQ(forA.LineCodes(forA.line).substr(0, 41), "ENTER INBREEDING OF A" + std::string(19, ' ') + " ");
  const Screen& forD = ScreenAt("INBREEDING =", 2);
  EXPECT_EQ(forD.LineText(forD.line), "ENTER INBREEDING OF D");
  std::vector<std::string> table = TranscriptLinesBefore("A            BY ");
  ASSERT_EQ(table.size(), 5u);
  EXPECT_EQ(table[1], "  1A                1.5000 0.0000 0.7500 0.3750");
  EXPECT_EQ(table[2], "  2B                0.0000 1.0000 0.5000 0.2500");
  EXPECT_EQ(table[3], "  3C                0.7500 0.5000 1.0000 0.5000");
  EXPECT_EQ(table[4], "  4D                0.3750 0.2500 0.5000 1.2500");
}

TEST_F(BuildRelationshipMatrixTest, AnEmptyPedigreeIsAskedTooAndShowsTheBareHeading) {
  StartCalculation("NEWHERD");  // created empty
  terminal.TypeLines({"Y", "Y"});
  FinishAfterInbreedingReport();
  ASSERT_EQ(RunProgram(), 0);
  EXPECT_EQ(TimesAsked("DO YOU WANT TO ENTER KNOWN INBREEDING (Y/N)"), 1);
  EXPECT_EQ(TimesAsked("INBREEDING ="), 0);
  const Screen& after = ScreenAt("DO YOU WANT THE COEFFICIENT OF RELATIONSHIP TABLE");
  EXPECT_EQ(after.LineText(1), " NO    NAME");
  EXPECT_EQ(after.line, 1);  // the coefficient question at once on line 2
  EXPECT_EQ(printerSink.output, " \r\nNO        NAME           ADDITIVE RELATIONSHIP TABLE\r\n\r\n\r\n");
  EXPECT_EQ(ReadFile("NEWHERD.INB"), "");
}

}  // namespace
}  // namespace inbreed::testing
