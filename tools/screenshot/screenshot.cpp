// SPDX-License-Identifier: GPL-2.0-or-later
// tonmera-screenshot FILE.png: runs the program on the headless machine, gets
// past the title screen, and writes the main screen as a PNG once it is
// built, then closes the window. It finds icons.dat and mouse.dat as the
// program does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cp866.h"
#include "keyboards.h"
#include "mouse_1.h"
#include "platform/command_line.h"
#include "platform/diagnostics.h"
#include "platform/headless.h"
#include "platform/i18n.h"
#include "platform/machine.h"
#include "platform/replacing_file.h"
#include "png_writer.h"
#include "tonquiz.h"

namespace hl = platform::headless;

namespace {

// Where the pointer rests in the picture: on a key, as if about to choose it.
constexpr int kPointerX = 505, kPointerY = 190;

// The screen through the colour table, 6-bit components widened to 8 bits.
// On a failure `error` says what failed.
bool WritePng(const char* path, std::string& error) {
  const int w = platform::kScreenWidth, h = platform::kScreenHeight;
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(h) * w * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (uint8_t c : hl::palette_entry(hl::pixel(x, y))) rgb.push_back(static_cast<uint8_t>(c * 255 / 63));
  const std::vector<uint8_t> png = png::encode(w, h, 3, rgb);
  if (png.empty()) {
    error = i18n::tr_utf8("cannot compress the picture");
    return false;
  }

  // A picture that cannot be written whole leaves the old one in place.
  platform::ReplacingFile f(path);
  if (f.write(png.data(), png.size()) && f.commit()) return true;
  error = f.error();
  return false;
}

}   // namespace

int main(int argc, char** argv) {
  platform::fail_writes_past_size_limit();
  namespace cli = platform::cli;
  static constexpr cli::Option kOptions[] = {
      {"lang", "CODE", N_("the language of the texts, as tonmera's --lang")},
      {"note-names", "NAMES", N_("solfege or letters on the keys, as tonmera's --note-names")},
  };
  std::string lang_error;
  if (!i18n::setup(i18n::lang_option(argc, argv), lang_error)) platform::report(lang_error);
  const std::string epilogue =
      i18n::tr_utf8("Exit status: 0 when the picture is written, 1 on a failure, 2 on a usage error.");
  const cli::Program about{"tonmera-screenshot", "[OPTION]... FILE.png",
                           N_("Writes Tonmera's main screen, drawn by the program itself on a machine with\n"
                              "no window, as a 640x480 PNG picture. It reads icons.dat and mouse.dat as\n"
                              "tonmera does."),
                           kOptions, epilogue};
  const cli::Parsed parsed = cli::parse(about, argc, argv);
  if (const auto status = cli::answer(about, parsed)) return *status;
  if (const auto names = parsed.last("note-names")) {
    if (*names == "solfege")
      tonquiz::UseNoteNames(tonquiz::NoteNames::Solfege);
    else if (*names == "letters")
      tonquiz::UseNoteNames(tonquiz::NoteNames::Letters);
    else
      return cli::usage_error(
          about.name, i18n::format(i18n::tr_utf8("invalid note names '%s' (solfege or letters)"), names->c_str()));
  }
  if (parsed.operands.empty()) return cli::usage_error(about.name, i18n::tr_utf8("missing operand FILE.png"));
  if (parsed.operands.size() > 1)
    return cli::usage_error(about.name, i18n::format(i18n::tr_utf8("extra operand '%s'"), parsed.operands[1].c_str()));
  const std::string path = parsed.operands[0];
  bool moved = false, written = false, failed = false;
  std::string write_error;
  hl::RunOptions run;
  run.idle_limit_ns = 60'000'000'000ull;   // a program that never shows its screen still ends
  run.script = [&] {
    hl::key(13);   // past the title screen
    hl::on_poll([&] {
      if (written || failed || M == nullptr || M->mouse_state != 1) return;
      if (!moved) {
        hl::mouse_to(kPointerX, kPointerY);
        hl::idle(3);
        moved = true;
        return;
      }
      if (hl::pending_events() > 0) return;
      if (WritePng(path.c_str(), write_error))
        written = true;
      else
        failed = true;
      hl::close_window();
    });
  };
  const int code = hl::run(tonmera_main, run);
  hl::on_poll(nullptr);
  if (!written) {
    platform::report(failed ? write_error
                            : i18n::format(i18n::tr_utf8("%s: the main screen was never shown"), path.c_str()));
    // What the program said on its way out (a missing data file), as it would on the terminal.
    if (!failed) std::fputs(cp866::to_utf8(hl::stdout_text()).c_str(), stderr);
    return code != 0 ? code : 1;
  }
  return code;
}
