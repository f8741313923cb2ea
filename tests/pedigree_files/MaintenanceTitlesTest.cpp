// The title lines of the correction, insertion, deletion and file deletion routines, cell by cell:
// the column each stands at and the trailing blank some of them carry.
#include "support/ProgramFixture.h"
#include "support/ScriptedProgram.h"

namespace inbreed::testing {
namespace {

class MaintenanceTitlesTest : public ProgramFixture {};

TEST_F(MaintenanceTitlesTest, EachTitleStandsAtItsColumn) {
  struct Case {
    const char* choice;
    int column;
    std::string title;
  } cases[] = {
      {"3", 15, "F I L E   C O R R E C T I O N   R O U T I N E "},
      {"5", 10, "F I L E   E X P A N S I O N   R O U T I N E"},
      {"6", 15, "F I L E   C O M P R E S S I O N   R O U T I N E "},
      {"7", 12, "F I L E   D E L E T I O N   R O U T I N E "},
  };
  for (const Case& c : cases) {
    ScriptedProgram run(printer, files);
    EXPECT_EQ(run.Run({c.choice}), 3) << c.choice;  // the keys run out at the routine's first question
    std::string line = std::string(c.column - 1, ' ') + c.title;
    EXPECT_EQ(run.terminal.questions.at(1).LineCodes(1), line + std::string(80 - line.size(), ' ')) << c.choice;
    EXPECT_EQ(run.terminal.questions.at(1).LineText(2), "") << c.choice;
  }
}

}  // namespace
}  // namespace inbreed::testing
