// Digit and text fields of formatted output, with every format literal the program uses.
#include <gtest/gtest.h>

#include <cmath>

#include "services/Format.h"
#include "services/ServiceError.h"

namespace inbreed {
namespace {

std::string Number(const char* format, float value) { return FormatCursor(format).FormatNumber(value); }

TEST(FormatTest, DigitFields) {
  struct Case {
    const char* format;
    float value;
    const char* piece;
  } cases[] = {
      {"##.####", 1, " 1.0000"},     {"##.####", 0.5f, " 0.5000"},  {"##.####", 0, " 0.0000"},
      {"##.####", 0.03125f, " 0.0313"}, {"##.####", -0.25f, "-0.2500"}, {"##.####", 1.25f, " 1.2500"},
      {"##.####", 0.6708204f, " 0.6708"}, {"##.####", 12.5f, "12.5000"}, {"##.####", 100, "%100 "},
      {"#.####", 0.25f, "0.2500"},    {"#.####", 0.03125f, "0.0313"}, {"#.####", -0.25f, "-.2500"},
      {"###", 7, "  7"},              {"### ", 7, "  7 "},          {"###", 0.4f, "  0"},
      {"###", 1000, "%1000 "},        {"###", 60, " 60"},           {"###", 2.5f, "  3"},
      {" HAS AN F OF #.####", 0.125f, " HAS AN F OF 0.1250"},
      {" HAS AN F OF #.####", 0.25f, " HAS AN F OF 0.2500"},
  };
  for (const Case& c : cases) EXPECT_EQ(Number(c.format, c.value), c.piece) << c.format << " " << c.value;
  EXPECT_EQ(Number("##.####", INFINITY), "%INF ");
  EXPECT_EQ(Number("##.####", -INFINITY), "%-INF ");
}

TEST(FormatTest, TextFieldsCutAndPad) {
  EXPECT_EQ(FormatCursor("\\          \\").FormatText("ABCDEFGHIJKLMNOPQRST"), "ABCDEFGHIJKL");
  EXPECT_EQ(FormatCursor("\\              \\").FormatText("ROSE"), "ROSE            ");
  EXPECT_EQ(FormatCursor("\\            \\").FormatText("ABCDEFGHIJKLMNOPQRST"), "ABCDEFGHIJKLMN");
  EXPECT_EQ(FormatCursor("\\              \\ ").FormatText("ABCDEFGHIJKLMNOPQRST"), "ABCDEFGHIJKLMNOP ");
  EXPECT_EQ(FormatCursor("\\             \\").FormatText("").size(), 15u);
}

TEST(FormatTest, TwoFieldsHandOutTheirPiecesInOrder) {
  FormatCursor line("\\                   \\     ##.####");
  EXPECT_EQ(line.FormatText("ROSE"), "ROSE" + std::string(17, ' ') + "     ");
  EXPECT_EQ(line.FormatNumber(0.5f), " 0.5000");
  FormatCursor list("### \\                  \\");
  EXPECT_EQ(list.FormatNumber(12), " 12 ");
  EXPECT_EQ(list.FormatText("MAX"), "MAX" + std::string(17, ' '));
  // At the end of the format the cursor goes back to its start.
  EXPECT_EQ(list.FormatNumber(3), "  3 ");
  FormatCursor printer("\\                  \\   ##.####");
  EXPECT_EQ(printer.FormatText("A"), "A" + std::string(19, ' ') + "   ");
  EXPECT_EQ(printer.FormatNumber(1), " 1.0000");
}

TEST(FormatTest, WrongKindsAndBadFieldsAreErrors) {
  auto errorOf = [](auto&& step) {
    try {
      step();
    } catch (const ServiceError& error) {
      return error.number;
    }
    return 0;
  };
  EXPECT_EQ(errorOf([] { FormatCursor("###").FormatText("A"); }), Error::TypeMismatch);
  EXPECT_EQ(errorOf([] { FormatCursor("\\  \\").FormatNumber(1); }), Error::TypeMismatch);
  EXPECT_EQ(errorOf([] { FormatCursor("\\ x \\").FormatText("A"); }), Error::IllegalFunctionCall);
  EXPECT_EQ(errorOf([] { FormatCursor("no field").FormatNumber(1); }), Error::IllegalFunctionCall);
}

}  // namespace
}  // namespace inbreed
