// SPDX-License-Identifier: GPL-2.0-or-later
#include "product.h"

#include "history/cli.h"

namespace tonmera::product {

CommandLine parse_command_line(int argc, const char* const* argv) {
  join_options(history::CommandLineOptions());
  return tonmera::parse_command_line(argc, argv);
}

}   // namespace tonmera::product
