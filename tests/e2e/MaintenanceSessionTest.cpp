// A whole maintenance session with the built binary in line mode: create a pedigree, list it,
// correct a sire, insert a record, delete a record, list it again, and delete the file.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/ProgramFixture.h"
#include "support/ChildProcess.h"

namespace inbreed::testing {
namespace {

// The listing line of a record: its position as the program prints numbers, then the three fields.
std::string ListingLine(int position, const std::string& animal, const std::string& sire, const std::string& dam) {
  auto field = [](const std::string& name) { return name + std::string(20 - name.size(), ' '); };
  return " " + std::to_string(position) + "  " + field(animal) + " " + field(sire) + " " + field(dam) + "\n";
}

TEST(MaintenanceSessionTest, CreateListCorrectInsertDeleteListAndDeleteTheFile) {
  TemporaryDirectory directory;
  const std::vector<std::string> answers = {
      "2", "HERD", "ROSE", "MAX", "MAY", "LILY", "MAX", "ROSE", "BUD", "TOM", "LILY", "",  // create
      "8", "HERD", "N",                                                                  // list
      "3", "HERD", "2", "2", "TOM", "", "N",                                             // LILY's sire
      "5", "HERD", "2", "IRIS", "MAX", "MAY", "N",                                       // IRIS before LILY
      "6", "HERD", "4", "N",                                                             // BUD goes
      "8", "HERD", "N",                                                                  // list again
      "7", "HERD", "Y", "N",                                                             // delete the file
      "9"};
  std::string input;
  for (const std::string& answer : answers) input += answer + "\n";
  BinaryRun run = RunBinary({"--line-mode"}, input);
  EXPECT_EQ(run.status, 0) << run.err;

  const std::string first = "HARDCOPY OF HERD.INB\n" + ListingLine(1, "ROSE", "MAX", "MAY") +
                            ListingLine(2, "LILY", "MAX", "ROSE") + ListingLine(3, "BUD", "TOM", "LILY") +
                            "DO YOU WISH TO LIST ANOTHER PROGRAM (Y/N)? N\n";
  const std::string second = "HARDCOPY OF HERD.INB\n" + ListingLine(1, "ROSE", "MAX", "MAY") +
                             ListingLine(2, "IRIS", "MAX", "MAY") + ListingLine(3, "LILY", "TOM", "ROSE") +
                             "DO YOU WISH TO LIST ANOTHER PROGRAM (Y/N)? N\n";
  std::size_t firstAt = run.out.find(first);
  ASSERT_NE(firstAt, std::string::npos) << run.out;
  EXPECT_NE(run.out.find(second, firstAt + first.size()), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("DELETE HERD.INB    (Y/N)\n? Y\nDO YOU WISH TO DELETE ANOTHER FILE (Y/N)? N\n"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("HERD.INB"));
  EXPECT_FALSE(std::filesystem::exists("TEMP"));
}

}  // namespace
}  // namespace inbreed::testing
