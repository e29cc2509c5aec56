// SPDX-License-Identifier: GPL-2.0-or-later
// tonmera in the browser: the ear trainer on the page's canvas, without the
// history the desktop entry adds.
#include "command_line.h"
#include "platform/diagnostics.h"
#include "platform/live.h"
#include "tonquiz.h"

int main(int argc, char** argv) {
  platform::set_program_name("tonmera");   // the page's argv[0] is a placeholder
  return tonmera::main(argc, argv, platform::live::run, tonmera_main);
}
