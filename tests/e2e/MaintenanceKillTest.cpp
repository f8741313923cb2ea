// The built binary killed with SIGKILL around and during the rebuild of a 1,000-record pedigree:
// the pedigree's name always holds the old file or the new one, whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/ChildProcess.h"
#include "support/Pedigrees.h"
#include "support/ProgramFixture.h"

namespace inbreed::testing {
namespace {

class MaintenanceKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    animals = NumberedAnimals(1000);
    oldFile = HerdBytes(animals);
    std::vector<Animal> kept = animals;
    kept.erase(kept.begin());
    newFile = HerdBytes(kept);
    WriteFile("HERD.INB", oldFile);
  }
  // Starts a deletion of record 1 and leaves the program at the position question.
  static void AtThePositionQuestion(LiveBinary& binary) {
    binary.Send("6");
    ASSERT_TRUE(binary.WaitFor("ENTER THE NAME OF YOUR FILE ? "));
    binary.Send("HERD");
    ASSERT_TRUE(binary.WaitFor("WHICH RECORD DO YOU WISH TO DELETE? "));
  }
  static long TempLength() {
    struct stat status;
    return ::stat("TEMP", &status) == 0 ? static_cast<long>(status.st_size) : -1;
  }

  TemporaryDirectory directory;
  std::vector<Animal> animals;
  std::string oldFile, newFile;
};

TEST_F(MaintenanceKillTest, KilledBeforeTheCopyTheOldFileStands) {
  LiveBinary binary;
  AtThePositionQuestion(binary);
  EXPECT_EQ(binary.Kill(), 128 + SIGKILL);
  EXPECT_EQ(ReadFile("HERD.INB"), oldFile);
}

TEST_F(MaintenanceKillTest, KilledAfterTheRenameTheNewFileStands) {
  LiveBinary binary;
  AtThePositionQuestion(binary);
  binary.Send("1");
  ASSERT_TRUE(binary.WaitFor("DO YOU NEED TO DELETE ANOTHER RECORD (Y/N)? "));
  EXPECT_EQ(binary.Kill(), 128 + SIGKILL);
  EXPECT_EQ(ReadFile("HERD.INB"), newFile);
  EXPECT_FALSE(std::filesystem::exists("TEMP"));
}

TEST_F(MaintenanceKillTest, KilledDuringTheCopyEitherFileStandsWhole) {
  // The kill lands as soon as TEMP is seen growing; while TEMP is there the rename has not happened.
  // TEMP (empty since the position question) gone already means the rebuild finished: kill at once.
  int killedMidway = 0;
  for (int attempt = 0; attempt < 10; ++attempt) {
    WriteFile("HERD.INB", oldFile);
    LiveBinary binary;
    AtThePositionQuestion(binary);
    binary.Send("1");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    long length;
    while ((length = TempLength()) == 0 && std::chrono::steady_clock::now() < deadline) {
    }
    binary.Kill();
    std::string pedigree = ReadFile("HERD.INB");
    if (std::filesystem::exists("TEMP")) {
      ++killedMidway;
      EXPECT_EQ(pedigree, oldFile) << "attempt " << attempt << ", TEMP " << length << " bytes when killed";
    } else {
      EXPECT_EQ(pedigree, newFile) << "attempt " << attempt;
    }
  }
  EXPECT_GT(killedMidway, 0);

  // The next run rebuilds the file as usual from whatever the killed one left.
  WriteFile("HERD.INB", oldFile);
  LiveBinary binary;
  AtThePositionQuestion(binary);
  binary.Send("1");
  ASSERT_TRUE(binary.WaitFor("DO YOU NEED TO DELETE ANOTHER RECORD (Y/N)? "));
  binary.Send("N");
  ASSERT_TRUE(binary.WaitFor("ENTER THE NUMBER BESIDE THE ROUTINE YOU WISH TO USE ? "));
  binary.Send("9");
  EXPECT_EQ(binary.Wait(), 0);
  EXPECT_EQ(ReadFile("HERD.INB"), newFile);
}

}  // namespace
}  // namespace inbreed::testing
