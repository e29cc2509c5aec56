// SPDX-License-Identifier: GPL-2.0-or-later
// tonmera-bmp2icon [--append] INPUT.bmp ICONFILE
//
// Turns an uncompressed 4- or 8-bit BMP into one icon-file record: the
// bitmap is drawn on a headless screen through a picture widget, whose
// colour map matches it to the 16 display colours, and the record is read
// back from the screen. Without --append ICONFILE is replaced by a file
// holding only this record; with it the record is added at the end. Either
// way a new file is written and renamed over the old one, so that a write
// that fails leaves ICONFILE as it was; a device or a pipe (/dev/stdout) is
// written to directly, and only a regular file is appended to.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bgi.h"
#include "bmp.h"
#include "cp866.h"
#include "gicon.h"
#include "gpicture.h"
#include "platform/command_line.h"
#include "platform/diagnostics.h"
#include "platform/headless.h"
#include "platform/i18n.h"
#include "platform/replacing_file.h"

namespace {

// The picture is drawn at (4, 4) of a box in the screen's corner.
constexpr int kMaxWidth = 640 - 4;
constexpr int kMaxHeight = 480 - 4;

constexpr const char* kName = "tonmera-bmp2icon";

int Fail(const std::string& text) {
  platform::report(text);
  return 1;
}

constexpr platform::cli::Option kOptions[] = {
    {"append", "", N_("add the record at the end of ICONFILE instead of replacing it")},
};

const platform::cli::Program kAbout{kName, "[--append] INPUT.bmp ICONFILE",
                                    N_("Turns an uncompressed 4- or 8-bit BMP into one record of a Tonmera icon file,\n"
                                       "its colours matched to the 16 of the screen as the program's picture widget\n"
                                       "matches them. Without --append, ICONFILE then holds only this record."),
                                    kOptions,
                                    N_("A bitmap can have at most 65535 pixels and 636 x 476.\n"
                                       "Exit status: 0 when the record is written, 1 on a failure (a bitmap it\n"
                                       "cannot convert, an icon file it cannot write), 2 on a usage error.")};

// Number of records in an existing icon file, or a problem.
bool CountRecords(const char* path, int& count, std::string& problem) {
  count = 0;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return true;   // not there yet: it will hold one record
  Coor size{};
  std::vector<int8_t> pixels;
  int record = 0;
  IconRead r;
  while ((r = ReadIconRecord(f, 0, size, pixels, record)) == IconRead::Ok) ++count;
  std::fclose(f);
  if (r == IconRead::NoSuchRecord) return true;
  problem = cp866::to_utf8(IconReadProblem(r, count, count, size));   // drawn texts are CP866
  return false;
}

}   // namespace

int main(int argc, char** argv) {
  platform::fail_writes_past_size_limit();
  if (argc > 0) platform::set_program_name(argv[0]);
  std::string lang_error;
  if (!i18n::setup("", lang_error)) platform::report(lang_error);
  const platform::cli::Parsed parsed = platform::cli::parse(kAbout, argc, argv);
  if (const auto status = platform::cli::answer(kAbout, parsed)) return *status;
  const std::vector<std::string>& names = parsed.operands;
  if (names.empty()) return platform::cli::usage_error(kName, i18n::tr_utf8("missing operands INPUT.bmp ICONFILE"));
  if (names.size() == 1)
    return platform::cli::usage_error(
        kName, i18n::format(i18n::tr_utf8("missing operand ICONFILE after '%s'"), names[0].c_str()));
  if (names.size() > 2)
    return platform::cli::usage_error(kName, i18n::format(i18n::tr_utf8("extra operand '%s'"), names[2].c_str()));
  const bool append = parsed.has("append");
  const std::string& input = names[0];
  const std::string& output = names[1];

  std::FILE* in = std::fopen(input.c_str(), "rb");
  if (in == nullptr) return Fail(i18n::format(i18n::tr_utf8("cannot read %s: %s"), input.c_str(), std::strerror(errno)));
  BitMapFile_typ header{};
  BitMapHeader info{};
  const bmp::Check check = bmp::CheckFile(in, header, info);
  std::fclose(in);
  if (check != bmp::Check::Ok)
    return Fail(i18n::format(i18n::tr_utf8("%s is %s"), input.c_str(), i18n::translate(bmp::Describe(check)).c_str()));
  const int64_t pixels = int64_t{info.biWidth} * info.biHeight;
  // The record counts its pixels in 16 bits; a larger picture cannot be stored.
  if (pixels > 65535)
    return Fail(i18n::format(i18n::tr_utf8("%s has %d x %d = %lld pixels; an icon holds at most 65535"), input.c_str(),
                             int(info.biWidth), int(info.biHeight), static_cast<long long>(pixels)));
  if (info.biWidth > kMaxWidth || info.biHeight > kMaxHeight)
    return Fail(i18n::format(
        i18n::tr_utf8("%s is %d x %d; an icon is drawn on the screen to be converted, so it can be at most %d x %d"),
        input.c_str(), int(info.biWidth), int(info.biHeight), int(kMaxWidth), int(kMaxHeight)));

  // Writing the record over the bitmap would truncate it while it is read.
  std::error_code same_error;
  if (std::filesystem::equivalent(input, output, same_error))
    return Fail(i18n::format(i18n::tr_utf8("%s is the bitmap itself; name another file for the icon record"),
                             output.c_str()));

  int records = 0;
  struct stat there {};
  // Only a regular file has records to add to; /dev/zero would be read for ever.
  if (append && ::stat(output.c_str(), &there) == 0 && !S_ISREG(there.st_mode))
    return Fail(i18n::format(i18n::tr_utf8("cannot append to %s: %s; nothing appended"), output.c_str(),
                             S_ISDIR(there.st_mode) ? std::strerror(EISDIR) : i18n::tr_utf8("not a regular file")));
  if (append) {
    std::string problem;
    if (!CountRecords(output.c_str(), records, problem))
      return Fail(i18n::format(i18n::tr_utf8("%s is not a valid icon file (%s); nothing appended"), output.c_str(),
                               problem.c_str()));
  }
  platform::headless::reset();
  int driver = 0, mode = 0;
  initgraph(&driver, &mode, "");
  GSAttr box{0, 0, static_cast<int16_t>(info.biWidth + 7), static_cast<int16_t>(info.biHeight + 7), 7, 0};
  bool written;
  int why = 0;
  {
    GPicture picture(&box, input.c_str());
    written = picture.SaveAsIcon(output.c_str(), append ? "ab" : "wb");
    why = errno;
  }
  closegraph();
  if (!written)
    return Fail(i18n::format(append ? i18n::tr_utf8("cannot write %s: %s; nothing appended, it is as it was")
                                    : i18n::tr_utf8("cannot write %s: %s; nothing written, it is as it was"),
                             output.c_str(), platform::write_failure_reason(output, why).c_str()));
  // A record sent down standard output (/dev/stdout, a pipe) is not followed by the line.
  struct stat out {};
  struct stat icon {};
  if (::fstat(1, &out) == 0 && ::stat(output.c_str(), &icon) == 0 && out.st_dev == icon.st_dev &&
      out.st_ino == icon.st_ino)
    return 0;
  return platform::cli::print_output(
      kName, i18n::format(i18n::tr_utf8("%s: record %d, %d x %d\n"), output.c_str(), records, int(info.biWidth),
                          int(info.biHeight)));
}
