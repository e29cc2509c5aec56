// SPDX-License-Identifier: GPL-2.0-or-later
// tonmera-gallery [OPTION]...: the widget library at work in a window.
#include "gallery.h"

#include <string>

#include "platform/command_line.h"
#include "platform/diagnostics.h"
#include "platform/i18n.h"
#include "platform/live.h"

namespace cli = platform::cli;

namespace {

constexpr cli::Option kOptions[] = {
    {"scale", "N",
     N_("window scale, a whole number from 1 to 64\n"
        "(default: the largest that fits the desktop)")},
    {"fullscreen", "", N_("start in fullscreen")},
    {"lang", "CODE", N_("the language of the texts, as tonmera's --lang")},
};

}   // namespace

// The language is set up first because the epilogue below is translated on the spot; a failed
// setup is only reported and the program goes on.
int main(int argc, char** argv) {
  std::string lang_error;
  if (!i18n::setup(i18n::lang_option(argc, argv), lang_error)) platform::report(lang_error);
  const std::string epilogue =
      i18n::tr_utf8("Exit status: 0 when the window is closed, 1 on a failure, 2 on a usage error.");
  const cli::Program about{"tonmera-gallery", "[OPTION]...",
                           N_("Every widget of Tonmera's widget library at work in one window, to try with\n"
                              "the mouse. It reads icons.dat and mouse.dat as tonmera does."),
                           kOptions, epilogue};
  const cli::Parsed parsed = cli::parse(about, argc, argv);
  // A status from answer ends the program here, before the operands are looked at or a window is
  // asked for.
  if (const auto status = cli::answer(about, parsed)) return *status;
  if (!parsed.operands.empty())
    return cli::usage_error(about.name, i18n::format(i18n::tr_utf8("extra operand '%s'"), parsed.operands[0].c_str()));
  platform::Options options;
  options.title = i18n::tr_utf8("Tonmera widget gallery");
  options.fullscreen = parsed.has("fullscreen");
  // When --scale is absent, options.scale keeps the value platform::Options gives it. Text that
  // whole_number does not accept as 1 to 64, such as 0 or 65, ends in a usage error instead of
  // being clamped.
  if (const auto scale = parsed.last("scale")) {
    const auto n = cli::whole_number(*scale, 1, 64);
    if (!n)
      return cli::usage_error(
          about.name, i18n::format(i18n::tr_utf8("invalid scale '%s' (a whole number from 1 to 64)"), scale->c_str()));
    options.scale = int(*n);
  }
  // GalleryProgram is handed over as a function for the platform to run; what run returns becomes
  // the exit status.
  return platform::live::run(options, gallery::GalleryProgram);
}
