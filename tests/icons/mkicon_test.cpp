// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop icon builder: every hicolor size as an RGBA PNG showing the
// picture in the program's colours on a tile with transparent corners, a
// scalable SVG, and a clear refusal of a faulty picture with nothing written.
#include <sys/wait.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int code;
  std::string err;
};

// The arguments are the picture, the output folder and the name that the icon files take before
// their extension. As in a shell command, a path with spaces would be split.
Outcome Draw(const std::string& picture, const fs::path& dir) {
  const std::string err = testkit::TempPath("mkicon.err");
  const std::string command = std::string(MKICON_PATH) + " " + picture + " " + dir.string() + " test.icon 2>" + err;
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testkit::ReadFile(err)};
}

// PNG stores its numbers with the highest byte first. Each char goes through uint8_t, because a
// signed char of 0x80 or more would otherwise spread ones into the higher bits. The caller makes
// sure that four bytes are there.
uint32_t Be32(const std::string& s, std::size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
         uint8_t(s[at + 3]);
}

// An 8-bit RGBA PNG without filters, as the builder writes it.
struct Image {
  uint32_t width = 0, height = 0;
  int depth = 0, colour_type = 0;
  std::vector<uint8_t> rows;   // each row: filter byte, then RGBA
  // A row takes 1 + 4 * width bytes. In a 16 pixel image that is 65, so pixel (8,8) starts at 8 *
  // 65 + 1 + 32 = 553. The bytes are returned as stored, which is right only for rows without a
  // filter, and x and y must lie inside the image.
  std::vector<uint8_t> At(uint32_t x, uint32_t y) const {
    const std::size_t i = y * (1 + 4 * std::size_t(width)) + 1 + 4 * std::size_t(x);
    return {rows[i], rows[i + 1], rows[i + 2], rows[i + 3]};
  }
};

// Walks through the chunks, takes the size and format from IHDR, joins the IDAT data and unpacks
// it into the rows. It returns false for a wrong signature, a chunk running past the end, or data
// that does not fill the rows exactly.
bool Decode(const std::string& png, Image& image) {
  // 33 bytes are the 8 of the signature and the 25 of an IHDR chunk: length, type, 13 bytes of
  // data and a checksum.
  if (png.size() < 33 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
  std::string idat;
  // A chunk has 12 bytes besides its data: 4 for the length, 4 for the type and 4 for the
  // checksum. The data starts at at + 8.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = Be32(png, at);
    const std::string type = png.substr(at + 4, 4);
    if (at + 12 + length > png.size()) return false;
    if (type == "IHDR") {
      image.width = Be32(png, at + 8);
      image.height = Be32(png, at + 12);
      image.depth = uint8_t(png[at + 16]);
      image.colour_type = uint8_t(png[at + 17]);
    }
    // One compressed stream may be spread over several IDAT chunks, so it can be unpacked only
    // after all of them are joined.
    if (type == "IDAT") idat += png.substr(at + 8, length);
    at += 12 + length;
  }
  // The exact unpacked size, for example 65 * 16 = 1040 bytes at 16 pixels. uncompress fails if
  // the data needs more room and sets size to what it wrote, so the comparison at the end catches
  // data that is too short.
  uLongf size = (1 + 4 * uLongf(image.width)) * image.height;
  image.rows.resize(size);
  return uncompress(image.rows.data(), &size, reinterpret_cast<const Bytef*>(idat.data()), uLong(idat.size())) ==
             Z_OK &&
         size == image.rows.size();
}

// A blue (colour 1) dot on the light grey background: after cropping the
// margin, the icon shows blue in the middle.
const char* const kDot = "icon 3 3\n777\n717\n777\n";

TEST(MkIcon, DrawsEverySizeAndAScalableIcon) {
  const fs::path dir = testkit::TempPath("mkicon-out");
  // Files from an earlier run would otherwise pass for new ones.
  fs::remove_all(dir);
  ASSERT_EQ(Draw(testkit::TempFile("dot.txt", kDot), dir).code, 0);
  for (uint32_t size : {16u, 32u, 48u, 64u, 128u, 256u}) {
    SCOPED_TRACE(::testing::Message() << size << " px");
    const fs::path file = dir / (std::to_string(size) + "x" + std::to_string(size)) / "apps" / "test.icon.png";
    Image image;
    ASSERT_TRUE(Decode(testkit::ReadFile(file.string()), image)) << file;
    EXPECT_EQ(image.width, size);
    EXPECT_EQ(image.height, size);
    EXPECT_EQ(image.depth, 8);
    EXPECT_EQ(image.colour_type, 6) << "RGBA";
    EXPECT_EQ(image.At(0, 0)[3], 0) << "the corner is transparent";
    // The dot is the middle pixel of the 3 x 3 picture and so covers the centre at every size. 170
    // is 0xAA, the same blue that the SVG check below looks for as #0000aa.
    EXPECT_EQ(image.At(size / 2, size / 2), (std::vector<uint8_t>{0, 0, 170, 255})) << "the program's blue";
    // Left of the dot, inside the margin and the raised edge: the tile's face.
    const uint32_t face = size / 16 + std::max(1u, size / 64);
    // At 16 pixels face is 1 + 1 = 2, as the edge is at least one pixel wide; at 256 it is 16 + 4
    // = 20. The pixel just before it must still be the white edge.
    EXPECT_EQ(image.At(face, size / 2), (std::vector<uint8_t>{170, 170, 170, 255})) << "the light grey tile";
    EXPECT_EQ(image.At(face - 1, size / 2), (std::vector<uint8_t>{255, 255, 255, 255})) << "its white edge";
  }
  const std::string svg = testkit::ReadFile((dir / "scalable/apps/test.icon.svg").string());
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
  EXPECT_NE(svg.find("fill=\"#0000aa\""), std::string::npos) << "the dot, in the program's blue";
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

// The page's sizes, one file each: the same drawing as the hicolor ones,
// the picture scaled by whole pixels.
TEST(MkIcon, DrawsOneSizeAsOnePng) {
  const std::string dot = testkit::TempFile("dot.txt", kDot);
  for (uint32_t size : {192u, 512u}) {
    SCOPED_TRACE(::testing::Message() << size << " px");
    const fs::path file = testkit::TempPath("mkicon-" + std::to_string(size) + ".png");
    fs::remove(file);
    // The second form of the command takes the picture, one output file and the size, and makes no
    // folders.
    const std::string command = std::string(MKICON_PATH) + " --png " + dot + " " + file.string() + " " +
                                std::to_string(size);
    ASSERT_EQ(std::system(command.c_str()), 0);
    Image image;
    ASSERT_TRUE(Decode(testkit::ReadFile(file.string()), image)) << file;
    EXPECT_EQ(image.width, size);
    EXPECT_EQ(image.height, size);
    EXPECT_EQ(image.colour_type, 6) << "RGBA";
    EXPECT_EQ(image.At(0, 0)[3], 0) << "the corner is transparent";
    EXPECT_EQ(image.At(size / 2, size / 2), (std::vector<uint8_t>{0, 0, 170, 255})) << "the program's blue";
    // The same proportions as for the hicolor sizes: 12 + 3 = 15 at 192 pixels and 32 + 8 = 40 at
    // 512.
    const uint32_t face = size / 16 + std::max(1u, size / 64);
    EXPECT_EQ(image.At(face, size / 2), (std::vector<uint8_t>{170, 170, 170, 255})) << "the light grey tile";
  }
  // Two numbers outside the accepted range and one word that is no number. A bad size ends with
  // status 2, unlike a faulty picture, which ends with 1.
  for (const char* size : {"15", "1025", "x"}) {
    SCOPED_TRACE(size);
    const fs::path file = testkit::TempPath("mkicon-refused.png");
    fs::remove(file);
    const std::string command = std::string(MKICON_PATH) + " --png " + dot + " " + file.string() + " " + size +
                                " 2>/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
    EXPECT_FALSE(fs::exists(file));
  }
}

TEST(MkIcon, RefusesAFaultyPictureAndWritesNothing) {
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  };
  // A missing row and a missing header end in the same message, since both leave the picture
  // unfinished when the text runs out.
  const Case cases[] = {
      {"not a hex digit", "icon 2 1\n1G\n", "not a colour digit"},
      {"row too short", "icon 3 2\n123\n12\n", "a row of the wrong width"},
      {"rows missing", "icon 2 3\n11\n22\n", "the picture is incomplete"},
      {"no header", "# nothing\n", "the picture is incomplete"},
      {"a pointer, not an icon", "pointer 1 1 0 0\n1\n", "expected \"icon WIDTH HEIGHT\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = testkit::TempPath("mkicon-fault");
    // The folder must be absent beforehand, or the check after the run would say nothing about
    // this run.
    fs::remove_all(dir);
    const Outcome r = Draw(testkit::TempFile("fault.txt", c.text), dir);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("mkicon: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    // Not even the folder may appear, so the picture has to be read and checked to its end before
    // the first output is created.
    EXPECT_FALSE(fs::exists(dir)) << "nothing is written for a faulty picture";
  }
  // A picture that cannot be opened also ends with 1, and here the whole message is compared, path
  // and line end included.
  const Outcome missing = Draw("/nonexistent/picture.txt", testkit::TempPath("mkicon-fault"));
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "mkicon: /nonexistent/picture.txt: cannot be read\n");
}

}   // namespace
