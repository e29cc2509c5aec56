// SPDX-License-Identifier: GPL-2.0-or-later
// How a program's run ends, on either backend.
#include "platform/program.h"

#include <cstdio>

#include "dosrt.h"
#include "platform/i18n.h"
#include "platform/machine.h"
#include "platform/sound.h"

namespace platform {
namespace {

int run_caught(int (*program)()) {
  try {
    return program();
  } catch (const dos::ProgramExit& e) {
    return e.code;
  } catch (const WindowClosed&) {
    return 0;   // closed where the program does not handle it: as "Выход" does
  }
}

}   // namespace

int run_program(int (*program)()) {
  int code = run_caught(program);
  // The last credit line has no line end; the shell's prompt goes on a line of its own.
  end_terminal_line();
  std::fflush(stdout);
  sound::stop();
  if (const std::string failed = sound::recording_error(); !failed.empty()) {
    // Said when it happened too, but that line has scrolled away under the credits.
    std::fprintf(stderr, i18n::tr_utf8("%s; the recording is incomplete\n"), failed.c_str());
    if (code == 0) code = 1;
  }
  return code;
}

}   // namespace platform
