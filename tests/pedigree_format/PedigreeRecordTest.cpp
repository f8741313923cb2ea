// The record layout: the bytes the encoder gives, and the decoder reading them back,
// including the spare bytes and a record cut short at the end of a file.
#include <gtest/gtest.h>

#include "pedigree_format/PedigreeRecord.h"

namespace inbreed {
namespace {

TEST(PedigreeRecordTest, PackNumber8IsALittleEndianDouble) {
  EXPECT_EQ(PackNumber8(1), std::string("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8));
  EXPECT_EQ(PackNumber8(3), std::string("\x00\x00\x00\x00\x00\x00\x08\x40", 8));
  EXPECT_EQ(PackNumber8(0), std::string(8, '\0'));
}

TEST(PedigreeRecordTest, EncodesTheNumberAndThreeBlankFilledNames) {
  std::string bytes = EncodePedigreeRecord(1, "ABCDEFGHIJKLMNOPQRSTUVWXY", "MAX", "");
  ASSERT_EQ(bytes.size(), 70u);
  EXPECT_EQ(bytes.substr(0, 8), std::string(6, '\0') + "\xF0\x3F");
  EXPECT_EQ(bytes.substr(8, 20), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(bytes.substr(28, 20), "MAX" + std::string(17, ' '));
  EXPECT_EQ(bytes.substr(48, 20), std::string(20, ' '));
  EXPECT_EQ(bytes.substr(68), std::string(2, '\0'));
}

TEST(PedigreeRecordTest, DecodesWhatWasStoredAndZeroFillsAShortRecord) {
  std::string bytes = EncodePedigreeRecord(12, "ROSE", "MAX", "LILY");
  bytes.replace(68, 2, "XY");
  PedigreeRecord record = DecodePedigreeRecord(bytes);
  EXPECT_EQ(record.number, 12.0);
  EXPECT_EQ(record.animal, "ROSE" + std::string(16, ' '));
  EXPECT_EQ(record.sire, "MAX" + std::string(17, ' '));
  EXPECT_EQ(record.dam, "LILY" + std::string(16, ' '));
  EXPECT_EQ(record.spare, (std::array<unsigned char, 2>{'X', 'Y'}));

  PedigreeRecord cut = DecodePedigreeRecord(bytes.substr(0, 30));
  EXPECT_EQ(cut.animal, "ROSE" + std::string(16, ' '));
  EXPECT_EQ(cut.sire, "MA" + std::string(18, '\0'));
  EXPECT_EQ(cut.dam, std::string(20, '\0'));
  EXPECT_EQ(cut.spare, (std::array<unsigned char, 2>{0, 0}));
}

}  // namespace
}  // namespace inbreed
