// SPDX-License-Identifier: GPL-2.0-or-later
#include "ending_signals.h"

#include <signal.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace platform::live {
namespace {

constexpr std::array<int, EndingSignals::kCount> kSignals = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t g_signal = 0;
// Which of kSignals the handler holds; written only while it holds none.
std::array<bool, kSignals.size()> g_held{};

void on_signal(int sig) {
  if (g_signal == 0) g_signal = sig;
  // The window closes at the backend's next look; another one meanwhile
  // means the user will not wait for the shut-down.
  for (size_t i = 0; i < kSignals.size(); ++i)
    if (g_held[i]) signal(kSignals[i], SIG_DFL);
}

}   // namespace

EndingSignals::EndingSignals() {
  g_signal = 0;
  struct sigaction mine {};
  mine.sa_handler = on_signal;
  sigemptyset(&mine.sa_mask);
  for (int s : kSignals) sigaddset(&mine.sa_mask, s);
  for (size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], nullptr, &before_[i]);
    g_held[i] = (before_[i].sa_flags & SA_SIGINFO) || before_[i].sa_handler != SIG_IGN;
  }
  for (size_t i = 0; i < kSignals.size(); ++i)
    if (g_held[i]) sigaction(kSignals[i], &mine, nullptr);
}

EndingSignals::~EndingSignals() {
  for (size_t i = 0; i < kSignals.size(); ++i)
    if (g_held[i]) sigaction(kSignals[i], &before_[i], nullptr);
  g_held = {};
}

int ending_signal() { return g_signal; }

void end_by_signal(int sig) {
  std::fflush(stdout);
  std::fflush(stderr);
  signal(sig, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(sig);
  std::_Exit(128 + sig);   // not reached
}

}   // namespace platform::live
