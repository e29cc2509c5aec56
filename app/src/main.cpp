// SPDX-License-Identifier: GPL-2.0-or-later
// tonmera: the ear trainer in a window on the desktop, with its history.
#include "command_line.h"
#include "history/check_recording.h"
#include "history/cli.h"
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
  int code = 0;
  {
    const history::CheckRecording recording(history_options);
    code = tonmera::start(c, platform::live::run_and_return, tonmera_main);
  }   // the history closed before a signal that asked for the end ends the process
  return platform::live::finish(code);
}
