#include "pointer_file.h"

namespace {

int16_t LittleEndian16(const uint8_t* b) { return static_cast<int16_t>(b[0] | (b[1] << 8)); }

}  // namespace

std::optional<PointerImage> ReadPointerRecord(std::FILE* fp, int16_t number, std::string& problem) {
  PointerImage image;
  int counter = 0;
  do {
    uint8_t raw[10];
    const size_t got = std::fread(raw, 1, sizeof raw, fp);
    if (got == 0) {
      problem = "it holds " + std::to_string(counter) + " pointer record" + (counter == 1 ? "" : "s") +
                ", record " + std::to_string(number < 0 ? 0 : number) + " was asked for";
      return std::nullopt;
    }
    if (got < sizeof raw) {
      problem = "pointer record " + std::to_string(counter) + " is cut short in its header";
      return std::nullopt;
    }
    MouseAttributes& h = image.header;
    h.width = LittleEndian16(raw);
    h.height = LittleEndian16(raw + 2);
    h.seg_x = LittleEndian16(raw + 4);
    h.seg_y = LittleEndian16(raw + 6);
    h.hide_pixel = LittleEndian16(raw + 8);
    if (h.width < 1 || h.height < 1 || h.width > kMaxPointerWidth || h.height > kMaxPointerHeight) {
      problem = "pointer record " + std::to_string(counter) + " has an unusable size " + std::to_string(h.width) +
                " x " + std::to_string(h.height);
      return std::nullopt;
    }
    image.pixels.assign(static_cast<size_t>(h.width) * static_cast<size_t>(h.height), 0);
    if (std::fread(image.pixels.data(), 1, image.pixels.size(), fp) != image.pixels.size()) {
      problem = "pointer record " + std::to_string(counter) + " is cut short in its pixels";
      return std::nullopt;
    }
    ++counter;
  } while (counter <= number);
  return image;
}
