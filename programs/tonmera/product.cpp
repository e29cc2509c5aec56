// SPDX-License-Identifier: GPL-2.0-or-later
#include "product.h"

#include "history/cli.h"

namespace tonmera::product {

// Joins the history's options before parsing, because the trainer's parser rejects options it does
// not know.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
  JoinOptions(history::CommandLineOptions());
  return tonmera::ParseCommandLine(argc, argv);
}

}   // namespace tonmera::product
