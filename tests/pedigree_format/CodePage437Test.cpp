// Names between code page 437 bytes and UTF-8, both ways.
#include "pedigree_format/CodePage437.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace inbreed {
namespace {

TEST(CodePage437, EveryHighCodeMatchesTheCLibraryAndComesBack) {
  iconv_t convert = ::iconv_open("UTF-8", "IBM437");
  ASSERT_NE(convert, reinterpret_cast<iconv_t>(-1));
  std::string all;
  for (int code = 128; code < 256; ++code) {
    char in = static_cast<char>(code), out[8] = {};
    char *from = &in, *to = out;
    std::size_t left = 1, room = sizeof out;
    ASSERT_NE(::iconv(convert, &from, &left, &to, &room), static_cast<std::size_t>(-1)) << code;
    EXPECT_EQ(CodePage437ToUtf8(std::string(1, in)), std::string(out, to)) << code;
    all += in;
  }
  ::iconv_close(convert);
  std::string back;
  ASSERT_TRUE(Utf8ToCodePage437(CodePage437ToUtf8(all), back));
  EXPECT_EQ(back, all);
}

TEST(CodePage437, AsciiAndControlCodesStayAsTheyAre) {
  EXPECT_EQ(CodePage437ToUtf8("B\x84rbel"), "Bärbel");
  EXPECT_EQ(CodePage437ToUtf8(std::string("A\x01\x1b\x7f\0", 5)), std::string("A\x01\x1b\x7f\0", 5));
  std::string bytes;
  ASSERT_TRUE(Utf8ToCodePage437("Bärbel ½ ß", bytes));
  EXPECT_EQ(bytes, "B\x84rbel \xAB \xE1");
}

TEST(CodePage437, RefusesTextItCannotConvert) {
  for (const char* text : {"€uro",          // a character code page 437 lacks
                           "\xC3",          // cut short
                           "a\x84z",        // a code page 437 byte, not UTF-8
                           "\xC0\xA4",      // overlong form of $
                           "\xED\xA0\x80",  // a surrogate
                           "\xF4\x90\x80\x80"}) {  // past U+10FFFF
    std::string bytes;
    EXPECT_FALSE(Utf8ToCodePage437(text, bytes)) << text;
  }
}

}  // namespace
}  // namespace inbreed
