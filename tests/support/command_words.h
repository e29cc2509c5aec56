// SPDX-License-Identifier: GPL-2.0-or-later
// A command line made in a test, handed to a parser as main() gets it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace testkit {

class CommandWords {
 public:
  // The program's name, then `args`; Argv() ends with a null, as main's does.
  CommandWords(const char* program, const std::vector<std::string>& args) : words_{program} {
    for (const auto& a : args) words_.push_back(a.c_str());
    words_.push_back(nullptr);
  }
  int Argc() const { return static_cast<int>(words_.size()) - 1; }
  const char* const* Argv() const { return words_.data(); }

 private:
  std::vector<const char*> words_;   // points into the caller's strings
};

// "program [arg] [arg]...": each word bracketed, so that spaces and empty words show.
inline std::ostream& PrintCommand(std::ostream& os, const char* program, const std::vector<std::string>& args) {
  os << program;
  for (const auto& a : args) os << " [" << a << "]";
  return os;
}

}   // namespace testkit
