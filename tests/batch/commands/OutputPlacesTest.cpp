// Where outputs go when no file is named: renumber writes to standard output like every other
// command, with its code file only where one is named or made beside -o.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/BatchTest.h"

namespace inbreed::batch::testing {
namespace {

class OutputPlaces : public BatchTest {};

TEST_F(OutputPlaces, RenumberWritesToStandardOutputAndTheCodesWhereAsked) {
  const std::string herd = Write("herd.csv", "animal,sire,dam\nA,0,0\nB,A,0\n");
  const CommandResult plain = Run({"renumber", herd});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out, "animal,sire,dam\n1,0,0\n2,1,0\n");
  EXPECT_EQ(plain.err, "inbreed renumber: no code file written (--codes FILE writes one; the codes are the same on "
                       "every run)\n");
  EXPECT_EQ(Run({"renumber", herd, "--quiet"}).err, "");

  const CommandResult withCodes = Run({"renumber", herd, "--codes", Path("herd.codes")});
  ASSERT_EQ(withCodes.status, 0) << withCodes.err;
  EXPECT_EQ(withCodes.out, plain.out);
  EXPECT_EQ(withCodes.err, "");
  EXPECT_EQ(Read(Path("herd.codes")), "code,animal\n1,A\n2,B\n");

  ASSERT_EQ(Run({"renumber", herd, "-o", Path("coded.csv")}).status, 0);
  EXPECT_EQ(Read(Path("coded.csv")), plain.out);
  EXPECT_EQ(Read(Path("coded.csv.codes")), "code,animal\n1,A\n2,B\n");
  EXPECT_EQ(Run({"renumber", herd, "-o", Path("same.csv"), "--codes", Path("same.csv")}).status, 2);
  EXPECT_EQ(Run({"renumber", herd, "--codes", "-"}).status, 2);
}

TEST_F(OutputPlaces, TheReportNamesTheInputByItsFileName) {
  std::filesystem::create_directory(Path("data"));
  const std::string herd = Write("data/herd.csv", "animal,sire,dam\nA,0,0\nB,A,0\nC,B,X\n");
  ASSERT_EQ(Run({"report", herd, "-o", Path("herd.html")}).status, 0);
  const std::string page = Read(Path("herd.html"));
  EXPECT_NE(page.find("<title>Pedigree report: herd.csv</title>"), std::string::npos);
  EXPECT_NE(page.find("<pre>line 4: "), std::string::npos) << page;
  EXPECT_EQ(page.find(Path("data")), std::string::npos);
}

}  // namespace
}  // namespace inbreed::batch::testing
