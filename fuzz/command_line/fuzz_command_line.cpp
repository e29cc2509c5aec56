// SPDX-License-Identifier: GPL-2.0-or-later
// The program's command line: the input split at NUL bytes into arguments,
// read by the program's parser and by the tools' shared one. Whatever the
// line, a run gets only checked values and a refusal is one line.
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "product.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args = {"tonmera"};
  std::string arg;
  for (size_t i = 0; i < size && args.size() < 64; ++i) {
    if (data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += char(data[i]);
    }
  }
  args.push_back(arg);
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);

  const tonmera::CommandLine c = tonmera::product::ParseCommandLine(int(args.size()), argv.data());
  using A = platform::cli::Parsed::Action;
  if (c.action == A::Run) {
    if (c.options.scale < 0 || c.options.scale > 64 || !c.error.empty()) std::abort();
  } else if (c.action == A::UsageError) {
    // One line, unless an argument quoted in it holds a line end itself.
    const std::string line = platform::cli::usage_error_line("tonmera", c.error);
    if (c.error.empty() || (c.error.find('\n') == std::string::npos && line.find('\n') != line.size() - 1))
      std::abort();
  }
  return 0;
}
