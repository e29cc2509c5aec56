// SPDX-License-Identifier: GPL-2.0-or-later
// tonmera in the browser: the ear trainer on the page's canvas, with the
// history in the browser's storage (the page mounts it at the data home
// before the program starts, and stores it after every record).
#include <ctime>
#include <memory>

#include "check_recording.h"
#include "command_line.h"
#include "history/cli.h"
#include "keyboards.h"
#include "learning_start.h"
#include "platform/diagnostics.h"
#include "platform/live.h"
#include "product.h"
#include "tonquiz.h"

extern "C" void tonmera_web_history_written();   // library_tonmera.js

int main(int argc, char** argv) {
  platform::set_program_name("tonmera");   // the page's argv[0] is a placeholder
  tonmera::ChooseLanguage(argc, argv);
  tonmera::CommandLine c = tonmera::product::ParseCommandLine(argc, argv);
  if (const auto status = tonmera::Answer(c)) return *status;
  history::Options history_options;
  std::string error;
  if (!history::FromCommandLine(c.joined, c.first_session_option, history_options, error))
    return platform::cli::usage_error(tonmera::ProgramDescription().name, error);
  tonquiz::UseNoteNames(c.note_names);
  history::CheckRecording recording(history_options);
  recording.SetOnWritten(tonmera_web_history_written);
  std::unique_ptr<learn::LearningMode> learning;
  if (c.learn) learning = history::MakeLearningMode(history_options, static_cast<int64_t>(std::time(nullptr)));
  tonquiz::SetLearningHook(learning.get());
  const int code = tonmera::Start(c, platform::live::run, TonmeraMain);
  tonquiz::SetLearningHook(nullptr);
  return code;
}
