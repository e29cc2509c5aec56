// SPDX-License-Identifier: GPL-2.0-or-later
// The history's costs in wall time: one record appended (what the writer
// thread spends per check), a long history opened for writing (its whole
// check), read and summed for --stats, and its chart; a history of 1000
// exercises merged into another. With --merge-source FILE, only the merge,
// its source kept in FILE (bench/web/import_bench.mjs times the page's
// merge of the same file beside it).
// The scratch files go in the working directory (a real disk, not /tmp).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "history/chart.h"
#include "history/merge.h"
#include "history/recorder.h"
#include "history/stats.h"
#include "history/store.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

history::Exercise Eight(int64_t at, int i) {
  history::Exercise e;
  e.checked_at = at;
  e.kind = i % 3 == 0 ? history::Kind::Intervals : history::Kind::Notes;
  e.count = 8;
  e.length_ms = 400;
  for (int p = 0; p < 8; ++p) {
    const auto n = static_cast<int8_t>((i + p) % 11);
    const auto a = static_cast<int8_t>((i * 7 + p) % 12);
    e.positions.push_back(e.kind == history::Kind::Intervals
                              ? history::Position{n, static_cast<int8_t>(n + 1), a, static_cast<int8_t>((a + 1) % 12)}
                              : history::Position{n, history::kNone, a, history::kNone});
  }
  return e;
}

void WriteHistory(const std::string& path, int n) {
  history::Store::Opened o = history::Store::OpenForWriting(path);
  std::string error;
  // A year and more of exercises, written in one go for speed.
  for (int i = 0; i < n; ++i) o.store->Append(Eight(1'700'000'000 + i * 600, i), error);
}

// A history of n exercises merged into a new one, then again into the same:
// every exercise new, then every one there already.
void Merges(const std::string& source, const std::string& dir, int n) {
  const std::string into = dir + "/merged.sqlite";
  history::Merged first, again;
  std::string error;
  const auto t0 = Clock::now();
  const bool ok = history::Merge(source, into, first, error);
  const auto t1 = Clock::now();
  const bool ok_again = ok && history::Merge(source, into, again, error);
  const auto t2 = Clock::now();
  if (!ok_again) {
    std::printf("merge failed: %s\n", error.c_str());
    return;
  }
  std::printf("%6d exercises merged: into a new history %8.1f ms (%d added), again %8.1f ms (%d there already)\n", n,
              Ms(t1 - t0), first.added, Ms(t2 - t1), again.already);
}

}   // namespace

int main(int argc, char** argv) {
  const std::string dir = "bench_history_" + std::to_string(getpid());
  std::filesystem::create_directory(dir);
  const std::string path = dir + "/history.sqlite";
  constexpr int kMerged = 1'000;
  if (argc == 3 && std::string(argv[1]) == "--merge-source") {
    std::filesystem::remove(argv[2]);
    WriteHistory(argv[2], kMerged);
    Merges(argv[2], dir, kMerged);
    std::filesystem::remove_all(dir);
    return 0;
  }

  {
    history::Recorder r(path, false);
    const auto t0 = Clock::now();
    r.Record(Eight(1'700'000'000, 0));   // opens and creates the file
    const auto t1 = Clock::now();
    constexpr int kRecords = 200;
    for (int i = 1; i <= kRecords; ++i) r.Record(Eight(1'700'000'000 + i, i));
    const auto t2 = Clock::now();
    std::printf("first record (creates the file): %8.2f ms\n", Ms(t1 - t0));
    std::printf("one record of 8 positions:       %8.2f ms (mean of %d)\n", Ms(t2 - t1) / kRecords, kRecords);
  }

  for (int n : {1'000, 10'000, 50'000}) {
    std::filesystem::remove(path);
    WriteHistory(path, n);
    // What the writer thread does before the first record of a session.
    const auto w0 = Clock::now();
    history::Store::OpenForWriting(path);
    const auto w1 = Clock::now();
    const auto t0 = Clock::now();
    history::Store::Opened o = history::Store::OpenForReading(path);
    std::vector<history::Exercise> all;
    int skipped = 0;
    std::string error;
    o.store->ReadAll(all, skipped, error);
    const auto t1 = Clock::now();
    const std::string text = history::FormatText(history::Compute(all, 1'700'000'000 + n * 600));
    const auto t2 = Clock::now();
    history::DrawChart(all, dir + "/chart.png", error);
    const auto t3 = Clock::now();
    std::printf(
        "%6d exercises (%5.1f MB): opened for writing (checked whole) %7.1f ms, read %8.1f ms, figures %6.1f ms, "
        "chart %6.1f ms\n",
        n, static_cast<double>(std::filesystem::file_size(path)) / 1e6, Ms(w1 - w0), Ms(t1 - t0), Ms(t2 - t1),
        Ms(t3 - t2));
  }
  std::filesystem::remove(path);
  WriteHistory(path, kMerged);
  Merges(path, dir, kMerged);
  std::filesystem::remove_all(dir);
  return 0;
}
