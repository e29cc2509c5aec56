// SPDX-License-Identifier: GPL-2.0-or-later
// The text screen, standard output and the keyboard buffer.
#include <gtest/gtest.h>

#include <string>

#include "bgi.h"
#include "console.h"
#include "cp866.h"
#include "dosrt.h"
#include "platform/headless.h"
#include "platform/machine.h"

namespace hl = platform::headless;

namespace {

// Drives the text-screen calls, DOS-style printf and the keyboard buffer, then reads the outcome
// back through the headless platform's cells, cursor, captured output and clock. All of it is one
// global machine state, so the fixture resets it before each test and the table tests reset it
// again for each row. gotoxy counts columns and rows from 1, while the headless cell readers and
// the cursor functions count from 0, so expected positions are one lower. RowText joins the
// characters of n neighbouring cells into a string for comparison; it takes the row first, unlike
// hl::text_char.
std::string RowText(int row, int from, int n) {
  std::string s;
  for (int c = from; c < from + n; ++c) s += hl::text_char(c, row);
  return s;
}

class Console : public ::testing::Test {
 protected:
  void SetUp() override { hl::reset(); }
};

// The program's title screen: a bar of 79 blanks in white on blue, the title
// over it, and the prompt written through standard output.
TEST_F(Console, TitleScreenSequence) {
  clrscr();
  _setcursortype(_NOCURSOR);
  textcolor(15);
  textbackground(1);
  gotoxy(1, 1);
  // 79 blanks, not 80: the last column keeps what clrscr left there, which the checks on column 79
  // (0-based) rely on.
  cprintf("%s", std::string(79, ' ').c_str());
  gotoxy(33, 1);
  cprintf("Tonmera v1.0");
  gotoxy(29, 20);
  dos::printf("Press any to continue");

  EXPECT_EQ(hl::cursor_type(), 0);
  // 0x1F is background 1 in the high four bits and foreground 15 in the low four. The title is
  // written in the same colours, so the loop runs straight across it.
  for (int c = 0; c < 79; ++c) ASSERT_EQ(hl::text_attr(c, 0), 0x1F) << "column " << c + 1;
  EXPECT_EQ(hl::text_attr(79, 0), 0x07) << "column 80 keeps the cleared screen's colours";
  EXPECT_EQ(hl::text_char(79, 0), ' ');
  EXPECT_EQ(RowText(0, 32, 12), "Tonmera v1.0");
  EXPECT_EQ(hl::text_char(31, 0), ' ');
  EXPECT_EQ(RowText(19, 28, 21), "Press any to continue");
  EXPECT_EQ(hl::text_attr(28, 19), 0x07) << "standard output keeps the cell's attribute";
  EXPECT_EQ(hl::stdout_text(), "Press any to continue");
  // gotoxy(29, 20) is cell 28, 19, and the 21 characters move the cursor on to column 49: printf
  // shares its cursor with gotoxy and cprintf.
  EXPECT_EQ(platform::text_cursor_column(), 28 + 21);
  EXPECT_EQ(platform::text_cursor_row(), 19);
}

TEST_F(Console, ClrscrFillsWithTheCurrentAttribute) {
  textbackground(4);
  textcolor(14);
  gotoxy(10, 10);
  clrscr();
  // The four corners show that the fill covers the whole screen; 0x4E is background 4 and
  // foreground 14.
  for (int r : {0, 24})
    for (int c : {0, 79}) {
      EXPECT_EQ(hl::text_attr(c, r), 0x4E);
      EXPECT_EQ(hl::text_char(c, r), ' ');
    }
  EXPECT_EQ(platform::text_cursor_column(), 0);
  EXPECT_EQ(platform::text_cursor_row(), 0);
}

TEST_F(Console, TextcolorAndTextbackgroundBuildTheAttribute) {
  struct Case {
    const char* name;
    int fg, bg;
    uint8_t attr;
  };
  // The background fills bits 4 to 7 and the foreground bits 0 to 3, with 128 in the foreground
  // also setting bit 7. So 0x1E and 0x12 are cut to 0xE and 2, giving 0x2E, and background 9 gives
  // 0x90 + 7 = 0x97.
  const Case cases[] = {
      {"white on blue", 15, 1, 0x1F},
      {"black on light grey", 0, 7, 0x70},
      {"colours cut to 4 bits", 0x1E, 0x12, 0x2E},
      {"bright background sets bit 7", 7, 9, 0x97},
      {"BLINK sets bit 7", 128 + 4, 0, 0x84},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hl::reset();
    textbackground(c.bg);
    textcolor(c.fg);
    cprintf("x");
    EXPECT_EQ(hl::text_attr(0, 0), c.attr);
  }
}

struct WriteCase {
  const char* name;
  int col, row;   // 1-based start
  const char* text;
  int end_col, end_row;   // 0-based cursor afterwards
};
std::ostream& operator<<(std::ostream& os, const WriteCase& c) { return os << c.name; }

TEST_F(Console, CprintfMovesTheCursorLikeTheConsole) {
  // The starts are 1-based and the ends 0-based. From column 79, "xyz" fills cells 78 and 79, then
  // puts z in cell 0 of the next row, so the cursor ends at 1, 1. On the bottom row the line feed
  // scrolls instead of moving down, so the row stays 24. A refused gotoxy leaves the cursor at 0,
  // 0 after the reset, and "q" moves it to 1, 0.
  const WriteCase cases[] = {
      {"plain text advances", 5, 3, "abc", 7, 2},
      {"line feed keeps the column", 5, 3, "ab\ncd", 8, 3},
      {"carriage return goes to column 1", 5, 3, "ab\rc", 1, 2},
      {"the last column wraps", 79, 1, "xyz", 1, 1},
      {"the bottom row scrolls", 1, 25, "a\nb", 2, 24},
      {"gotoxy outside the screen is ignored", 81, 30, "q", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c);
    hl::reset();
    gotoxy(c.col, c.row);
    cprintf("%s", c.text);
    EXPECT_EQ(platform::text_cursor_column(), c.end_col);
    EXPECT_EQ(platform::text_cursor_row(), c.end_row);
  }
}

TEST_F(Console, ScrollingMovesRowsUpAndBlanksTheLastInTheWriterAttribute) {
  gotoxy(1, 2);
  cprintf("second");
  // Set after "second" is written, so the blanks brought in by the scroll can be told apart: 0x27
  // is the new background 2 with the default foreground 7. Column 5 of the last row is checked
  // because "x" covers only column 0.
  textbackground(2);
  gotoxy(80, 25);
  cprintf("!x");
  EXPECT_EQ(RowText(0, 0, 6), "second");
  EXPECT_EQ(hl::text_char(79, 23), '!');
  EXPECT_EQ(hl::text_char(0, 24), 'x');
  EXPECT_EQ(hl::text_attr(5, 24), 0x27);
}

TEST_F(Console, PrintfNewLineReturnsAndReachesStdoutAsCp866) {
  gotoxy(10, 5);
  // Unlike in cprintf, a line feed here also returns to column 1. The word takes one cell per
  // letter in CP866, so with " 7" it fills six cells.
  dos::printf("%s %d\n", "Ноты"_cp866, 7);
  dos::printf("next");
  EXPECT_EQ(RowText(4, 9, 6), std::string("Ноты"_cp866) + " 7");
  EXPECT_EQ(RowText(5, 0, 4), "next");
  EXPECT_EQ(hl::stdout_text(), std::string("Ноты"_cp866) + " 7\nnext");
}

TEST_F(Console, PrintfExpandsTabsToEightColumns) {
  gotoxy(3, 1);
  // Counted from 0, "a" lands in column 2, the tabs move to 8, 16 and 24, and "b" and "c" land in
  // 8 and 24. The captured output keeps the tabs themselves.
  dos::printf("a\tb\t\tc");
  EXPECT_EQ(RowText(0, 0, 25), "  a     b               c");
  EXPECT_EQ(hl::stdout_text(), "a\tb\t\tc");
}

TEST_F(Console, PrintfInGraphicsModeReachesOnlyStdout) {
  int gd = 0, gm = 0;
  initgraph(&gd, &gm, "");
  dos::printf("File not found");
  EXPECT_EQ(hl::stdout_text(), "File not found");
  closegraph();
  EXPECT_FALSE(hl::graphics_active());
  EXPECT_EQ(hl::text_char(0, 0), ' ');
}

// What reaches the terminal that started the program.
class TerminalRecorder : public platform::Backend {
 public:
  std::string text;
  void stdout_write(std::string_view utf8) override { text += utf8; }
};

// The terminal gets only what printf writes, not the cursor moves: a text
// left without a line end ("Press any to continue") must not run into what
// the next text screen prints (the credit lines, a "File not found").
TEST_F(Console, ANewTextScreenStartsANewTerminalLine) {
  struct Case {
    const char* name;
    const char* before;   // printed on the first text screen
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*new_screen)();
    const char* after;   // printed on the next one
    const char* terminal;
  };
  // A line end is added only when the last output stopped in the middle of a line: "done\n" and an
  // empty start gain none.
  const Case cases[] = {
      {"graphics closed", "Press any to continue",
       [] {
         int gd = 0, gm = 0;
         initgraph(&gd, &gm, "");
         closegraph();
       },
       "credits", "Press any to continue\ncredits"},
      {"video mode 3", "Press any", [] { dos::bios_set_video_mode(3); }, "\a File not found x\n",
       "Press any\n\a File not found x\n"},
      {"line already ended", "done\n", [] { dos::bios_set_video_mode(3); }, "next", "done\nnext"},
      {"nothing printed", "", [] { dos::bios_set_video_mode(3); }, "next", "next"},
      // The program ends after a credit line without a line end.
      {"program ended", "credits", [] { platform::end_terminal_line(); }, "", "credits\n"},
      {"program ended on a line end", "credits\n", [] { platform::end_terminal_line(); }, "", "credits\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hl::reset();
    TerminalRecorder terminal;
    platform::set_backend(&terminal);
    dos::printf("%s", c.before);
    c.new_screen();
    dos::printf("%s", c.after);
    // The recorder is local to this pass of the loop, so it must be detached before it goes out of
    // scope.
    platform::set_backend(nullptr);
    EXPECT_EQ(terminal.text, c.terminal);
  }
  hl::reset();
}

TEST_F(Console, LongFormattedTextIsWrittenWhole) {
  const std::string long_text(1000, 'z');
  // More than any single row holds: 1000 characters fill 12 rows of 80 and 40 cells of the next.
  EXPECT_EQ(cprintf("%s", long_text.c_str()), 1000);
  EXPECT_EQ(platform::text_cursor_row(), 12);
  EXPECT_EQ(platform::text_cursor_column(), 1000 % 80);
}

TEST_F(Console, VideoModeThreeClearsTheTextScreenAndLeavesGraphics) {
  cprintf("junk");
  int gd = 0, gm = 0;
  initgraph(&gd, &gm, "");
  // Hidden on purpose, so that the last check shows the mode change bringing the normal cursor
  // back.
  _setcursortype(_NOCURSOR);
  dos::bios_set_video_mode(3);
  EXPECT_FALSE(hl::graphics_active());
  EXPECT_EQ(hl::text_char(0, 0), ' ');
  EXPECT_EQ(hl::text_attr(0, 0), 0x07);
  EXPECT_EQ(platform::text_cursor_column(), 0);
  EXPECT_EQ(hl::cursor_type(), _NORMALCURSOR);
}

// ---- Keyboard -------------------------------------------------------------

struct KeyCase {
  const char* name;
  uint8_t ascii, scan;
  std::vector<int> bytes;   // what getch returns, in order
};
std::ostream& operator<<(std::ostream& os, const KeyCase& c) { return os << c.name; }

TEST_F(Console, GetchGivesDosKeyCodes) {
  // The expected scan codes are written as numbers, which checks the KEY_ constants too. A key
  // without a character gives 0 first and its scan code on the next call. 0xAD must come back as
  // 173, not as a negative char.
  const KeyCase cases[] = {
      {"letter", 'a', 0x1E, {'a'}},     {"Backspace", 8, 0x0E, {8}},        {"Tab", 9, 0x0F, {9}},
      {"Enter", 13, 0x1C, {13}},        {"Escape", 27, 0x01, {27}},         {"Cyrillic byte", 0xAD, 0, {0xAD}},
      {"Left", 0, KEY_LEFT, {0, 0x4B}}, {"Right", 0, KEY_RIGHT, {0, 0x4D}}, {"Delete", 0, KEY_DELETE, {0, 0x53}},
      {"Home", 0, KEY_HOME, {0, 0x47}}, {"End", 0, KEY_END, {0, 0x4F}},     {"Up", 0, KEY_UP, {0, 0x48}},
      {"Down", 0, KEY_DOWN, {0, 0x50}}, {"F1", 0, KEY_F1, {0, 0x3B}},       {"F10", 0, KEY_F10, {0, 0x44}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c);
    hl::reset();
    EXPECT_EQ(kbhit(), 0);
    platform::host_key(c.ascii, c.scan);
    for (int b : c.bytes) {
      // Also holds between the two bytes of an extended key: the scan code still waiting counts as
      // a key.
      EXPECT_NE(kbhit(), 0);
      EXPECT_EQ(getch(), b);
    }
    EXPECT_EQ(kbhit(), 0);
  }
}

TEST_F(Console, TypedCyrillicArrivesAsCp866) {
  platform::host_text("Ля ё!");
  std::string got;
  while (kbhit()) got += char(getch());
  EXPECT_EQ(got, "Ля ё!"_cp866);
  // Checks against raw bytes as well, so a mistake shared by host_text and the _cp866 literal
  // would show.
  EXPECT_EQ(got, "\x8B\xEF \xF1!");
}

TEST_F(Console, BufferHoldsFifteenKeysAndDropsTheRest) {
  for (int i = 0; i < 20; ++i) platform::host_key(uint8_t('a' + i), 0);
  std::string got;
  while (kbhit()) got += char(getch());
  EXPECT_EQ(got, "abcdefghijklmno");
  platform::host_key('z', 0);   // room again once read
  EXPECT_EQ(getch(), 'z');
}

TEST_F(Console, GetchWaitsThroughPollingPointsForAScriptedKey) {
  hl::key('k', 0, 3'000'000);
  const uint64_t before = platform::now_ns();
  EXPECT_EQ(getch(), 'k');
  EXPECT_GE(platform::now_ns(), 3'000'000u);
  // Waiting must move the headless clock by itself, or getch would never see the key; it may
  // overshoot by less than two driver calls.
  EXPECT_LT(platform::now_ns() - before, 3'000'000u + 2 * platform::kDriverCallNs);
}

}   // namespace
