// SPDX-License-Identifier: GPL-2.0-or-later
#include "gicon.h"

#include <algorithm>
#include <cstdint>

#include "bgi.h"
#include "dosrt.h"
#include "platform/data_files.h"
#include "platform/i18n.h"

namespace {

std::string BadIconFile(const char* FileName, const std::string& problem) {
  return i18n::format(i18n::tr("Bad icon file %s: %s"), FileName, problem.c_str());
}

// The fitted corner is a 16-bit field; a picture that reaches beyond it is
// held at its largest value and cut by the screen's edge all the same.
int16_t FittedCorner(int16_t from, int16_t size) {
  return static_cast<int16_t>(std::min<int32_t>(int32_t{from} + size + 4, INT16_MAX));
}

}   // namespace

IconRead ReadIconRecord(std::FILE* file, int16_t number, Coor& size, std::vector<int8_t>& pixels, int& record) {
  record = 0;
  do {
    uint8_t head[4];
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    if (got == 0) return IconRead::NoSuchRecord;
    if (got != sizeof head) return IconRead::CutShort;
    size.width = static_cast<int16_t>(head[0] | (head[1] << 8));
    size.height = static_cast<int16_t>(head[2] | (head[3] << 8));
    // Both writers of the format count pixels in 16 bits unsigned: that is
    // the whole bound, in any shape. An empty picture (a width or height of
    // 0) is a valid record.
    if (size.width < 0 || size.height < 0 || int32_t{size.width} * size.height > 65535) return IconRead::BadSize;
    pixels.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height));
    if (std::fread(pixels.data(), 1, pixels.size(), file) != pixels.size()) return IconRead::CutShort;
  } while (++record <= number);
  record = std::max<int>(number, 0);
  return IconRead::Ok;
}

std::string IconReadProblem(IconRead result, int wanted, int record, const Coor& size) {
  char text[128];
  switch (result) {
    case IconRead::Ok: std::snprintf(text, sizeof text, i18n::tr("record %d is fine"), record); break;
    case IconRead::NoSuchRecord:
      std::snprintf(text, sizeof text,
                    record == 1 ? i18n::tr("it has no record %d, it ends after %d record")
                                : i18n::tr("it has no record %d, it ends after %d records"),
                    std::max(wanted, 0), record);
      break;
    case IconRead::CutShort: std::snprintf(text, sizeof text, i18n::tr("record %d is cut short"), record); break;
    case IconRead::BadSize:
      std::snprintf(text, sizeof text, i18n::tr("record %d has an impossible size of %d x %d"), record, size.width,
                    size.height);
      break;
  }
  return text;
}

std::FILE* OpenIconFile(const char* FileName) { return std::fopen(platform::find_data_file(FileName).c_str(), "rb"); }

std::string IconFileProblem(const char* FileName, int needed) {
  std::FILE* file = OpenIconFile(FileName);
  if (file == nullptr) return "";
  Coor size{};
  std::vector<int8_t> pixels;
  int count = 0;
  int record = 0;
  IconRead result;
  while ((result = ReadIconRecord(file, 0, size, pixels, record)) == IconRead::Ok) ++count;
  std::fclose(file);
  if (result != IconRead::NoSuchRecord) return BadIconFile(FileName, IconReadProblem(result, count, count, size));
  if (count < needed) return BadIconFile(FileName, IconReadProblem(result, needed - 1, count, size));
  return "";
}

GIcon::GIcon(GSAttr* Coordinates, const char* FileName, int16_t number)
    : GWindow(), filename(nullptr), Attr{0, 0}, image(nullptr) {
  // The box is painted over the rectangle as the caller gave it, before it is fitted.
  if (Coordinates->color != 1) {
    GWindow box(Coordinates, Coordinates->color);
  }
  // The base fields are filled too, so that the hit-testing helpers can take an icon.
  Attributes = Coordinates;
  Color = Coordinates->color;
  locked = 0;

  std::FILE* file = OpenIconFile(FileName);
  if (file == nullptr) dos::fatal(platform::data_file_failure(FileName));
  std::vector<int8_t> pixels;
  int record = 0;
  const IconRead result = ReadIconRecord(file, number, Attr, pixels, record);
  std::fclose(file);
  if (result != IconRead::Ok) dos::fatal(BadIconFile(FileName, IconReadProblem(result, number, record, Attr)));

  image = new int8_t[pixels.size()];
  std::copy(pixels.begin(), pixels.end(), image);
  Coordinates->x1 = FittedCorner(Coordinates->x, Attr.width);
  Coordinates->y1 = FittedCorner(Coordinates->y, Attr.height);
  Repaint();
}

GIcon::~GIcon() {
  Attributes = nullptr;   // the record is the caller's
  delete[] image;
}

void GIcon::Repaint() {
  const GSAttr& a = *Attributes;
  int left = a.x;
  int top = a.y;
  if (a.color != 1) {
    GWindow box(Attributes, a.color);
    setfillstyle(SOLID_FILL, 7);
    bar(a.x + 2, a.y + 2, a.x1 - 2, a.y1 - 2);
    left += 2;
    top += 2;
  }
  // The 16-colour screen shows the low 4 bits of a colour number; so does
  // the icon. Rows and columns that lie beyond the screen's far edges are
  // not visited; putpixel cuts the rest at the viewport.
  const int rows = std::min<int>(Attr.height, std::max(0, getmaxy() + 1 - top));
  const int columns = std::min<int>(Attr.width, std::max(0, getmaxx() + 1 - left));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) putpixel(left + j, top + i, image[i * Attr.width + j] & 0x0F);
}

void GIcon::ClickButton() {
  Repaint();
  const GSAttr& a = *Attributes;
  // Dark above and to the left, light below and to the right: the outer rings sink.
  setcolor(0);
  line(a.x, a.y, a.x1, a.y);
  line(a.x, a.y, a.x, a.y1);
  setcolor(8);
  line(a.x + 1, a.y + 1, a.x1 - 1, a.y + 1);
  line(a.x + 1, a.y + 1, a.x + 1, a.y1 - 1);
  setcolor(7);
  line(a.x1, a.y1, a.x1, a.y + 1);
  line(a.x1, a.y1, a.x + 1, a.y1);
  setcolor(15);
  line(a.x1 - 1, a.y1 - 1, a.x1 - 1, a.y + 2);
  line(a.x1 - 1, a.y1 - 1, a.x + 2, a.y1 - 1);
}

void GIcon::RestoreButton() { Repaint(); }
