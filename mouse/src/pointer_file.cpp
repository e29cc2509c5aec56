// SPDX-License-Identifier: GPL-2.0-or-later
#include "pointer_file.h"

#include "platform/data_files.h"
#include "platform/i18n.h"

namespace {

// Reads pointer records one after another, checking each, and words what is wrong for the caller.
// ReadOne takes a single record and reports Read, End or Bad; ReadPointerRecord calls it until the
// wanted record is in, PointerFileProblem until the file ends. Both count the records read, and
// TooFew turns that count into a message when the file ends too early.
int16_t LittleEndian16(const uint8_t* b) { return static_cast<int16_t>(b[0] | (b[1] << 8)); }

enum class Step { Read, End, Bad };

// Reads the record at fp's position into image, numbered `counter` for the
// problem text. End: the file ends where the record would begin.
Step ReadOne(std::FILE* fp, int counter, PointerImage& image, std::string& problem) {
  uint8_t raw[10];
  const size_t got = std::fread(raw, 1, sizeof raw, fp);
  // Only a file that ends exactly between records gives End; 1 to 9 bytes are a broken header.
  if (got == 0) return Step::End;
  if (got < sizeof raw) {
    problem = i18n::format(i18n::tr("pointer record %d is cut short in its header"), counter);
    return Step::Bad;
  }
  MouseAttributes& h = image.header;
  h.width = LittleEndian16(raw);
  h.height = LittleEndian16(raw + 2);
  h.seg_x = LittleEndian16(raw + 4);
  h.seg_y = LittleEndian16(raw + 6);
  h.hide_pixel = LittleEndian16(raw + 8);
  if (h.width < 1 || h.height < 1 || h.width > kMaxPointerWidth || h.height > kMaxPointerHeight) {
    problem =
        i18n::format(i18n::tr("pointer record %d has an unusable size %d x %d"), counter, int(h.width), int(h.height));
    return Step::Bad;
  }
  image.pixels.assign(static_cast<size_t>(h.width) * static_cast<size_t>(h.height), 0);
  if (std::fread(image.pixels.data(), 1, image.pixels.size(), fp) != image.pixels.size()) {
    problem = i18n::format(i18n::tr("pointer record %d is cut short in its pixels"), counter);
    return Step::Bad;
  }
  return Step::Read;
}

// A negative wanted is shown as record 0, the one ReadPointerRecord reads for it.
std::string TooFew(int counter, int wanted) {
  return i18n::format(counter == 1 ? i18n::tr("it holds %d pointer record, record %d was asked for")
                                   : i18n::tr("it holds %d pointer records, record %d was asked for"),
                      counter, wanted < 0 ? 0 : wanted);
}

}   // namespace

std::optional<PointerImage> ReadPointerRecord(std::FILE* fp, int16_t number, std::string& problem) {
  PointerImage image;
  int counter = 0;
  // Records differ in length, so the earlier ones are read through: for number 2 the loop reads 0,
  // 1 and 2 and leaves with counter 3. The body runs once even for a negative number.
  do {
    const Step step = ReadOne(fp, counter, image, problem);
    if (step == Step::End) problem = TooFew(counter, number);
    if (step != Step::Read) return std::nullopt;
    ++counter;
  } while (counter <= number);
  return image;
}

std::FILE* OpenPointerFile(const char* FileName) {
  return std::fopen(platform::find_data_file(FileName).c_str(), "rb");
}

std::string BadPointerFile(const char* FileName, const std::string& problem) {
  return i18n::format(i18n::tr("Bad pointer file %s: %s"), FileName, problem.c_str());
}

std::string PointerFileProblem(const char* FileName, int needed) {
  std::FILE* fp = OpenPointerFile(FileName);
  if (fp == nullptr) return "";
  PointerImage image;
  std::string problem;
  int counter = 0;
  Step step;
  while ((step = ReadOne(fp, counter, image, problem)) == Step::Read) ++counter;
  std::fclose(fp);
  if (step == Step::Bad) return BadPointerFile(FileName, problem);
  // Records count from 0, so needing 3 means asking for record 2.
  if (counter < needed) return BadPointerFile(FileName, TooFew(counter, needed - 1));
  return "";
}
