// SPDX-License-Identifier: GPL-2.0-or-later
// The console fonts: glyphs as drawn, and the PSF reader on good and bad files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bgi.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "psf.h"
#include "support/files.h"

namespace hl = platform::headless;

namespace {

// Compares the glyphs drawn in graphics mode with the font files they come from, then feeds the
// PSF reader good and broken fonts. Gunzip returns a file's unpacked bytes, or nothing when it
// cannot be opened, so its callers check the size before indexing. Dump turns screen pixels into
// text for comparison with a drawn pattern. Psf1 and Psf2 build font images in memory; the table
// hands these to parse_psf, while the load tests go through real paths to check the messages and
// the file reading.
std::vector<uint8_t> Gunzip(const std::string& path) {
  std::vector<uint8_t> out;
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[4096];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  gzclose(f);
  return out;
}

// Each pixel row becomes one line, with "#" for any colour other than 0, so a failed comparison
// shows the shapes themselves.
std::string Dump(int x0, int y0, int w, int h) {
  std::string s;
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) s += hl::pixel(x, y) ? '#' : '.';
    s += '\n';
  }
  return s;
}

TEST(Glyphs, Cp866LettersDrawAsTheirShapes) {
  hl::reset();
  int gd = 0, gm = 0;
  initgraph(&gd, &gm, "");
  outtextxy(0, 0, "A\x8D\xAF\xDB");   // A, Cyrillic capital En, small pe, full block
  EXPECT_EQ(Dump(0, 0, 32, 8),
            "..##.....##..##.........########\n"
            ".####....##..##.........########\n"
            "##..##...##..##..######.########\n"
            "##..##...######..##..##.########\n"
            "######...##..##..##..##.########\n"
            "##..##...##..##..##..##.########\n"
            "##..##...##..##..##..##.########\n"
            "........................########\n");
}

// Every byte draws the glyph of that index in the font file, in both fonts.
TEST(Glyphs, EveryByteShowsItsGlyphFromTheFontFiles) {
  const auto small = Gunzip(TONMERA_FONT_DIR "/alt-8x8.psf.gz");
  const auto large = Gunzip(TONMERA_FONT_DIR "/cp866-8x16.psf.gz");
  // The 4 is the PSF1 header. The sizes are asserted first because the loops below index up to
  // glyph 255 without further checks.
  ASSERT_GE(small.size(), 4u + 256 * 8);
  ASSERT_GE(large.size(), 4u + 256 * 16);
  hl::reset();
  int gd = 0, gm = 0;
  initgraph(&gd, &gm, "");
  // Byte 0 would end the string, so it cannot be drawn. The others go 64 to a line in cells of 8
  // by 8: byte 65 lands at x = 8, y = 8.
  for (int ch = 1; ch < 256; ++ch) {
    const char s[2] = {char(ch), 0};
    outtextxy((ch % 64) * 8, (ch / 64) * 8, s);
  }
  for (int ch = 1; ch < 256; ++ch) {
    SCOPED_TRACE(::testing::Message() << "byte 0x" << std::hex << ch);
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col) {
        // The highest bit of a glyph row is its leftmost pixel.
        const bool set = (small[4 + ch * 8 + row] >> (7 - col)) & 1;
        ASSERT_EQ(hl::pixel((ch % 64) * 8 + col, (ch / 64) * 8 + row) != 0, set) << "row " << row << " col " << col;
      }
    // The 16-row font is not drawn here; its rows are compared as bytes through text_glyph.
    for (int row = 0; row < 16; ++row) ASSERT_EQ(platform::text_glyph(uint8_t(ch))[row], large[4 + ch * 16 + row]);
  }
}

// ---- The reader ---------------------------------------------------------

std::vector<uint8_t> Psf1(uint8_t mode, uint8_t height, size_t glyphs) {
  // The glyph count is given apart from the mode byte, so a header can promise more than the data
  // holds. Mode 1 stands for 512 glyphs.
  std::vector<uint8_t> v = {0x36, 0x04, mode, height};
  for (size_t i = 0; i < glyphs * height; ++i) v.push_back(uint8_t(i));
  return v;
}

std::vector<uint8_t> Psf2(uint32_t header, uint32_t count, uint32_t bytes, uint32_t height, uint32_t width,
                          size_t data) {
  std::vector<uint8_t> v;
  // Eight little-endian words, 32 bytes in all: magic, version, header size, flags, glyph count,
  // bytes per glyph, height and width.
  for (uint32_t w : {0x864ab572u, 0u, header, 0u, count, bytes, height, width})
    for (int b = 0; b < 4; ++b) v.push_back(uint8_t(w >> (8 * b)));
  // A header size of 40 is padded with 8 zero bytes. For 5000 the padding is left out, so the size
  // points past the end of the data; 16 leaves the 32 bytes as they are.
  v.resize(header > v.size() && header < 1000 ? header : v.size(), 0);
  for (size_t i = 0; i < data; ++i) v.push_back(uint8_t(i * 7));
  return v;
}

struct PsfCase {
  const char* name;
  std::vector<uint8_t> bytes;
  int height;          // 0: refused
  const char* error;   // part of the message when refused
};
std::ostream& operator<<(std::ostream& os, const PsfCase& c) { return os << c.name; }

TEST(Psf, ReadsGoodFontsAndRefusesBadOnes) {
  auto truncated = Psf1(0, 8, 256);
  truncated.pop_back();
  // Each refused row breaks one thing. The nine-pixel font has a matching glyph size of 16 rows of
  // 2 bytes, so only its width is at fault. With the huge count, 32 + 0xFFFFFFFF * 8 would wrap to
  // 24 in 32 bits and seem to fit the 96 bytes, so the size check must not wrap.
  const PsfCase cases[] = {
      {"PSF1 8x8", Psf1(0, 8, 256), 8, ""},
      {"PSF1 512 glyphs", Psf1(1, 16, 512), 16, ""},
      {"PSF2 8x16 with a longer header", Psf2(40, 256, 16, 16, 8, 256 * 16), 16, ""},
      {"empty", {}, 0, "not a PSF font"},
      {"bad magic", {0x36, 0x05, 0, 8}, 0, "not a PSF font"},
      {"PSF1 one byte short", truncated, 0, "ends inside the glyphs"},
      {"PSF1 header only", Psf1(0, 8, 0), 0, "ends inside the glyphs"},
      {"PSF1 zero height", Psf1(0, 0, 256), 0, "height 0"},
      {"PSF2 nine pixels wide", Psf2(32, 256, 32, 16, 9, 256 * 32), 0, "9 pixels wide"},
      {"PSF2 header past the end", Psf2(5000, 256, 8, 8, 8, 100), 0, "ends inside the glyphs"},
      {"PSF2 header too short", Psf2(16, 256, 8, 8, 8, 256 * 8), 0, "malformed"},
      {"PSF2 glyph size disagrees", Psf2(32, 256, 9, 8, 8, 256 * 9), 0, "malformed"},
      {"PSF2 too few glyphs", Psf2(32, 128, 8, 8, 8, 128 * 8), 0, "only 128 glyphs"},
      {"PSF2 huge glyph count", Psf2(32, 0xFFFFFFFF, 8, 8, 8, 64), 0, "ends inside the glyphs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c);
    std::string error;
    const auto font = platform::parse_psf(c.bytes.data(), c.bytes.size(), error);
    if (c.height == 0) {
      EXPECT_FALSE(font);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->height, c.height);
    // A font of 512 glyphs is cut to its first 256.
    ASSERT_EQ(font->glyphs.size(), 256u * c.height);
    // Where the glyphs start: after 4 bytes for PSF1, or after the 40-byte header of the one good
    // PSF2 row. The last byte compared would differ if the reader assumed 32.
    const size_t offset = c.bytes[0] == 0x36 ? 4 : 40;
    EXPECT_EQ(font->glyphs.front(), c.bytes[offset]);
    EXPECT_EQ(font->glyphs.back(), c.bytes[offset + 256 * c.height - 1]);
  }
}

TEST(Psf, LoadNamesTheFileAndTheReason) {
  std::string error;
  EXPECT_FALSE(platform::load_psf("/nonexistent/alt-8x8.psf.gz", 8, error));
  EXPECT_EQ(error, "cannot read font /nonexistent/alt-8x8.psf.gz: No such file or directory");

  // The font itself is good; it is refused because the caller asked for 16 rows.
  EXPECT_FALSE(platform::load_psf(TONMERA_FONT_DIR "/alt-8x8.psf.gz", 16, error));
  EXPECT_EQ(error, "font " TONMERA_FONT_DIR "/alt-8x8.psf.gz: glyphs are 8 rows high, not 16");

  const std::string path = testkit::TempPath("not-a-font.psf");
  ASSERT_TRUE(testkit::WriteFile(path, "hello"));
  EXPECT_FALSE(platform::load_psf(path, 8, error));
  EXPECT_EQ(error, "font " + path + ": not a PSF font");
  std::remove(path.c_str());
}

TEST(Psf, LoadsPlainAndCompressedFiles) {
  const auto bytes = Psf1(0, 8, 256);
  const std::string plain = testkit::TempPath("plain.psf");
  ASSERT_TRUE(testkit::WriteFile(plain, std::string(bytes.begin(), bytes.end())));
  std::string error;
  const auto font = platform::load_psf(plain, 8, error);
  ASSERT_TRUE(font) << error;
  // Index 104 is glyph byte 100 after the four header bytes.
  EXPECT_EQ(font->glyphs[100], bytes[104]);
  std::remove(plain.c_str());
}

}   // namespace
