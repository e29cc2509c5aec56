#include <cstdio>
#include <string>
#include <vector>

#include "history/check_recording.h"
#include "history/cli.h"
#include "platform/session.h"
#include "tonquiz.h"

int main(int argc, char** argv) {
  // The history's options, taken out before the platform reads the rest.
  history::Options history_options;
  std::vector<char*> rest;
  std::string error;
  if (!history::TakeOptions(argc, argv, history_options, rest, error)) {
    std::fprintf(stderr, "tonmera: %s\nTry 'tonmera --help' for more information.\n", error.c_str());
    return 2;
  }
  if (history_options.statistics() && !history_options.help)
    return history::run_stats(history_options.stats_options());
  const history::CheckRecording recording(history_options);

  const int code = platform::main(static_cast<int>(rest.size()) - 1, rest.data(), tonmera_main);
  if (history_options.help) std::printf("       %s\n", history::kUsage);
  return code;
}
