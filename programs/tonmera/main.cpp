// SPDX-License-Identifier: GPL-2.0-or-later
// tonmera: the ear trainer in a window on the desktop, with its history.
#include <ctime>
#include <memory>

#include "command_line.h"
#include "check_recording.h"
#include "history/cli.h"
#include "keyboards.h"
#include "learning_start.h"
#include "platform/diagnostics.h"
#include "platform/live.h"
#include "product.h"
#include "tonquiz.h"
#include "window_icon.h"

namespace {

history::CheckRecording* g_recording = nullptr;

// The session, then its history written while the process is still sure to
// go on (an interrupted run ends by its signal straight after).
int Session() {
  const int code = TonmeraMain();
  if (g_recording) g_recording->Finish();
  return code;
}

}   // namespace

int main(int argc, char** argv) {
  platform::fail_writes_past_size_limit();   // the history and the chart, before any window
  tonmera::ChooseLanguage(argc, argv);
  tonmera::CommandLine c = tonmera::product::ParseCommandLine(argc, argv);
  c.options.icon = &tonmera::window_icon;
  if (const auto status = tonmera::Answer(c)) return *status;
  history::Options history_options;
  std::string error;
  if (!history::FromCommandLine(c.joined, c.first_session_option, history_options, error))
    return platform::cli::usage_error(tonmera::ProgramDescription().name, error);
  tonquiz::UseNoteNames(c.note_names);   // the statistics name notes as the keys do
  if (history_options.Statistics()) return history::RunStats(history_options.ForStats());
  int code = 0;
  {
    history::CheckRecording recording(history_options);
    // The learning mode reads the history before the window opens; it lives as long as the session.
    std::unique_ptr<learn::LearningMode> learning;
    if (c.learn) learning = history::MakeLearningMode(history_options, static_cast<int64_t>(std::time(nullptr)));
    tonquiz::SetLearningHook(learning.get());
    g_recording = &recording;
    code = tonmera::Start(c, platform::live::run_and_return, Session);
    g_recording = nullptr;
    tonquiz::SetLearningHook(nullptr);
  }   // the history closed before a signal that asked for the end ends the process
  return platform::live::finish(code);
}
