// SPDX-License-Identifier: GPL-2.0-or-later
// Messages about the run itself, for the terminal: each names the running
// program ("tonmera-gallery: cannot ..."), so that a line on a shared
// terminal says who wrote it. The DOS program's own failure texts go through
// dos::fatal (dosrt.h) instead and stay exactly as the program words them.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The name the running program was started by, without its folder; until
// set, the one the C library took from the command line.
const std::string& program_name();
// Takes the last part of a path (argv[0] will do); an empty one is ignored.
void set_program_name(std::string_view path);

// "NAME: text".
std::string named(std::string_view text);
// One line "NAME: text" on standard error.
void report(std::string_view text);

// Past a file-size limit (ulimit -f) a write then fails with EFBIG, which the
// writer reports and recovers from, instead of SIGXFSZ ending the program
// without a word and with its temporary file left behind. Call first thing
// in main of every program that writes files.
void fail_writes_past_size_limit();

}   // namespace platform
