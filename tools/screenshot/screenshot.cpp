// SPDX-License-Identifier: GPL-2.0-or-later
// tonmera-screenshot FILE.png: runs the program on the headless machine, gets
// past the title screen, and writes the main screen as a PNG once it is
// built, then closes the window. It finds icons.dat and mouse.dat as the
// program does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cp866.h"
#include "keyboards.h"
#include "learn/mode.h"
#include "learning_hook.h"
#include "mouse_1.h"
#include "platform/command_line.h"
#include "platform/diagnostics.h"
#include "platform/headless.h"
#include "platform/i18n.h"
#include "platform/machine.h"
#include "platform/replacing_file.h"
#include "png_writer.h"
#include "quiz.h"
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
  const std::vector<uint8_t> png = png::Encode(w, h, 3, rgb);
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

// The learning mode's check window of a note or an interval exercise of
// eight positions, some answered wrong, with a fixed seed: a script of
// steps, each some input and the state to wait for before the next.
struct Step {
  std::function<void()> input;
  std::function<bool()> ready;
};
bool Shown() { return M != nullptr && M->mouse_state == 1; }
bool Hidden() { return M != nullptr && M->mouse_state == 0; }
void Click(int x, int y) {
  hl::mouse_to(x, y);
  hl::idle(3);
  hl::mouse_button(0, true);
  hl::idle(3);
  hl::mouse_button(0, false);
  hl::idle(3);
  hl::mouse_to(400, 455);
  hl::idle(3);
}
void Keys(const std::string& keys) {
  for (char c : keys) {
    hl::key(static_cast<uint8_t>(c));
    hl::idle(40);
  }
}
// The learning mode, counting its draws: the exercise is there once it drew.
struct CountingMode : learn::LearningMode {
  CountingMode() : learn::LearningMode({}, {}) {}
  int16_t DrawNote() override {
    ++draws;
    return LearningMode::DrawNote();
  }
  void DrawInterval(int16_t& low, int16_t& high) override {
    ++draws;
    LearningMode::DrawInterval(low, high);
  }
  int draws = 0;
};

std::vector<Step> LearningCheck(bool intervals, const CountingMode& mode) {
  static constexpr char kPiano[] = "zsxdcvgbhnjm";
  return {
      {[intervals] { Click(intervals ? 185 : 75, 420); }, [&mode] { return mode.draws > 0 && Shown(); }},
      {[intervals] {
         std::string keys;
         for (int i = 0; i < tonquiz::num_lists; ++i) {
           const int a = tonquiz::note[i], b = tonquiz::note2[i];
           const bool wrong = i == 1 || i == 4 || i == 5;
           if (!intervals) {
             keys += kPiano[wrong ? (a + 2) % 12 : a];
           } else if (i == 4) {
             keys += "  ";
           } else {
             keys += kPiano[a];
             keys += kPiano[wrong ? (b == 11 ? a + 1 : b + 1) : b];
           }
         }
         Keys(keys);
       },
       Shown},
      {[] { Click(540, 330); }, Hidden},
  };
}

}   // namespace

int main(int argc, char** argv) {
  platform::fail_writes_past_size_limit();
  namespace cli = platform::cli;
  static constexpr cli::Option kOptions[] = {
      {"learning-check", "KIND",
       N_("the learning mode's check window instead, after an exercise\n"
          "of KIND (notes or intervals) with some answers wrong")},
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
  std::vector<Step> steps;
  CountingMode learning;
  for (const cli::Given& g : parsed.options) {
    if (g.name != "learning-check") continue;
    if (g.value != "notes" && g.value != "intervals")
      return cli::usage_error(about.name, i18n::tr_utf8("--learning-check needs notes or intervals"));
    steps = LearningCheck(g.value == "intervals", learning);
    tonquiz::SetLearningHook(&learning);
    tonquiz::UseSeed(20260101);
  }
  std::size_t step = 0;
  bool issued = false;
  bool moved = false, written = false, failed = false;
  std::string write_error;
  hl::RunOptions run;
  run.idle_limit_ns = 60'000'000'000ull;   // a program that never shows its screen still ends
  run.script = [&] {
    hl::key(13);   // past the title screen
    hl::on_poll([&] {
      if (written || failed || M == nullptr) return;
      if (step < steps.size()) {
        if (!issued && M->mouse_state == 1) {
          steps[step].input();
          issued = true;
        } else if (issued && hl::pending_events() == 0 && steps[step].ready()) {
          ++step;
          issued = false;
          if (step == steps.size()) hl::idle(3);
        }
        return;
      }
      if (steps.empty() && M->mouse_state != 1) return;
      if (!moved && steps.empty()) {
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
  const int code = hl::run(TonmeraMain, run);
  hl::on_poll(nullptr);
  tonquiz::SetLearningHook(nullptr);
  if (!written) {
    platform::report(failed ? write_error
                            : i18n::format(i18n::tr_utf8("%s: the main screen was never shown"), path.c_str()));
    // What the program said on its way out (a missing data file), as it would on the terminal.
    if (!failed) std::fputs(cp866::to_utf8(hl::stdout_text()).c_str(), stderr);
    return code != 0 ? code : 1;
  }
  return code;
}
