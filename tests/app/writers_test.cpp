// SPDX-License-Identifier: GPL-2.0-or-later
// Every program that writes a file the user names (tonmera-bmp2icon,
// tonmera-screenshot, tonmera --chart, tonmera --record), through the real
// binaries, onto what is not a plain new file: a device node, a named pipe
// with and without a reader, a folder, standard output by name, a link
// planted at a temporary file's name; and output the user asked for that
// cannot be written. A regular file is replaced whole; anything else that is
// there is written to directly or refused with one line, and left what it is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/bitmaps.h"
#include "support/files.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

extern char** environ;

namespace {

struct Outcome {
  int status = -1;   // exit status, 128 + signal, or -1 when it had to be killed
  std::string out, err;
};

// What a run may do besides writing: stop it once standard output holds
// this many bytes (a recording, which runs until it is interrupted), or
// after this long once it is up (a recording into a device, of which
// nothing comes back).
struct Stop {
  std::size_t after_out_bytes = 0;
  std::chrono::milliseconds after_time{0};
  std::function<bool()> when;   // looked at as the run goes
};

// Runs argv in `folder` with standard output and error pipes (read here to
// their end) and no display; `before_exec` runs in the child, with its own pid known.
Outcome RunWriter(const std::vector<std::string>& argv, const fs::path& folder, const Stop& stop = {},
                  const std::function<void()>& before_exec = {}) {
  // A session starts SDL's video, whose driver keeps memory to the end that
  // a sanitizer build's leak check cannot tell from the program's own.
  const bool session = std::find(argv.begin(), argv.end(), "--record") != argv.end();
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 || v.rfind("SDL_", 0) == 0) continue;
    if (session && v.rfind("ASAN_OPTIONS=", 0) == 0) continue;
    env.push_back(v);
  }
  env.push_back("SDL_VIDEODRIVER=offscreen");
  env.push_back("SDL_AUDIODRIVER=dummy");
  if (session) env.push_back("ASAN_OPTIONS=detect_leaks=0");
  std::vector<char*> cargv, cenv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  for (const auto& e : env) cenv.push_back(const_cast<char*>(e.c_str()));
  cenv.push_back(nullptr);
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0) return {};
  if (pipe(err_pipe) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0 || dup2(out_pipe[1], 1) < 0 || dup2(err_pipe[1], 2) < 0 || chdir(folder.c_str()) != 0)
      _exit(126);
    close(out_pipe[0]);
    close(err_pipe[0]);
    signal(SIGPIPE, SIG_DFL);
    if (before_exec) before_exec();
    execve(cargv[0], cargv.data(), cenv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  Outcome o;
  if (child < 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    return o;
  }
  const auto started = std::chrono::steady_clock::now();
  const auto deadline = started + 30s;
  bool interrupted = false;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* into[2] = {&o.out, &o.err};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline) break;
    if (!interrupted &&
        ((stop.after_out_bytes > 0 && o.out.size() >= stop.after_out_bytes) ||
         (stop.after_time.count() > 0 && now - started >= stop.after_time) || (stop.when && stop.when()))) {
      kill(child, SIGINT);
      interrupted = true;
    }
    if (poll(fds, 2, 50) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char block[65536];
      const ssize_t got = read(fds[i].fd, block, sizeof block);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        continue;
      }
      into[i]->append(block, static_cast<std::size_t>(got));
    }
  }
  for (const pollfd& p : fds)
    if (p.fd >= 0) close(p.fd);
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  if (done != child) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  } else {
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return o;
}

// How each writer is started onto `path`, what its output starts with, and
// how it ends when all went well.
struct Writer {
  const char* name;
  std::function<std::vector<std::string>(const std::string& path)> argv;
  std::string starts;   // the first bytes written
  bool endless;         // a recording: it runs until interrupted (SIGINT, 130)
};

const std::string kPng = "\x89PNG\r\n\x1a\n";
// A WAV header written as a stream: both sizes unknown.
const std::string kStreamingWav = std::string("RIFF\xff\xff\xff\xffWAVEfmt ", 16);

std::vector<Writer> Writers() {
  return {
      {"bmp2icon",
       [](const std::string& p) {
         return std::vector<std::string>{BMP2ICON_PATH, "in.bmp", p};
       },
       std::string("\x05\x00\x03\x00", 4), false},
      {"screenshot",
       [](const std::string& p) {
         return std::vector<std::string>{SCREENSHOT_PATH, p};
       },
       kPng, false},
      {"chart",
       [](const std::string& p) {
         return std::vector<std::string>{TONMERA_PATH, "--history", "none.sqlite", "--chart", p};
       },
       kPng, false},
      {"record",
       [](const std::string& p) {
         return std::vector<std::string>{TONMERA_PATH, "--record", p};
       },
       kStreamingWav, true},
  };
}

class EveryWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::Bmp b = testkit::StandardBmp(4, 5, 3, [](int c, int t) { return (c + t) % 16; });
    testkit::WriteFile((dir_ / "in.bmp").string(), testkit::BmpBytes(b));
  }
  // What the folder holds besides the bitmap.
  std::vector<std::string> Others() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename() != "in.bmp") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A device of the memory driver (major 1: 3 null, 5 zero, 7 full) at
  // `name` in the folder, made so that a writer gone wrong cannot harm the
  // machine: with the right to make nodes (root, CAP_MKNOD), a node of the
  // test's own; for a user, a link to the system's, which a user cannot
  // replace; for root without that right, none ("").
  std::string Device(const std::string& name, unsigned minor) {
    const fs::path at = dir_ / name;
    if (CanMakeNodes()) return mknod(at.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0 ? name : "";
    if (geteuid() == 0) return "";
    fs::create_symlink(minor == 3 ? "/dev/null" : minor == 5 ? "/dev/zero" : "/dev/full", at);
    return name;
  }
  // Whether a node made here works (not on a nodev mount, not in a
  // container without CAP_MKNOD).
  bool CanMakeNodes() {
    if (can_make_nodes_ < 0) {
      const fs::path probe = dir_ / ".probe";
      can_make_nodes_ = 0;
      if (mknod(probe.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        const int fd = open(probe.c_str(), O_WRONLY);
        can_make_nodes_ = fd >= 0 && write(fd, "x", 1) == 1;
        if (fd >= 0) close(fd);
      }
      fs::remove(probe);
    }
    return can_make_nodes_ == 1;
  }
  // The device node itself, whether it is the test's own or a link's target.
  static bool StaysADevice(const fs::path& p) {
    struct stat st {};
    return fs::is_symlink(p) ? stat(p.c_str(), &st) == 0 && S_ISCHR(st.st_mode) : IsCharDevice(p);
  }
  static bool IsCharDevice(const fs::path& p) {
    struct stat st {};
    return lstat(p.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
  }
  static bool IsFifo(const fs::path& p) {
    struct stat st {};
    return lstat(p.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
  }
  int can_make_nodes_ = -1;
  testkit::ScratchFolder scratch_{"writers"};
  const fs::path dir_ = scratch_.Path() / "work";
  const bool made_ = fs::create_directories(dir_);
};

// A device node: the null device takes the bytes, the full device refuses
// them, and both stay devices (see Device() for which nodes). The old way
// replaced the node with a regular file (as root, the system's /dev/full).
TEST_F(EveryWriter, ADeviceIsWrittenToAndStaysADevice) {
  if (geteuid() == 0 && !CanMakeNodes())
    GTEST_SKIP() << "root without the right to make device nodes here: a writer gone wrong would replace the "
                    "system's /dev/null";
  struct DeviceCase {
    const char* node;
    unsigned minor;
    bool takes;   // the null device takes everything; the full one nothing
  };
  const DeviceCase devices[] = {{"null.png", 3, true}, {"full.png", 7, false}};
  for (const Writer& w : Writers())
    for (const DeviceCase& d : devices) {
      SCOPED_TRACE(std::string(w.name) + " onto " + d.node);
      ASSERT_EQ(Device(d.node, d.minor), d.node);
      const fs::path node = dir_ / d.node;
      Stop stop;
      if (w.endless && d.takes) stop.after_time = 1500ms;
      const Outcome o = RunWriter(w.argv(d.node), dir_, stop);
      if (d.takes) {
        EXPECT_EQ(o.status, w.endless ? 128 + SIGINT : 0) << o.err;
        EXPECT_EQ(o.err.find("cannot"), std::string::npos) << o.err;
      } else {
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_NE(o.err.find(std::string(d.node) + ": No space left on device"), std::string::npos) << o.err;
      }
      EXPECT_TRUE(StaysADevice(node)) << "the node was replaced";
      EXPECT_EQ(Others(), std::vector<std::string>{d.node}) << "nothing left beside it";
      fs::remove(node);
    }
}

// A named pipe with a reader gets the bytes as they come (a recording with
// the sizes of a stream in its header, since a pipe cannot be sought in); with
// none, each writer says so within seconds and ends with 1 instead of waiting
// for ever. The pipe stays a pipe.
TEST_F(EveryWriter, ANamedPipeIsWrittenToOrRefusedWhenNobodyReadsIt) {
  for (const Writer& w : Writers())
    for (const bool reader : {true, false}) {
      SCOPED_TRACE(std::string(w.name) + (reader ? " with a reader" : " without a reader"));
      const fs::path pipe = dir_ / "out.png";
      ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0) << std::strerror(errno);
      std::string got;
      std::atomic<std::size_t> got_size{0};
      std::atomic<bool> ended{false};
      std::thread reading;
      if (reader) {
        // Open before the writer starts, without waiting for it; poll
        // reports nothing until a writer has come.
        const int fd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        reading = std::thread([&got, &got_size, &ended, fd] {
          for (;;) {
            pollfd p{fd, POLLIN, 0};
            const int ready = poll(&p, 1, 100);
            if (ready == 0 && ended) break;   // a writer that never came
            if (ready <= 0) continue;
            char block[65536];
            const ssize_t n = read(fd, block, sizeof block);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) break;
            got.append(block, static_cast<std::size_t>(n));
            got_size = got.size();
          }
          close(fd);
        });
      }
      const auto started = std::chrono::steady_clock::now();
      Stop stop;
      // A recording runs until it is interrupted: its header is enough.
      if (w.endless && reader) stop.when = [&] { return got_size >= 44; };
      const Outcome o = RunWriter(w.argv("out.png"), dir_, stop);
      ended = true;
      if (reading.joinable()) reading.join();
      const auto took = std::chrono::steady_clock::now() - started;
      if (reader) {
        EXPECT_EQ(o.status, w.endless ? 128 + SIGINT : 0) << o.err;
        EXPECT_EQ(got.substr(0, w.starts.size()), w.starts) << got.size() << " bytes came";
        EXPECT_EQ(o.err.find("Illegal seek"), std::string::npos) << o.err;
      } else {
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_NE(o.err.find("out.png: no process reads from the pipe"), std::string::npos) << o.err;
        EXPECT_LT(took, 20s);
      }
      EXPECT_TRUE(IsFifo(pipe)) << "the pipe was replaced";
      EXPECT_EQ(Others(), std::vector<std::string>{"out.png"}) << "nothing left beside it";
      fs::remove(pipe);
    }
}

// Standard output by name, and a link to it as the user makes one: the
// bytes go down the pipe (the program's own lines, if any, after them) and
// the link stays a link. The old way sent nothing and turned the link into
// a file of mode 0600. A chart is named by its ending, so only its link
// is tried.
TEST_F(EveryWriter, StandardOutputByNameOrThroughALinkGetsTheBytes) {
  fs::create_symlink("/proc/self/fd/1", dir_ / "link.png");
  for (const Writer& w : Writers())
    for (const char* path : {"/dev/stdout", "link.png"}) {
      if (std::string(w.name) == "chart" && path[0] == '/') continue;
      // As root a writer gone wrong would replace the system's link; the
      // test's own link, the same way to the same place, stands for it.
      if (geteuid() == 0 && path[0] == '/') continue;
      SCOPED_TRACE(std::string(w.name) + " onto " + path);
      Stop stop;
      if (w.endless) stop.after_out_bytes = 44;
      const Outcome o = RunWriter(w.argv(path), dir_, stop);
      EXPECT_EQ(o.status, w.endless ? 128 + SIGINT : 0) << o.err;
      EXPECT_EQ(o.out.substr(0, w.starts.size()), w.starts) << o.out.size() << " bytes came";
      if (std::string(w.name) == "bmp2icon") {
        EXPECT_EQ(o.out.size(), 4u + 5 * 3) << "the record alone";
      }
      EXPECT_TRUE(fs::is_symlink(dir_ / "link.png"));
      EXPECT_EQ(Others(), std::vector<std::string>{"link.png"}) << "nothing left beside it";
    }
}

// A folder is refused with the system's reason and left as it was.
TEST_F(EveryWriter, AFolderIsRefused) {
  for (const Writer& w : Writers()) {
    SCOPED_TRACE(w.name);
    fs::create_directory(dir_ / "out.png");
    const Outcome o = RunWriter(w.argv("out.png"), dir_);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_NE(o.err.find("out.png: Is a directory"), std::string::npos) << o.err;
    EXPECT_TRUE(fs::is_directory(dir_ / "out.png"));
    EXPECT_TRUE(fs::is_empty(dir_ / "out.png"));
    EXPECT_EQ(Others(), std::vector<std::string>{"out.png"}) << "nothing left beside it";
    fs::remove(dir_ / "out.png");
  }
}

// Appending reads what is there first: only a regular file has an end.
// /dev/zero was read for ever.
TEST_F(EveryWriter, AppendingToADeviceOrAFolderIsRefusedAtOnce) {
  if (geteuid() == 0 && !CanMakeNodes())
    GTEST_SKIP() << "root without the right to make device nodes here: a writer gone wrong would replace the "
                    "system's /dev/null";
  fs::create_directory(dir_ / "folder");
  ASSERT_EQ(Device("zero", 5), "zero");
  ASSERT_EQ(Device("null", 3), "null");
  struct AppendCase {
    const char* target;
    std::string err;
  };
  const AppendCase cases[] = {
      {"zero", "tonmera-bmp2icon: cannot append to zero: not a regular file; nothing appended\n"},
      {"null", "tonmera-bmp2icon: cannot append to null: not a regular file; nothing appended\n"},
      {"folder", "tonmera-bmp2icon: cannot append to folder: Is a directory; nothing appended\n"},
  };
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.target);
    const Outcome o = RunWriter({BMP2ICON_PATH, "--append", "in.bmp", c.target}, dir_);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.err, c.err);
    EXPECT_TRUE(StaysADevice(dir_ / "zero"));
    EXPECT_TRUE(StaysADevice(dir_ / "null"));
    EXPECT_EQ(Others(), (std::vector<std::string>{"folder", "null", "zero"}));
  }
}

// The chart's temporary file once had a name anyone could know beforehand
// (FILE.tmp-PID) and was opened through links: a link planted there made
// the chart overwrite the file it named. Now no name a link could be
// planted at is followed, and the link and its file stay as they were.
TEST_F(EveryWriter, ALinkPlantedAtATemporaryNameIsNotFollowed) {
  const fs::path victim = dir_ / "victim";
  for (const char* chart : {"c.png", "c.svg"}) {
    SCOPED_TRACE(chart);
    testkit::WriteFile(victim.string(), "someone's file");
    const std::string planted_prefix = std::string(chart) + ".tmp-";
    const Outcome o = RunWriter({TONMERA_PATH, "--history", "none.sqlite", "--chart", chart}, dir_, {}, [&] {
      const std::string name = planted_prefix + std::to_string(getpid());
      if (symlink(victim.c_str(), name.c_str()) != 0) _exit(125);
    });
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(testkit::ReadFile(victim.string()), "someone's file");
    EXPECT_FALSE(fs::is_symlink(dir_ / chart)) << "the chart became a link";
    const std::string drawn = testkit::ReadFile((dir_ / chart).string());
    EXPECT_EQ(drawn.substr(0, 4), std::string(chart).ends_with(".png") ? kPng.substr(0, 4) : "<?xm");
    std::size_t planted = 0;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().rfind(planted_prefix, 0) == 0) {
        EXPECT_TRUE(fs::is_symlink(e.symlink_status())) << e.path();
        EXPECT_EQ(fs::read_symlink(e.path()), victim);
        ++planted;
        fs::remove(e.path());
      }
    EXPECT_EQ(planted, 1u) << "the planted link is left alone";
    fs::remove(dir_ / chart);
  }
}

// A recording that cannot start (here its header passes a file-size limit,
// as on a full disk) leaves nothing: no empty file, an old recording as it was.
TEST_F(EveryWriter, ARecordingThatFailsAtStartLeavesNoFile) {
  for (const bool old : {false, true}) {
    SCOPED_TRACE(old ? "over an old recording" : "a new file");
    if (old) testkit::WriteFile((dir_ / "rec.wav").string(), "an old recording");
    const Outcome o = RunWriter({"/usr/bin/prlimit", "--fsize=20", TONMERA_PATH, "--record", "rec.wav"}, dir_);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.err.rfind("tonmera: cannot write the recording rec.wav: File too large", 0), 0u) << o.err;
    if (old) {
      EXPECT_EQ(testkit::ReadFile((dir_ / "rec.wav").string()), "an old recording");
      EXPECT_EQ(Others(), std::vector<std::string>{"rec.wav"});
    } else {
      EXPECT_TRUE(Others().empty()) << ::testing::PrintToString(Others());
    }
  }
}

// Output the user asked for on standard output that cannot be written is a
// failure, said as --help says it.
TEST_F(EveryWriter, OutputIntoAFullDeviceIsAFailure) {
  struct FullCase {
    std::string command;
    std::string err;
  };
  const std::string tonmera = std::string(TONMERA_PATH) + " --history none.sqlite --stats";
  const FullCase cases[] = {
      {tonmera, "tonmera: write error: No space left on device\n"},
      {tonmera + " --format=csv", "tonmera: write error: No space left on device\n"},
      {std::string(BMP2ICON_PATH) + " in.bmp out.icn", "tonmera-bmp2icon: write error: No space left on device\n"},
  };
  for (const FullCase& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string err = (dir_ / "err.txt").string();
    const int status =
        std::system(("cd '" + dir_.string() + "' && " + c.command + " >/dev/full 2>'" + err + "'").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(testkit::ReadFile(err), c.err);
    fs::remove(err);
  }
}

// The chart names the file and the system's reason, whatever stops it.
TEST_F(EveryWriter, TheChartSaysWhichFileAndWhy) {
  fs::create_directory(dir_ / "folder.png");
  const std::string full = Device("full.png", 7);
  // A user is refused by a folder of their own; root only by one of the
  // system's, and there the reason is what the system says to the test
  // itself (sysfs says "Permission denied"; mounted read-only, "Read-only
  // file system").
  std::string denied = "locked/c.png", denied_reason = "Permission denied";
  if (geteuid() != 0) {
    fs::create_directory(dir_ / "locked");
    fs::permissions(dir_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  } else {
    denied = "/sys/c.png";
    const int fd = open(denied.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    denied_reason = fd < 0 ? std::strerror(errno) : "";
    if (fd >= 0) {
      close(fd);
      fs::remove(denied);
      denied.clear();   // nothing here refuses root
    }
  }
  struct MessageCase {
    std::string chart;
    std::string reason;
  };
  const MessageCase cases[] = {
      {"no/such/folder/c.png", "No such file or directory"},
      {denied, denied_reason},
      {full, "No space left on device"},   // "" for root without the right to make nodes
      {"folder.png", "Is a directory"},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.chart);
    if (c.chart.empty()) continue;   // a row this machine cannot make
    const Outcome o = RunWriter({TONMERA_PATH, "--history", "none.sqlite", "--chart", c.chart}, dir_);
    EXPECT_EQ(o.status, 1) << o.err;
    const std::string line = "tonmera: cannot write " + c.chart + ": " + c.reason + "\n";
    EXPECT_NE(o.err.find(line), std::string::npos) << "want " << line << "got " << o.err;
  }
  if (fs::exists(dir_ / "locked")) fs::permissions(dir_ / "locked", fs::perms::owner_all);
}

}   // namespace
