// The batch commands take the interactive program's locks on pedigree files: while a copy of
// the program adds to a file, neither `import --force` nor any command's output replaces it and
// no command reads it; while a copy lists a file, commands read it but none replaces it.
// Nothing typed is lost.
#include <gtest/gtest.h>

#include "support/ChildProcess.h"
#include "support/Pedigrees.h"
#include "support/TemporaryFolder.h"

namespace inbreed::testing {
namespace {

const std::string NameQuestion = "ENTER THE NAME OF YOUR FILE ? ";
const std::string Menu = "ENTER THE NUMBER BESIDE THE ROUTINE YOU WISH TO USE ? ";

class BatchLocksTest : public ::testing::Test {
 protected:
  static void Choose(LiveBinary& copy, const std::string& choice, const std::string& file, const std::string& next) {
    ASSERT_TRUE(copy.WaitFor(Menu));
    copy.Send(choice);
    ASSERT_TRUE(copy.WaitFor(NameQuestion));
    copy.Send(file);
    ASSERT_TRUE(copy.WaitFor(next)) << copy.output();
  }
  // Runs a batch command and expects it refused for the file in use.
  static void ExpectInUse(const std::vector<std::string>& words, const std::string& message) {
    const BinaryRun run = RunBinary(words, "");
    EXPECT_EQ(run.status, 4) << words[0] << ": " << run.err;
    EXPECT_NE(run.err.find(message), std::string::npos) << words[0] << ": " << run.err;
  }

  TemporaryDirectory directory;
};

TEST_F(BatchLocksTest, AFileACopyAddsToIsNeitherReplacedNorRead) {
  const std::vector<Animal> herd = NumberedAnimals(3);
  WriteFile("HERD.INB", HerdBytes(herd));
  WriteFile("other.csv", "animal,sire,dam\nX,,\nY,X,\n");
  LiveBinary copy;
  const std::string nextAnimal = "ENTER THE INDIVIDUAL (PRESS ENTER TO STOP)? ";
  Choose(copy, "4", "HERD", nextAnimal);
  for (const char* answer : {"NEW1", "A1", ""}) copy.Send(answer);
  ASSERT_TRUE(copy.WaitFor(nextAnimal));

  ExpectInUse({"import", "other.csv", "HERD", "--force"}, "inbreed import: cannot replace HERD.INB: it is in use by another program");
  // Nor does any other command's output replace it.
  ExpectInUse({"inbreeding", "other.csv", "-o", "HERD.INB"}, "inbreed inbreeding: cannot replace HERD.INB: it is in use by another program");
  ExpectInUse({"prune", "other.csv", "--keep", "Y", "-o", "HERD.INB"}, "cannot replace HERD.INB: it is in use by another program");
  for (const char* command : {"export", "inbreeding", "check"})
    ExpectInUse({command, "HERD.INB"}, "cannot read HERD.INB: it is in use by another program that is changing it");
  EXPECT_EQ(ReadFile("HERD.INB"), HerdBytes(herd) + EncodePedigreeRecord(4, "NEW1", "A1", ""));

  for (const char* answer : {"NEW2", "", "NEW1", ""}) copy.Send(answer);
  ASSERT_TRUE(copy.WaitFor(Menu));
  copy.Send("9");
  EXPECT_EQ(copy.Wait(), 0);
  std::vector<Animal> added = herd;
  added.push_back({"NEW1", "A1", ""});
  added.push_back({"NEW2", "", "NEW1"});
  EXPECT_EQ(ReadFile("HERD.INB"), HerdBytes(added));

  // Once the copy has let it go, the file is replaced.
  const BinaryRun imported = RunBinary({"import", "other.csv", "HERD", "--force"}, "");
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(ReadFile("HERD.INB"), HerdBytes({{"X", "", ""}, {"Y", "X", ""}}));
}

TEST_F(BatchLocksTest, AFileACopyListsIsReadButNotReplaced) {
  const std::vector<Animal> big = NumberedAnimals(21, "B");
  WriteFile("BIG.INB", HerdBytes(big));
  WriteFile("other.csv", "animal,sire,dam\nX,,\n");
  LiveBinary copy;
  Choose(copy, "8", "BIG", "PRESS ENTER TO CONTINUE ? ");
  const BinaryRun exported = RunBinary({"export", "BIG.INB"}, "");
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out.substr(0, 25), "animal,sire,dam\nBA1,BS1,B");
  ExpectInUse({"import", "other.csv", "BIG", "--force"}, "cannot replace BIG.INB: it is in use by another program");
  ExpectInUse({"renumber", "other.csv", "-o", "BIG.INB"}, "cannot replace BIG.INB: it is in use by another program");
  copy.Send("");
  ASSERT_TRUE(copy.WaitFor("DO YOU WISH TO LIST ANOTHER PROGRAM (Y/N)? "));
  copy.Send("N");
  ASSERT_TRUE(copy.WaitFor(Menu));
  copy.Send("9");
  EXPECT_EQ(copy.Wait(), 0);
  EXPECT_EQ(ReadFile("BIG.INB"), HerdBytes(big));
}

}  // namespace
}  // namespace inbreed::testing
