// SPDX-License-Identifier: GPL-2.0-or-later
// Child processes for the real-window tests: a program run with its own
// environment and its output kept, and shell commands whose output is read.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace livetest {

// Runs a shell command; its standard output, or nothing when it failed.
std::optional<std::string> CommandOutput(const std::string& command);

class Child {
 public:
  // Starts argv[0] with the given environment changes ("NAME=value" sets,
  // "NAME" alone removes); standard output and error go to files read later.
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env_changes);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // The exit status once the child has ended, or nothing after the timeout.
  // A child ended by a signal reports 128 + the signal.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  bool Running();
  // Whether the running child has a handler of its own for the signal (as
  // /proc says): how a test knows it is far enough along to take one.
  bool Catches(int signal) const;
  std::string Out() const;
  std::string Err() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string out_path_, err_path_;
};

// Asks until `done` holds, every 10 ms, for at most `timeout`; its last answer.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout);

}   // namespace livetest
