// SPDX-License-Identifier: GPL-2.0-or-later
// A whole headless session: past the title, count 18, "Прослушать" (18 notes
// of 400 ms), an answer at every position, "Проверка", a key, "Выход".
// Prints the wall time against the machine time the session covers.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/machine.h"
#include "quiz.h"
#include "support/scripted_run.h"

namespace hl = platform::headless;
namespace tq = tonquiz;

namespace {

struct Result {
  double wall_ms;
  double machine_s;
  int code;
  std::size_t phases;
};

Result OneSession() {
  testkit::ScriptedRun s;
  s.Then(testkit::PastTitle);
  s.Then([] {
    testkit::MoveTo(180, 450);   // the count field
    testkit::Press();
    testkit::Release();
    testkit::Type("\b\b18\r");
    testkit::Park();
  });
  s.Then([] { testkit::Click(75, 420); });   // "Прослушать"
  s.Then([] {
    for (int i = 0; i < tq::num_lists; ++i) {
      const int k = tq::note[i] + 1 + (i % 3 == 0 ? 1 : 0);   // every third answer one key off
      const int key = k > 12 ? 1 : k;
      const int y = key == 1 ? 85 : 66 + 20 * key;
      testkit::Click(496, y);
      testkit::Click(601, 58);   // ">>"
    }
  });
  s.Then([] { testkit::Click(540, 330); }, nullptr, [] { return !testkit::PointerShown(); });   // "Проверка"
  s.Then([] { testkit::Type(" "); });
  s.Then([] { testkit::Click(290, 420); }, nullptr, [] { return false; });   // "Выход"
  const auto t0 = std::chrono::steady_clock::now();
  const int code = s.Run(false);
  const auto t1 = std::chrono::steady_clock::now();
  return {std::chrono::duration<double, std::milli>(t1 - t0).count(), platform::now_ns() / 1e9, code, s.PhasesDone()};
}

}   // namespace

int main() {
  std::vector<double> wall;
  Result r{};
  for (int run = 0; run < 7; ++run) {
    r = OneSession();
    if (r.code != 0 || r.phases < 6) {
      std::fprintf(stderr, "session did not complete: exit code %d, %zu phases\n", r.code, r.phases);
      return 1;
    }
    wall.push_back(r.wall_ms);
  }
  std::sort(wall.begin(), wall.end());
  std::printf("headless session: 18 notes of 400 ms, 18 answers, check, exit\n");
  std::printf("  machine time covered  %8.3f s (the notes alone: 7.2 s)\n", r.machine_s);
  std::printf("  wall time             %8.2f ms median, %.2f ms best, %.2f ms worst of %zu runs\n",
              wall[wall.size() / 2], wall.front(), wall.back(), wall.size());
  std::printf("  speed                 %8.0f x real time\n", r.machine_s * 1000 / wall[wall.size() / 2]);
  return 0;
}
