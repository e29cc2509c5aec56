// SPDX-License-Identifier: GPL-2.0-or-later
// tonmera: the ear trainer in a window on the desktop, with its history.
#include <ctime>
#include <memory>

#include "command_line.h"
#include "history/check_recording.h"
#include "history/cli.h"
#include "history/learning.h"
#include "platform/diagnostics.h"
#include "platform/live.h"
#include "tonquiz.h"

int main(int argc, char** argv) {
  platform::fail_writes_past_size_limit();   // the history and the chart, before any window
  const tonmera::CommandLine c = tonmera::parse_command_line(argc, argv);
  if (const auto status = tonmera::answer(c)) return *status;
  history::Options history_options;
  std::string error;
  if (!history::FromCommandLine(c.history, c.first_session_option, history_options, error))
    return platform::cli::usage_error(tonmera::program_description().name, error);
  if (history_options.statistics()) return history::run_stats(history_options.stats_options());
  const history::CheckRecording recording(history_options);
  // The learning mode reads the history before the window opens; it lives as long as the session.
  std::unique_ptr<learn::LearningMode> learning;
  if (c.learn) learning = history::MakeLearningMode(history_options, static_cast<int64_t>(std::time(nullptr)));
  tonquiz::SetLearningHook(learning.get());
  const int status = tonmera::start(c, platform::live::run, tonmera_main);
  tonquiz::SetLearningHook(nullptr);
  return status;
}
