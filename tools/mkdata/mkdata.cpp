// SPDX-License-Identifier: GPL-2.0-or-later
// mkdata OUTPUT SOURCE...
//
// Builds an icon file or a pointer file from text sources, one picture a
// source, records in the order of the sources. A source:
//
//   # comments and blank lines anywhere
//   icon WIDTH HEIGHT                      (an icons.dat record)
//   pointer WIDTH HEIGHT HOT_X HOT_Y       (a mouse.dat record; colour 0 is transparent)
//   HEIGHT rows of WIDTH hex digits, one colour number 0..F a pixel
//
// Records written (integers 16-bit little-endian):
//   icon:    width, height, pixels
//   pointer: width, height, hot x, hot y, hide pixel (0), pixels
// All sources of one output must be of one kind. The output is written only
// when every source is sound.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Picture {
  std::string kind;
  int width = 0, height = 0, hot_x = 0, hot_y = 0;
  std::vector<uint8_t> pixels;
};

bool Fail(const std::string& where, const std::string& what) {
  std::fprintf(stderr, "mkdata: %s: %s\n", where.c_str(), what.c_str());
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ReadSource(const std::string& path, Picture& pic) {
  std::ifstream in(path);
  if (!in) return Fail(path, "cannot be read");
  std::string line;
  int number = 0;
  bool have_header = false;
  int rows = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = path + ":" + std::to_string(number);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (!have_header) {
      std::istringstream words(line);
      words >> pic.kind >> pic.width >> pic.height;
      if (pic.kind == "pointer") words >> pic.hot_x >> pic.hot_y;
      std::string rest;
      if ((pic.kind != "icon" && pic.kind != "pointer") || words.fail() || (words >> rest))
        return Fail(where, "expected \"icon WIDTH HEIGHT\" or \"pointer WIDTH HEIGHT HOT_X HOT_Y\"");
      if (pic.width < 1 || pic.height < 1 || pic.width * pic.height > 65535)
        return Fail(where, "a picture needs 1 to 65,535 pixels");
      if (pic.hot_x < 0 || pic.hot_x >= pic.width || pic.hot_y < 0 || pic.hot_y >= pic.height)
        return Fail(where, "the hot spot lies outside the picture");
      have_header = true;
      continue;
    }
    if (rows == pic.height) return Fail(where, "more rows than the height " + std::to_string(pic.height));
    if (static_cast<int>(line.size()) != pic.width)
      return Fail(where,
                  "row of " + std::to_string(line.size()) + " pixels, the width is " + std::to_string(pic.width));
    for (std::size_t i = 0; i < line.size(); ++i) {
      const int v = HexDigit(line[i]);
      if (v < 0) return Fail(where + ":" + std::to_string(i + 1), "not a hex digit");
      pic.pixels.push_back(static_cast<uint8_t>(v));
    }
    ++rows;
  }
  if (!have_header) return Fail(path, "no header line");
  if (rows != pic.height)
    return Fail(path, std::to_string(rows) + " rows, the height is " + std::to_string(pic.height));
  return true;
}

void Put16(std::string& out, int v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

}   // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mkdata OUTPUT SOURCE...\n");
    return 2;
  }
  const std::string output = argv[1];
  std::string data;
  std::string kind;
  for (int i = 2; i < argc; ++i) {
    Picture pic;
    if (!ReadSource(argv[i], pic)) return 1;
    if (!kind.empty() && pic.kind != kind) {
      Fail(argv[i], "a " + pic.kind + " among " + kind + "s");
      return 1;
    }
    kind = pic.kind;
    Put16(data, pic.width);
    Put16(data, pic.height);
    if (kind == "pointer") {
      Put16(data, pic.hot_x);
      Put16(data, pic.hot_y);
      Put16(data, 0);
    }
    data.append(pic.pixels.begin(), pic.pixels.end());
  }
  // Written beside and renamed, so that a failed run leaves no half file.
  const std::string temp = output + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out.flush()) {
      Fail(temp, "cannot be written");
      return 1;
    }
  }
  if (std::rename(temp.c_str(), output.c_str()) != 0) {
    Fail(output, "cannot be written");
    return 1;
  }
  return 0;
}
