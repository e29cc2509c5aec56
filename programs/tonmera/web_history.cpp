// SPDX-License-Identifier: GPL-2.0-or-later
// What the page asks of the history, by the same code as the desktop's
// --stats and --chart: the figures as text and the chart as SVG; and a
// history file the user picked, merged into the page's.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "history/chart.h"
#include "history/cli.h"
#include "history/merge.h"
#include "history/recorder.h"
#include "history/store.h"
#include "platform/i18n.h"

namespace {

std::string g_answer;   // the last answer, read by the page before its next call

// What RunStats writes to a stream, as text.
std::string Captured(const history::StatsOptions& options, int& status) {
  char* out_text = nullptr;
  char* err_text = nullptr;
  size_t out_size = 0, err_size = 0;
  std::FILE* out = open_memstream(&out_text, &out_size);
  std::FILE* err = open_memstream(&err_text, &err_size);
  status = out && err ? history::RunStats(options, out, err) : 1;
  if (out) std::fclose(out);
  if (err) std::fclose(err);
  std::string text = std::string(err_text ? err_text : "") + (out_text ? out_text : "");
  std::free(out_text);
  std::free(err_text);
  return text;
}

// The desktop keeps its history in WAL mode, which the page's SQLite is
// built without (it takes such a file for no database at all). A closed
// history holds everything in the file itself, and marked as a rollback-mode
// file it reads the same. Changes the file at path, the page's own copy.
void AsRollbackFile(const char* path) {
  std::FILE* f = std::fopen(path, "r+b");
  if (!f) return;
  unsigned char header[20];
  static const char kMagic[] = "SQLite format 3";   // with its NUL, 16 bytes
  if (std::fread(header, 1, sizeof header, f) == sizeof header && std::memcmp(header, kMagic, 16) == 0 &&
      header[18] == 2 && header[19] == 2) {
    const unsigned char legacy[2] = {1, 1};
    if (std::fseek(f, 18, SEEK_SET) == 0) std::fwrite(legacy, 1, sizeof legacy, f);
  }
  std::fclose(f);
}

}   // namespace

extern "C" {

// The file the page stores, exports and replaces.
EMSCRIPTEN_KEEPALIVE const char* tonmera_web_history_path() {
  g_answer = history::DefaultPath();
  return g_answer.c_str();
}

// What tonmera --stats prints.
EMSCRIPTEN_KEEPALIVE const char* tonmera_web_stats() {
  history::StatsOptions options;
  options.path = history::DefaultPath();
  int status = 0;
  g_answer = Captured(options, status);
  return g_answer.c_str();
}

// The chart as tonmera --chart FILE.svg draws it, of the records the
// statistics count; "" when the history cannot be read.
EMSCRIPTEN_KEEPALIVE const char* tonmera_web_chart() {
  g_answer.clear();
  std::vector<history::Exercise> exercises;
  history::Store::Opened o = history::Store::OpenForReading(history::DefaultPath());
  int skipped = 0;
  std::string error;
  if (o.status == history::Store::Status::Ok && !o.store->ReadAll(exercises, skipped, error)) return "";
  if (o.status != history::Store::Status::Ok && o.status != history::Store::Status::Missing) return "";
  g_answer = history::ChartSvg(exercises);
  return g_answer.c_str();
}

// Merges the history file at from (the page's copy of the file picked,
// which this may change) into the page's, made when there is none: 1 with
// the counts set, or 0 with the one line saying why, for tonmera_web_answer.
// The page calls it from the program's own wait (see library_tonmera.js),
// never while the program is unwound.
EMSCRIPTEN_KEEPALIVE int tonmera_web_import(const char* from, int* added, int* already) {
  AsRollbackFile(from);
  const std::string into = history::DefaultPath();
  history::Merged merged;
  std::string error;
  const bool ok = history::MakeFolders(into, error) && history::Merge(from, into, merged, error);
  *added = merged.added;
  *already = merged.already;
  g_answer = ok ? "" : error;
  return ok ? 1 : 0;
}

// The line the last call left.
EMSCRIPTEN_KEEPALIVE const char* tonmera_web_answer() { return g_answer.c_str(); }
}
