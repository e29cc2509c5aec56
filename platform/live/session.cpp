// Starting and ending a program: the command line, the backend, the sound,
// and the ways a program ends (return, dos::exit, the window closed).
#include "platform/session.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "dosrt.h"
#include "live_audio.h"
#include "live_backend.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "platform/sound.h"

namespace platform {
namespace {

constexpr int kMaxScale = 64;
// A program run with --headless gets no input at all; once this much machine
// time has passed it is told its window closed, so that it ends instead of
// waiting for a key forever.
constexpr uint64_t kHeadlessIdleLimitNs = 10'000'000'000ULL;

constexpr const char* kOptions = "[--scale N] [--record FILE.wav] [--headless]";

// "--name value" or "--name=value"; advances i past what it used.
bool option_value(int argc, char** argv, int& i, std::string_view name, std::string_view& value,
                  bool& matched) {
  const std::string_view arg = argv[i];
  matched = false;
  if (arg == name) {
    matched = true;
    if (i + 1 >= argc) return false;
    value = argv[++i];
    return true;
  }
  if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
    matched = true;
    value = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

// Ends the backend and the sound whichever way the program ends.
struct RunGuard {
  Backend& previous;
  live::LiveBackend* window = nullptr;
  bool sound_started = false;
  ~RunGuard() {
    if (sound_started) sound::stop();
    if (window) window->close();
    set_backend(&previous);
    std::fflush(stdout);
  }
};

int run_program_caught(int (*program)()) {
  try {
    return program();
  } catch (const dos::ProgramExit& e) {
    return e.code;
  } catch (const WindowClosed&) {
    return 0;   // closed where the program does not handle it: as "Выход" does
  }
}

// The last credit line has no line end; the shell's prompt goes on a line of its own.
int run_program(int (*program)()) {
  const int code = run_program_caught(program);
  end_terminal_line();
  return code;
}

}  // namespace

bool parse_options(int argc, char** argv, Options& out, std::string& error) {
  const std::string scale_range = "a whole number from 1 to " + std::to_string(kMaxScale);
  Options o = out;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string_view value;
    bool matched = false;
    if (arg == "--headless") {
      o.headless = true;
      continue;
    }
    const bool has_scale = option_value(argc, argv, i, "--scale", value, matched);
    if (matched) {
      int n = 0;
      const char* first = value.data();
      const char* last = first + value.size();
      const auto [end, ec] = std::from_chars(first, last, n);
      if (!has_scale || value.empty()) {
        error = "--scale needs " + scale_range;
        return false;
      }
      if (ec != std::errc() || end != last || n < 1 || n > kMaxScale) {
        error = "--scale needs " + scale_range + ", not \"" + std::string(value) + "\"";
        return false;
      }
      o.scale = n;
      continue;
    }
    const bool has_record = option_value(argc, argv, i, "--record", value, matched);
    if (matched) {
      if (!has_record || value.empty()) {
        error = "--record needs a file name";
        return false;
      }
      o.record_path = std::string(value);
      continue;
    }
    error = "unknown argument \"" + std::string(arg) + "\"";
    return false;
  }
  out = o;
  return true;
}

int run(const Options& options, int (*program)()) {
  std::string error;
  if (!reset_machine(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // The window outlives the guard, which closes it.
  live::LiveBackend window;
  RunGuard guard{backend()};
  if (options.headless) {
    headless::reset();
    headless::set_idle_limit(kHeadlessIdleLimitNs);
    sound::stop();   // the headless machine starts a silent chip; this one may record
  } else {
    if (!window.open(options, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    guard.window = &window;
    set_backend(&window);
    live::install_live_audio();
  }

  if (!sound::start(sound::Config{!options.headless, options.record_path}, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  guard.sound_started = true;
  return run_program(program);
}

int main(int argc, char** argv, int (*program)(), const char* title) {
  const char* name = argc > 0 && argv[0] ? std::strrchr(argv[0], '/') : nullptr;
  name = name ? name + 1 : (argc > 0 && argv[0] ? argv[0] : "tonmera");
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("usage: %s %s\n", name, kOptions);
      return 0;
    }
  Options options;
  std::string error;
  if (!parse_options(argc, argv, options, error)) {
    std::fprintf(stderr, "%s: %s (usage: %s %s)\n", name, error.c_str(), name, kOptions);
    return 2;
  }
  options.title = title ? title : "Tonmera";
  return run(options, program);
}

}  // namespace platform
