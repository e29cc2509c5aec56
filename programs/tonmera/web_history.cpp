// SPDX-License-Identifier: GPL-2.0-or-later
// What the page asks of the history, by the same code as the desktop's
// --stats and --chart: the figures as text and the chart as SVG.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "history/chart.h"
#include "history/cli.h"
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

}
