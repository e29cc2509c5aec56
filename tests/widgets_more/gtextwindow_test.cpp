// SPDX-License-Identifier: GPL-2.0-or-later
// The text window: the text it keeps from a file, its frame, and its text.
#include "gtextwindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bgi.h"
#include "platform/headless.h"
#include "printtext.h"
#include "support/files.h"
#include "support/screen.h"

namespace {

using platform::headless::pixel;
using testkit::Screen;
using testkit::ScreenNow;

// Checks how the bytes of a file become stored text and how a text window shows that text. The
// stream tests write bytes to a temporary file, let ReadStoredText load them and compare the array
// it returns; Printable makes control characters readable in their messages. The window tests open
// named files and compare single pixels or whole pictures, with PrintText over an empty window as
// one reference. A window holds its text in OPS, which is null after a missing file, and Repaint
// can draw in either state.
std::string Printable(const std::string& s) {
  std::string out;
  for (char ch : s) {
    if (ch == '\n')
      out += "\\n";
    else if (ch == '\r')
      out += "\\r";
    else if (ch == '\t')
      out += "\\t";
    else if (ch == 0)
      out += "\\0";
    else
      out += ch;
  }
  return out;
}

// What ReadStoredText keeps of a seekable stream holding `file`; null when
// the stream cannot be made or the reader gives nothing.
std::unique_ptr<char[]> StoredFrom(const std::string& file) {
  // tmpfile opens in binary mode, so carriage returns and zero bytes arrive unchanged, and the
  // file is removed when it is closed. The rewind is required between writing to the stream and
  // reading from it.
  std::FILE* f = std::tmpfile();
  if (f == nullptr) return nullptr;
  std::fwrite(file.data(), 1, file.size(), f);
  std::rewind(f);
  std::unique_ptr<char[]> text(ReadStoredText(f));
  std::fclose(f);
  return text;
}

struct StoredCase {
  std::string file;
  std::string stored;
};

std::ostream& operator<<(std::ostream& out, const StoredCase& c) {
  return out << "file \"" << Printable(c.file) << "\"";
}

class StoredText : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredText, FromAStream) {
  const StoredCase& c = GetParam();
  const std::unique_ptr<char[]> stored = StoredFrom(c.file);
  ASSERT_NE(stored, nullptr);
  const char* text = stored.get();
  // The length is given explicitly because a stored text may contain zero bytes. The one extra
  // character is the terminator, so a text that runs on too long fails as well.
  EXPECT_EQ(Printable(std::string(text, c.stored.size() + 1)), Printable(c.stored + '\0'));
}

// A tab becomes six spaces whatever its column, and a carriage return is dropped even without a
// line feed after it. The strings with a zero byte need their length of 5, or they would end after
// "ab".
INSTANTIATE_TEST_SUITE_P(Table, StoredText,
                         ::testing::Values(StoredCase{"", ""}, StoredCase{"one\r\ntwo\r\n", "one\ntwo\n"},
                                           StoredCase{"a\tb", "a      b"}, StoredCase{"\r\r\r", ""},
                                           StoredCase{"lone\rcr", "lonecr"},
                                           StoredCase{std::string("ab\0cd", 5), std::string("ab\0cd", 5)},
                                           StoredCase{"\xff\x80\x01", "\xff\x80\x01"}));

// The stored length with its zero must fit a 16-bit count: longer files are cut.
struct LimitCase {
  const char* name;
  std::string file;
  std::size_t stored_length;
};

std::ostream& operator<<(std::ostream& out, const LimitCase& c) { return out << c.name; }

class StoredTextLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(StoredTextLimit, KeepsTheFirstBytes) {
  const LimitCase& c = GetParam();
  const std::unique_ptr<char[]> stored = StoredFrom(c.file);
  ASSERT_NE(stored, nullptr);
  const char* text = stored.get();
  const std::size_t n = std::strlen(text);
  EXPECT_EQ(n, c.stored_length);
  EXPECT_LE(n, std::size_t{kMaxStoredText});
  // What is kept is the file's beginning, tabs expanded.
  std::string expected;
  for (char ch : c.file) {
    if (ch == '\t')
      expected += "      ";
    else if (ch != '\r')
      expected += ch;
  }
  EXPECT_EQ(std::string(text, n), expected.substr(0, n));
}

// The limit of 65534 leaves room for the zero in a 16-bit count and applies after conversion. So
// 65531 letters and a tab keep three of the tab's six spaces and lose the z, while trailing
// carriage returns cost nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredTextLimit,
    ::testing::Values(LimitCase{"at the limit", std::string(65534, 'a'), 65534},
                      LimitCase{"one byte over", std::string(65535, 'a'), 65534},
                      LimitCase{"far over", std::string(200000, 'b'), 65534},
                      LimitCase{"carriage returns do not count", std::string(65534, 'a') + "\r\r\r", 65534},
                      LimitCase{"a tab across the limit is cut", std::string(65531, 'a') + "\tz", 65534},
                      LimitCase{"tabs under the limit", std::string(10000, '\t'), 60000}));

// A window at (50, 60)-(250, 200) with a light blue inner border.
class TextWindowTest : public testkit::ScreenTest {
 protected:
  GSAttr rect_{50, 60, 250, 200, 9, 0};
};

TEST_F(TextWindowTest, FrameAndBackground) {
  const std::string path = testkit::TempFile("empty.txt", "");
  GTextWindow w(&rect_, path.c_str(), 0);
  struct Px {
    int x, y, color;
  };
  // Several probes sit where two edges meet and settle which one wins: (250, 60) belongs to the
  // black top line, but (250, 61) already to the white right edge.
  const Px expected[] = {
      {50, 60, 0},  {250, 60, 0},  {50, 200, 0},  {51, 200, 0},  {52, 200, 15},  {250, 200, 15}, {250, 61, 15},
      {51, 61, 8},  {249, 60, 0},  {249, 61, 7},  {249, 199, 7}, {53, 199, 7},   {52, 199, 8},   {52, 62, 9},
      {53, 63, 9},  {248, 198, 9}, {247, 197, 9}, {54, 64, 15},  {246, 196, 15}, {150, 130, 15}, {150, 60, 0},
      {150, 61, 8}, {150, 62, 9},  {150, 63, 9},  {150, 199, 7}, {150, 200, 15}, {49, 60, 0},    {251, 200, 0},
  };
  for (const Px& p : expected) EXPECT_EQ(pixel(p.x, p.y), p.color) << "at (" << p.x << ", " << p.y << ")";
}

TEST_F(TextWindowTest, ShowsTheFileWithPrintText) {
  const std::string contents = "Hello\r\nworld\tof text\r\n";
  const std::string path = testkit::TempFile("hello.txt", contents);
  // The same picture drawn by hand: the empty window, then the stored text.
  const std::string empty = testkit::TempFile("blank.txt", "");
  { GTextWindow blank(&rect_, empty.c_str(), 4); }
  PrintText("Hello\nworld      of text\n", &rect_, 4);
  const Screen expected = ScreenNow();

  testkit::OpenScreen();
  GTextWindow w(&rect_, path.c_str(), 4);
  EXPECT_STREQ(w.OPS, "Hello\nworld      of text\n");
  EXPECT_EQ(w.File, path.c_str());
  const Screen shown = ScreenNow();
  EXPECT_EQ(testkit::Diff(expected, shown), "");
  int ink = 0;
  // The first 8x8 cell covers columns 55 to 62 and rows 65 to 72. Without this count two equally
  // empty pictures would pass the comparison above.
  for (int y = 65; y < 73; ++y)
    for (int x = 55; x < 63; ++x) ink += pixel(x, y) == 4;
  EXPECT_GT(ink, 0) << "the H of Hello is in the cell 5 pixels inside the corner";

  // Repaint draws the same picture again from memory.
  setfillstyle(SOLID_FILL, 2);
  bar(rect_.x, rect_.y, rect_.x1, rect_.y1);
  w.Repaint();
  EXPECT_EQ(testkit::Diff(shown, ScreenNow()), "");
}

TEST_F(TextWindowTest, MissingFileDrawsNothingUntilRepaint) {
  const Screen before = ScreenNow();
  GTextWindow w(&rect_, testkit::TempPath("no such file.txt").c_str(), 0);
  // A missing file gives null, unlike an empty one, which is stored as an empty string. The
  // temporary path string is gone by now, so the Repaint below has to work without it.
  EXPECT_EQ(w.OPS, nullptr);
  EXPECT_EQ(testkit::Diff(before, ScreenNow()), "");

  // A later Repaint shows the window empty, as one with an empty file.
  w.Repaint();
  const Screen repainted = ScreenNow();
  testkit::OpenScreen();
  const std::string empty = testkit::TempFile("empty2.txt", "");
  GTextWindow blank(&rect_, empty.c_str(), 0);
  EXPECT_EQ(testkit::Diff(ScreenNow(), repainted), "");
}

TEST_F(TextWindowTest, DestructionLeavesThePicture) {
  const std::string path = testkit::TempFile("stays.txt", "stays");
  // Allocating the window lets the test destroy it between the two snapshots.
  auto* w = new GTextWindow(&rect_, path.c_str(), 0);
  const Screen shown = ScreenNow();
  delete w;
  EXPECT_EQ(testkit::Diff(shown, ScreenNow()), "");
  EXPECT_EQ(rect_.x, 50) << "the record stays the caller's, unchanged";
}

}   // namespace
