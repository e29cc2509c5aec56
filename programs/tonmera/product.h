// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop product's command line: the ear trainer's options joined by
// the history's, as tonmera --help lists them.
#pragma once

#include "command_line.h"

namespace tonmera::product {

// Joins the history's options to the trainer's (once is enough; again does
// no harm), then reads the line.
CommandLine ParseCommandLine(int argc, const char* const* argv);

}   // namespace tonmera::product
