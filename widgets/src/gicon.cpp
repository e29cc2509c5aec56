#include "gicon.h"

#include <algorithm>

#include "bgi.h"
#include "dosrt.h"
#include "platform/data_files.h"

namespace {

// A missing icon file and one the program cannot use end it alike: back in
// text mode, a message on the terminal, exit code 1.
[[noreturn]] void Stop(const std::string& message) {
  dos::bios_set_video_mode(3);
  dos::printf("\a %s\n", message.c_str());
  dos::exit(1);
}

}  // namespace

IconRead ReadIconRecord(std::FILE* file, int16_t number, Coor& size, std::vector<int8_t>& pixels,
                        int& record) {
  record = 0;
  do {
    uint8_t head[4];
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    if (got == 0) return IconRead::NoSuchRecord;
    if (got != sizeof head) return IconRead::CutShort;
    size.width = static_cast<int16_t>(head[0] | (head[1] << 8));
    size.height = static_cast<int16_t>(head[2] | (head[3] << 8));
    // Both writers of the format count pixels in 16 bits unsigned, and no
    // picture is larger than the screen (the fitted corner must stay in
    // 16 bits). An empty picture (a width or height of 0) is a valid record.
    if (size.width < 0 || size.height < 0 || size.width > 640 || size.height > 480 ||
        int32_t{size.width} * size.height > 65535)
      return IconRead::BadSize;
    pixels.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height));
    if (std::fread(pixels.data(), 1, pixels.size(), file) != pixels.size()) return IconRead::CutShort;
  } while (++record <= number);
  record = std::max<int>(number, 0);
  return IconRead::Ok;
}

std::string IconReadProblem(IconRead result, int wanted, int record, const Coor& size) {
  char text[128];
  switch (result) {
    case IconRead::Ok:
      std::snprintf(text, sizeof text, "record %d is fine", record);
      break;
    case IconRead::NoSuchRecord:
      std::snprintf(text, sizeof text, "it has no record %d, it ends after %d record%s", std::max(wanted, 0),
                    record, record == 1 ? "" : "s");
      break;
    case IconRead::CutShort:
      std::snprintf(text, sizeof text, "record %d is cut short", record);
      break;
    case IconRead::BadSize:
      std::snprintf(text, sizeof text, "record %d has an impossible size of %d x %d", record, size.width,
                    size.height);
      break;
  }
  return text;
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

  std::FILE* file = std::fopen(platform::find_data_file(FileName).c_str(), "rb");
  if (file == nullptr) Stop(std::string("File not found ") + FileName);
  std::vector<int8_t> pixels;
  int record = 0;
  const IconRead result = ReadIconRecord(file, number, Attr, pixels, record);
  std::fclose(file);
  if (result != IconRead::Ok)
    Stop(std::string("Bad icon file ") + FileName + ": " + IconReadProblem(result, number, record, Attr));

  image = new int8_t[pixels.size()];
  std::copy(pixels.begin(), pixels.end(), image);
  Coordinates->x1 = static_cast<int16_t>(Coordinates->x + Attr.width + 4);
  Coordinates->y1 = static_cast<int16_t>(Coordinates->y + Attr.height + 4);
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
  // The 16-colour screen shows the low 4 bits of a colour number; so does the icon.
  for (int i = 0; i < Attr.height; ++i)
    for (int j = 0; j < Attr.width; ++j) putpixel(left + j, top + i, image[i * Attr.width + j] & 0x0F);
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
