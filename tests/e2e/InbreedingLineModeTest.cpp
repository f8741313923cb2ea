// The inbreeding calculation through the built binary in line mode: printer faults and a whole session.
#include <gtest/gtest.h>

#include "inbreeding/InbreedingFixture.h"
#include "support/RunBinary.h"

namespace inbreed::testing {
namespace {

TEST(InbreedingLineModeTest, APrinterOutOfPaperAtTheTableGivesTheMessageAndTheHardcopyQuestionAgain) {
  TemporaryDirectory directory;
  WriteFile("HERD.INB", PedigreeBytes(FullSibMating));
  BinaryRun run = RunBinary({"--printer", "/dev/full"}, "1\nHERD\nN\nY\n\nN\nn\nN\n9\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("DO YOU WANT A HARDCOPY (Y/N)? Y\n\f\fYOUR PRINTER IS NOT READY.\n"
                         "PRESS ENTER TO CONTINUE. ? \n\f\nDO YOU WANT A HARDCOPY (Y/N)? N\n\f NO    NAME\n"
                         "  1A                1.0000 0.0000 0.5000 0.5000 0.5000\n"),
            std::string::npos)
      << run.out;
}

TEST(InbreedingLineModeTest, APrinterCommandThatHasExitedEndsTheProgramWithError57AtOnce) {
  TemporaryDirectory directory;
  WriteFile("HERD.INB", PedigreeBytes(BaseAnimals(60)));
  // Each pass prints about 33 kB. Whether the command has gone before the first character (EPIPE)
  // or only once the pipe is full, the writes fail: no timing is relied on.
  std::string input = "1\n";
  for (int pass = 0; pass < 6; ++pass) input += "HERD\nN\nY\nn\nY\n";
  input += "HERD\nN\nY\nn\nN\n9\n";
  BinaryRun run = RunBinary({"--printer", "|true"}, input);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Error 57 in "), std::string::npos) << run.out.substr(run.out.size() > 500 ? run.out.size() - 500 : 0);
  EXPECT_EQ(run.out.find("YOUR PRINTER IS NOT READY."), std::string::npos);
}

TEST(InbreedingLineModeTest, AWholeSession) {
  TemporaryDirectory directory;
  WriteFile("HERD.INB", PedigreeBytes(FullSibMating));
  WriteFile("PAIR.INB", PedigreeBytes({{"SIRE", "", ""}, {"SON", "SIRE", ""}}));
  const std::string input =
      "1\nHERD\nN\nN\n"      // calculate HERD, no known inbreeding, no hardcopy
      "Y\nY\n"              // coefficients, for specific individuals
      "5\nY\nY\n"           // animal E with a printed copy, then another
      "3\nN\nN\n"           // animal C, no copy, no other
      "Y\nPAIR\nN\nN\nn\n"  // another pedigree, calculated, no coefficients
      "N\n9\n";             // back to the menu, and the end
  BinaryRun run = RunBinary({"--printer", "PRINTER.TXT"}, input);
  EXPECT_EQ(run.status, 0);
  auto line = [](const std::string& name, const std::string& coefficient) {
    return name + std::string(27 - name.size(), ' ') + coefficient + "\n";
  };
  for (const std::string& piece : std::vector<std::string>{
           line("C", "0.6708") + line("D", "0.6708") + line("E", "1.0000"),  // E against its sire C and itself
           line("C", "1.0000") + line("D", "0.5000") + line("E", "0.6708"),  // C's screen
           "C A L C U L A T E   I N B R E E D I N G   F R O M   F I L E S",
           "SON          BY SIRE         OUT OF              HAS AN F OF 0.0000\n"
           "DO YOU WANT THE COEFFICIENT OF RELATIONSHIP TABLE? n\nDO YOU WANT TO ENTER ANOTHER PEDIGREE (Y/N)? N\n\f",
       })
    EXPECT_NE(run.out.find(piece), std::string::npos) << piece;
  std::string printed = ReadFile("PRINTER.TXT");
  EXPECT_EQ(printed.substr(0, 50), std::string(29, ' ') + "E" + std::string(16, ' ') + "\r\n\r\n");
  EXPECT_NE(printed.find("\r\nC" + std::string(23, ' ') + "0.6708\r\n"), std::string::npos);
  EXPECT_NE(printed.find("\r\nE" + std::string(23, ' ') + "1.0000\r\n"), std::string::npos);
  EXPECT_EQ(printed.substr(printed.size() - 3), "\f\r\n");
}

}  // namespace
}  // namespace inbreed::testing
