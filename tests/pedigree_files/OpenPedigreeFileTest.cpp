// The file selection: the listing of the *.INB files, the recovery when there is none,
// the name question and the file it opens.
#include <regex>

#include "pedigree_files/OpenPedigreeFile.h"
#include "support/ProgramFixture.h"
#include "support/ScriptedProgram.h"

namespace inbreed::testing {
namespace {

const std::string NameQuestion = "ENTER THE NAME OF YOUR FILE ? ";

class OpenPedigreeFileTest : public ProgramFixture {
 protected:
  void SetUp() override { program.trap.Install(); }
};

TEST_F(OpenPedigreeFileTest, ListsTheFilesInCellsThenTheFreeBytesThenAsks) {
  WriteFile("TEST.INB", "");
  WriteFile("HERD.INB", "");
  WriteFile("NOTES.TXT", "not a pedigree");
  terminal.Type("HERD");
  PedigreeFields fields = OpenPedigreeFile(program, PedigreeUse::Reading);

  const Screen& screen = terminal.questions.at(0);
  EXPECT_EQ(screen.LineText(1), "");
  EXPECT_EQ(screen.LineText(2), "");
  EXPECT_EQ(screen.LineCodes(3), "HERD    .INB      TEST    .INB      " + std::string(44, ' '));
  EXPECT_TRUE(std::regex_match(screen.LineText(4), std::regex(R"( \d+ Bytes free)"))) << screen.LineText(4);
  EXPECT_EQ(screen.LineText(5), "");
  EXPECT_EQ(screen.LineCodes(6).substr(0, NameQuestion.size() + 1), NameQuestion + " ");
  EXPECT_EQ(screen.line, 5);
  EXPECT_EQ(screen.column, static_cast<int>(NameQuestion.size()));
  for (int column = 0; column < 80; ++column) {
    EXPECT_EQ(screen.At(2, column).foreground, 7);
    EXPECT_EQ(screen.At(2, column).background, 0);
  }

  EXPECT_EQ(program.state.pedigreeFileName, "HERD.INB");
  ASSERT_TRUE(files.IsOpen(PedigreeFile));
  EXPECT_EQ(fields.number.offset, 0u);
  EXPECT_EQ(fields.animal.offset, 8u);
  EXPECT_EQ(fields.sire.offset, 28u);
  EXPECT_EQ(fields.dam.offset, 48u);
  for (const FieldView& view : {fields.animal, fields.sire, fields.dam}) EXPECT_EQ(view.width, 20u);
  EXPECT_EQ(fields.number.width, 8u);
}

TEST_F(OpenPedigreeFileTest, ListsInNameOrderAndShowsLongNamesWhole) {
  for (const char* name : {"ZEBRA.INB", "LONGHERDNAME.INB", "ALPHA.INB"}) WriteFile(name, "");
  terminal.Type("ALPHA");
  OpenPedigreeFile(program, PedigreeUse::Reading);
  EXPECT_EQ(terminal.questions.at(0).LineText(3),
            "ALPHA   .INB      LONGHERDNAME.INB      ZEBRA   .INB");
}

TEST_F(OpenPedigreeFileTest, WithoutFilesSaysSoAndAsksOnTheNextLine) {
  terminal.Type("NEWHERD");
  OpenPedigreeFile(program, PedigreeUse::Reading);
  const Screen& screen = terminal.questions.at(0);
  EXPECT_EQ(screen.LineText(1), "");
  EXPECT_EQ(screen.LineText(2), "");
  EXPECT_EQ(screen.LineText(3), "NO FILES ARE LISTED");
  EXPECT_EQ(screen.LineText(4), "ENTER THE NAME OF YOUR FILE ?");
  EXPECT_EQ(screen.line, 3);
  EXPECT_TRUE(files.IsOpen(PedigreeFile));
  EXPECT_EQ(ReadFile("NEWHERD.INB"), "");
  EXPECT_TRUE(std::filesystem::exists("NEWHERD.INB"));
}

TEST_F(OpenPedigreeFileTest, AnEmptyNameIsAskedAgain) {
  for (const char* answer : {"", "   ", ", HERD"}) terminal.Type(answer);
  terminal.Type("HERD");
  OpenPedigreeFile(program, PedigreeUse::Reading);
  ASSERT_EQ(terminal.questions.size(), 4u);
  const Screen& last = terminal.questions.back();
  for (int line = 4; line <= 7; ++line) EXPECT_EQ(last.LineText(line).substr(0, 29), "ENTER THE NAME OF YOUR FILE ?");
  EXPECT_EQ(program.state.pedigreeFileName, "HERD.INB");
  EXPECT_FALSE(std::filesystem::exists(".INB"));
}

TEST_F(OpenPedigreeFileTest, TheTypedNameGetsTheExtensionAppended) {
  WriteFile("HERD.INB", std::string(140, 'x'));
  struct Case {
    const char* typed;
    const char* fileName;
    std::size_t length;
  };
  for (const Case& c : {Case{"HERD", "HERD.INB", 140}, Case{"HERD.INB", "HERD.INB.INB", 0},
                        Case{"  herd, the old one", "herd.INB", 0}, Case{"NEWHERD", "NEWHERD.INB", 0},
                        Case{"HERD ", "HERD.INB", 140}, Case{"HERD   , X", "HERD.INB", 140},
                        Case{"MY HERD ", "MY HERD.INB", 0}}) {
    terminal.Type(c.typed);
    OpenPedigreeFile(program, PedigreeUse::Reading);
    EXPECT_EQ(program.state.pedigreeFileName, c.fileName) << c.typed;
    EXPECT_EQ(files.FileLength(PedigreeFile), c.length) << c.typed;
    files.CloseFile(PedigreeFile);
    EXPECT_EQ(ReadFile(c.fileName).size(), c.length) << c.typed;
  }
  EXPECT_EQ(ReadFile("HERD.INB"), std::string(140, 'x'));
  EXPECT_FALSE(std::filesystem::exists("HERD .INB"));
}

TEST_F(OpenPedigreeFileTest, ANameTheFileSystemRefusesEndsTheProgramWithTheReport) {
  struct Case {
    std::string typed;
    int error;
  };
  for (const Case& c : {Case{"NOSUCHDIR/HERD", 76}, Case{std::string(255, 'N'), 75}}) {
    ScriptedProgram run(printer, files);
    ScriptedTerminal& script = run.terminal;
    script.TypeLines({"8", c.typed});
    int status = run.Run({});
    EXPECT_EQ(status, 1) << c.error;
    std::string report = "\nError " + std::to_string(c.error) + " in OpenPedigreeFile";
    EXPECT_EQ(script.transcript.substr(script.transcript.size() - report.size()), report);
  }
}

TEST_F(OpenPedigreeFileTest, AFileOfMoreRecordsThanAPositionCanNumberIsRefusedBeforeAnythingIsWritten) {
  // Sparse files: 2^24 records, one more than the positions 1 to n + 1 can number in single precision.
  const std::uintmax_t tooLong = (std::uintmax_t{1} << 24) * 70;
  const std::string refusal = "THIS FILE HAS MORE RECORDS THAN THE 16777215 A FILE CAN HOLD.";
  for (const char* choice : {"1", "2", "3", "4", "5", "6", "8"}) {
    WriteFile("BIG.INB", "");
    std::filesystem::resize_file("BIG.INB", tooLong);
    ScriptedProgram run(printer, files);
    EXPECT_EQ(run.Run({choice, "BIG"}), 3) << choice;
    const Screen& last = run.console.screen();
    EXPECT_EQ(last.LineText(last.line), refusal) << choice;
    EXPECT_EQ(last.LineText(last.line + 1), "ENTER THE NAME OF YOUR FILE ?") << choice;
    EXPECT_EQ(run.terminal.beeps, 1) << choice;
    EXPECT_EQ(std::filesystem::file_size("BIG.INB"), tooLong) << choice;
    std::string first(70, 'x');
    std::ifstream("BIG.INB", std::ios::binary).read(first.data(), 70);
    EXPECT_EQ(first, std::string(70, '\0')) << choice;
    EXPECT_FALSE(std::filesystem::exists("TEMP")) << choice;
  }
  // One record fewer is a file like any other.
  std::filesystem::resize_file("BIG.INB", tooLong - 70);
  ScriptedProgram run(printer, files);
  EXPECT_EQ(run.Run({"3", "BIG"}), 3);
  EXPECT_EQ(run.Asked("WHAT IS THE RECORD NUMBER THAT YOU WISH TO CHANGE"), 1);
}

}  // namespace
}  // namespace inbreed::testing
