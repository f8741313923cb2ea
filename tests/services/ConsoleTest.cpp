// The console's wrap and scroll rules, TabTo, colours, beeps and the line editor.
#include <gtest/gtest.h>
#include <iconv.h>

#include "services/Console.h"
#include "services/ServiceError.h"
#include "support/ScriptedTerminal.h"

namespace inbreed::testing {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  std::string Line(int line) const { return console.screen().LineText(line); }
  int CursorLine() const { return console.screen().line + 1; }
  int CursorColumn() const { return console.screen().column + 1; }

  ScriptedTerminal terminal;
  Console console{terminal};
};

TEST_F(ConsoleTest, ATextThatFillsTheLineMovesTheCursorToTheNextLine) {
  console.PrintText(std::string(80, 'A'));
  EXPECT_EQ(CursorLine(), 2);
  EXPECT_EQ(CursorColumn(), 1);
  console.NewLine();  // leaves an empty line after a full one
  EXPECT_EQ(CursorLine(), 3);
  EXPECT_EQ(Line(2), "");
}

TEST_F(ConsoleTest, ATextThatDoesNotFitStartsOnTheNextLine) {
  console.PrintText("X");
  console.PrintText(std::string(80, 'B'));
  EXPECT_EQ(Line(1), "X");
  EXPECT_EQ(Line(2), std::string(80, 'B'));
  EXPECT_EQ(CursorLine(), 3);
  // At the start of a line, a text longer than 80 still gets the line break first.
  console.PrintText(std::string(81, 'C'));
  EXPECT_EQ(Line(3), "");
  EXPECT_EQ(Line(4), std::string(80, 'C'));
  EXPECT_EQ(Line(5), "C");
  EXPECT_EQ(terminal.transcript, "X\n" + std::string(80, 'B') + "\n\n" + std::string(80, 'C') + "\nC");
}

TEST_F(ConsoleTest, NewLineOnLine24ScrollsLinesOneTo24) {
  console.MoveCursor(25, 1);
  console.PrintText("STATUS");
  console.MoveCursor(1, 1);
  for (int i = 1; i <= 24; ++i) {
    console.PrintText("L" + std::to_string(i));
    if (i < 24) console.NewLine();
  }
  EXPECT_EQ(CursorLine(), 24);
  console.NewLine();
  EXPECT_EQ(CursorLine(), 24);
  EXPECT_EQ(Line(1), "L2");
  EXPECT_EQ(Line(23), "L24");
  EXPECT_EQ(Line(24), "");
  EXPECT_EQ(Line(25), "STATUS");
  // A wrap at column 80 of line 24 scrolls too.
  console.PrintText(std::string(80, 'W'));
  EXPECT_EQ(Line(23), std::string(80, 'W'));
  EXPECT_EQ(CursorLine(), 24);
}

TEST_F(ConsoleTest, TabToWritesBlanksAndStartsANewLineWhenPastTheColumn) {
  console.TabTo(15);
  console.PrintText("T");
  EXPECT_EQ(Line(1), std::string(14, ' ') + "T");
  console.NewLine();
  console.PrintText(std::string(11, 'x'));  // cursor at column 12
  console.TabTo(10);
  EXPECT_EQ(CursorLine(), 3);
  EXPECT_EQ(CursorColumn(), 10);
  EXPECT_EQ(terminal.transcript.substr(terminal.transcript.size() - 10), "\n" + std::string(9, ' '));
  console.TabTo(10);  // already there: nothing written
  EXPECT_EQ(CursorColumn(), 10);
}

TEST_F(ConsoleTest, ColoursApplyToWrittenCellsAndClearedScreens) {
  console.TabTo(3);
  console.SetTextColors(0, 7);
  console.PrintText("AB");
  console.SetTextColors(7, 0);
  console.PrintText("C");
  const Screen& screen = console.screen();
  EXPECT_EQ(screen.At(0, 1), (Cell{' ', 7, 0}));
  EXPECT_EQ(screen.At(0, 2), (Cell{'A', 0, 7}));
  EXPECT_EQ(screen.At(0, 3), (Cell{'B', 0, 7}));
  EXPECT_EQ(screen.At(0, 4), (Cell{'C', 7, 0}));
  console.SetTextColors(1, 2);
  console.ClearScreen();
  EXPECT_EQ(screen.At(24, 79), (Cell{' ', 1, 2}));
  EXPECT_EQ(CursorLine(), 1);
}

TEST_F(ConsoleTest, OutOfRangeArgumentsAreError5) {
  for (auto [line, column] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}}) {
    try {
      console.MoveCursor(line, column);
      ADD_FAILURE() << line << "," << column;
    } catch (const ServiceError& error) {
      EXPECT_EQ(error.number, Error::IllegalFunctionCall);
    }
  }
  console.MoveCursor(25, 80);
  EXPECT_EQ(CursorLine(), 25);
}

TEST_F(ConsoleTest, BeepsAreCountedAndNeverWait) {
  console.Beep();
  console.Beep();
  EXPECT_EQ(terminal.beeps, 2);
}

TEST_F(ConsoleTest, CodesTwentyFiveAndTwentySixAreShownNotObeyed) {
  console.PrintText(Console::CharText(26) + "T" + Console::CharText(25));
  EXPECT_EQ(console.screen().At(0, 0).code, 26);
  EXPECT_EQ(console.screen().At(0, 2).code, 25);
  EXPECT_EQ(Line(1), "\u2192T\u2193");
}

TEST_F(ConsoleTest, EveryCodeShowsAsItsCodePage437Character) {
  // Codes 128 to 255 against the C library's own code page 437 converter.
  iconv_t convert = ::iconv_open("UTF-8", "IBM437");
  ASSERT_NE(convert, reinterpret_cast<iconv_t>(-1));
  for (int code = 128; code < 256; ++code) {
    char in = static_cast<char>(code), out[8] = {};
    char *from = &in, *to = out;
    std::size_t left = 1, room = sizeof out;
    ASSERT_NE(::iconv(convert, &from, &left, &to, &room), static_cast<std::size_t>(-1)) << code;
    EXPECT_EQ(DisplayCharacter(static_cast<unsigned char>(code)), std::string(out, to)) << code;
  }
  ::iconv_close(convert);
  // The codes below 32 that are not obeyed as controls, and 127, show their glyphs.
  console.PrintText(std::string("\x01\x03\x06\x08\x0E\x14\x1B\x7F") + "A");
  EXPECT_EQ(Line(1), "☺♥♠◘♫¶←⌂A");
}

TEST_F(ConsoleTest, AskTextShowsThePromptAndReturnsTheTextItem) {
  terminal.Type("  SMITH, JONES ");
  EXPECT_EQ(console.AskText("NAME"), "SMITH");
  EXPECT_EQ(Line(1), "NAME?   SMITH, JONES");
  EXPECT_EQ(CursorLine(), 2);
  EXPECT_EQ(CursorColumn(), 1);
  terminal.Type("");
  EXPECT_EQ(console.AskText(""), "");
  EXPECT_EQ(Line(2), "?");
}

TEST_F(ConsoleTest, ThePromptIsNotMovedToANewLineButWrapsAtColumn80) {
  console.PrintText("AB");
  terminal.Type("7");
  EXPECT_EQ(console.AskNumber(std::string(80, 'P')), 7);
  EXPECT_EQ(Line(1), "AB" + std::string(78, 'P'));
  EXPECT_EQ(Line(2), "PP? 7");
}

TEST_F(ConsoleTest, LineEditorKeys) {
  // Backspace and left arrow erase one character, Esc the whole line, other keys are ignored.
  for (char c : std::string("ABC")) terminal.PressKey(c);
  terminal.PressKey(Key::Backspace);
  terminal.PressKey('D');
  terminal.PressKey(Key::Left);
  terminal.PressKey(Key::Other);
  terminal.PressKey(1);
  terminal.PressKey('E');
  terminal.PressKey(Key::Enter);
  EXPECT_EQ(console.AskText(""), "ABE");
  EXPECT_EQ(Line(1), "? ABE");
  for (char c : std::string("XYZ")) terminal.PressKey(c);
  terminal.PressKey(Key::Escape);
  terminal.PressKey(Key::Backspace);  // nothing left to erase
  terminal.Type("Q");
  EXPECT_EQ(console.AskText(""), "Q");
  EXPECT_EQ(Line(2), "? Q");
}

TEST_F(ConsoleTest, ALineHoldsAtMost255Characters) {
  terminal.Type(std::string(300, 'N'));
  EXPECT_EQ(console.AskText("").size(), 255u);
}

TEST_F(ConsoleTest, ErasingGoesBackOverAWrappedLine) {
  terminal.PressKey('A');
  terminal.PressKey('B');
  terminal.PressKey(Key::Backspace);
  terminal.PressKey(Key::Enter);
  EXPECT_EQ(console.AskText(std::string(77, 'P')), "A");
  EXPECT_EQ(Line(1), std::string(77, 'P') + "? A");
  EXPECT_EQ(Line(2), "");
}

}  // namespace
}  // namespace inbreed::testing
