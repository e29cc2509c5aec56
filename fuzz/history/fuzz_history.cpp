// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzzes the history file's reader and writer. Input: the bytes of a
// history file. Reading it must give whole exercises only and statistics
// that add up and fit 80 columns; opening it for writing must refuse it
// (damaged, foreign, newer) or take one more record that reads back.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_kit.h"
#include "history/record.h"
#include "history/stats.h"
#include "history/store.h"

namespace {

const std::string& TempFile() {
  static const fuzzkit::Scratch scratch("fuzz_history", ".sqlite");
  return scratch.path;
}

void RemoveCompanions() {
  std::remove((TempFile() + "-wal").c_str());
  std::remove((TempFile() + "-shm").c_str());
  std::remove((TempFile() + "-journal").c_str());
}

// -1 when the file cannot be read as a history.
long ReadCount(bool check_figures) {
  history::Store::Opened o = history::Store::OpenForReading(TempFile());
  if (o.status != history::Store::Status::Ok) {
    if (o.message.empty()) std::abort();
    return -1;
  }
  std::vector<history::Exercise> all;
  int skipped = 0;
  std::string error;
  if (!o.store->ReadAll(all, skipped, error)) {
    if (error.empty()) std::abort();
    return -1;
  }
  if (skipped < 0) std::abort();
  for (const history::Exercise& e : all)
    if (!history::Problem(e).empty()) std::abort();
  if (check_figures) {
    const history::Stats s = history::Compute(all, 1'750'000'000);
    if (s.exercises != static_cast<int64_t>(all.size())) std::abort();
    for (const history::KindStats& k : s.kind) {
      int64_t cells = 0;
      for (const auto& row : k.confusion)
        for (int64_t n : row) cells += n;
      if (cells != k.period[history::AllTime].positions) std::abort();
    }
    const std::string text = history::FormatText(s);
    std::size_t columns = 0;
    for (unsigned char c : text) {
      if (c == '\n') {
        columns = 0;
        continue;
      }
      columns += (c & 0xC0) != 0x80;
      if (columns > 80) std::abort();
    }
  }
  return static_cast<long>(all.size());
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RemoveCompanions();
  std::FILE* out = std::fopen(TempFile().c_str(), "wb");
  if (out == nullptr) return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);

  const long before = ReadCount(true);
  history::Store::Opened o = history::Store::OpenForWriting(TempFile());
  if (o.status == history::Store::Status::Ok) {
    history::Exercise e;
    e.checked_at = 1'750'000'000;
    e.kind = history::Kind::Intervals;
    e.count = 2;
    e.length_ms = 400;
    e.positions = {{0, 4, 0, 4}, {3, 10, history::kNone, 9}};
    std::string error;
    const bool appended = o.store->Append(e, error);
    if (!appended && error.empty()) std::abort();
    o.store.reset();
    const long after = ReadCount(false);
    if (appended && before >= 0 && after >= 0 && after != before + 1) std::abort();
  } else if (o.message.empty()) {
    std::abort();
  }
  RemoveCompanions();
  return 0;
}
