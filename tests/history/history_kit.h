// SPDX-License-Identifier: GPL-2.0-or-later
// Shared by the history tests: exercises made to order, text split in lines,
// and running a piece of test in a child process.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "history/record.h"
#include "support/files.h"

namespace historytest {

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Columns a UTF-8 line takes on a terminal (one per character).
inline std::size_t Columns(const std::string& line) {
  std::size_t n = 0;
  for (unsigned char c : line) n += (c & 0xC0) != 0x80;
  return n;
}

// A note exercise: played notes, answers (kNone for none).
inline history::Exercise Notes(int64_t at, int length, std::vector<int> played, std::vector<int> answered) {
  history::Exercise e;
  e.checked_at = at;
  e.kind = history::Kind::Notes;
  e.count = static_cast<int>(played.size());
  e.length_ms = length;
  for (std::size_t i = 0; i < played.size(); ++i)
    e.positions.push_back(
        {static_cast<int8_t>(played[i]), history::kNone, static_cast<int8_t>(answered[i]), history::kNone});
  return e;
}

// An interval exercise: {first, second, answered first, answered second} per position.
inline history::Exercise Intervals(int64_t at, int length, std::vector<std::vector<int>> positions) {
  history::Exercise e;
  e.checked_at = at;
  e.kind = history::Kind::Intervals;
  e.count = static_cast<int>(positions.size());
  e.length_ms = length;
  for (const auto& p : positions)
    e.positions.push_back(
        {static_cast<int8_t>(p[0]), static_cast<int8_t>(p[1]), static_cast<int8_t>(p[2]), static_cast<int8_t>(p[3])});
  return e;
}

// Runs body in a child process; its exit code (or 128 + the signal that ended it).
inline pid_t Spawn(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  return pid;
}
inline int Wait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}   // namespace historytest
