// SPDX-License-Identifier: GPL-2.0-or-later
// Host-side messages named for the running program.
#include "platform/diagnostics.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace platform {
namespace {

std::string& name() {
  // The C library's name from the command line; a page has none worth
  // showing, and its entry sets its own.
  static std::string n = program_invocation_short_name ? program_invocation_short_name : "";
  return n;
}

}   // namespace

const std::string& program_name() { return name(); }

void set_program_name(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (!base.empty()) name() = base;
}

std::string named(std::string_view text) {
  std::string line = name();
  line += ": ";
  line += text;
  return line;
}

void report(std::string_view text) {
  const std::string line = named(text) + "\n";
  std::fputs(line.c_str(), stderr);
}

void fail_writes_past_size_limit() {
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}   // namespace platform
