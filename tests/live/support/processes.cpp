// SPDX-License-Identifier: GPL-2.0-or-later
#include "processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// Runs programs for tests in two ways: a shell command read to its end through a pipe, or a
// spawned child whose output goes to temporary files. The child's exit status is collected once,
// by Wait, and kept; Running goes through Wait too, and the destructor kills and reaps a child
// whose status was not collected. The output files last as long as the Child object, so they can
// be read while it runs or after it ends.
extern char** environ;

namespace livetest {

std::optional<std::string> CommandOutput(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose gives the shell's wait status, so a nonzero exit discards output already read.
  const int status = pclose(p);
  if (status != 0) return std::nullopt;
  return out;
}

namespace {
std::string TempFile(const char* stem) {
  std::string path = std::string("/tmp/") + stem + "-XXXXXX";
  // mkstemp writes the final name into path and creates the file, which is why the child's opens
  // below need no O_CREAT.
  const int fd = mkstemp(path.data());
  if (fd >= 0) close(fd);
  return path;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}   // namespace

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env_changes)
    : out_path_(TempFile("live-child-out")), err_path_(TempFile("live-child-err")) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const std::string& change : env_changes) {
    const std::string name = change.substr(0, change.find('='));
    // Comparing with the "=" included keeps a change to "PATH" from removing "PATHS". The old
    // entry goes first, so a set variable appears once.
    std::erase_if(env, [&](const std::string& v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  // These arrays point into argv and env, so neither may change until the spawn is done.
  std::vector<char*> cargv, cenv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  for (const auto& e : env) cenv.push_back(const_cast<char*>(e.c_str()));
  cenv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path_.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err_path_.c_str(), O_WRONLY | O_TRUNC, 0);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so argv[0] must be a path. On failure pid_ stays -1, which
  // Started reports.
  if (posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data()) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
}

Child::~Child() {
  // Once the status is collected the system may reuse the pid, so it must not be signalled again.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::remove(out_path_.c_str());
  std::remove(err_path_.c_str());
}

bool Child::Running() { return Started() && !Wait(std::chrono::milliseconds(0)); }

std::optional<int> Child::Wait(std::chrono::milliseconds timeout) {
  if (status_ || pid_ <= 0) return status_;
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int st = 0;
    // Checking before the deadline means a timeout of 0 still looks once, as Running needs.
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      // A child ended by SIGTERM (15) reports 143.
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return status_;
    }
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool Child::Catches(int signal) const {
  if (pid_ <= 0 || status_) return false;
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("SigCgt:", 0) == 0) {
      // The mask is hexadecimal with signal n at bit n - 1, so SIGTERM is bit 14, 0x4000.
      const unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
      return (mask >> (signal - 1)) & 1;
    }
  return false;
}

bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    // One more question after the deadline counts a condition that came true at the last moment.
    if (std::chrono::steady_clock::now() >= end) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::string Child::Out() const { return Slurp(out_path_); }
std::string Child::Err() const { return Slurp(err_path_); }

}   // namespace livetest
