// SPDX-License-Identifier: GPL-2.0-or-later
// The chart files, and the program itself run for its statistics without
// a display.
#include <cairo.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "history/chart.h"
#include "history/cli.h"
#include "history/recorder.h"
#include "history/stats.h"
#include "history_kit.h"

using testkit::ScratchFolder;

namespace {

// ---- the chart -------------------------------------------------------------

constexpr int64_t kNow = 1'750'000'000;

// Four exercises around a fixed time: two of notes two days back, one of intervals a day later and
// one of notes on the last day. Other tests count on these numbers, so a change here also changes
// the bar ratio, the rect counts and the totals in the program's output.
std::vector<history::Exercise> ThreeDays() {
  return {historytest::Notes(kNow - 2 * 86400, 400, {0, 1}, {0, 1}),
          historytest::Notes(kNow - 2 * 86400, 400, {0, 1}, {0, 3}),
          historytest::Notes(kNow, 400, {4}, {history::kNone}),
          historytest::Intervals(kNow - 86400, 400, {{0, 4, 0, 4}})};
}

// Pixels of the chart in the bar colours of notes and of intervals.
std::pair<int, int> BarPixels(const std::string& png) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(s), history::kChartWidth);
  EXPECT_EQ(cairo_image_surface_get_height(s), history::kChartHeight);
  int notes = 0, intervals = 0;
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  // A surface that failed to load has no data, and the check on data then skips the loop so that
  // the status expectation reports the failure.
  for (int y = 0; data && y < cairo_image_surface_get_height(s); ++y)
    for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
      // Rows are stride bytes apart, which can be more than the width times 4. Each pixel is a
      // 32-bit word whose top byte holds alpha or nothing, so it is masked off before the colour
      // is compared.
      const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x) & 0xFFFFFF;
      // Only exact matches count, so edge pixels blended with the background are left out.
      notes += p == history::kChartBar[0];
      intervals += p == history::kChartBar[1];
    }
  cairo_surface_destroy(s);
  return {notes, intervals};
}

TEST(Chart, BarsForTheDaysWithExercisesOfEachKind) {
  ScratchFolder dir;
  std::string error;
  ASSERT_TRUE(history::DrawChart(ThreeDays(), dir / "c.png", error)) << error;
  const auto [notes, intervals] = BarPixels(dir / "c.png");
  EXPECT_GT(notes, 0);
  EXPECT_GT(intervals, 0);
  // Three note exercises on two days against one interval exercise: three
  // times the bar area.
  EXPECT_NEAR(static_cast<double>(notes) / intervals, 3.0, 0.3);

  // No history is not an error: a chart is still drawn, with neither bars nor legend boxes in it.
  ASSERT_TRUE(history::DrawChart({}, dir / "empty.png", error)) << error;
  EXPECT_EQ(BarPixels(dir / "empty.png"), std::make_pair(0, 0));

  ASSERT_TRUE(history::DrawChart(ThreeDays(), dir / "c.svg", error)) << error;
  const std::string svg = testkit::ReadFile(dir / "c.svg");
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  // The extension picks the format, and the file must hold the very text that ChartSvg returns.
  EXPECT_EQ(svg, history::ChartSvg(ThreeDays()));
}

// The SVG is written by the chart's own code: the same bars as the PNG
// (one per day and kind, and each kind's legend box).
TEST(Chart, TheSvgHoldsTheDrawingsBars) {
  auto count = [](const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  // The sums are days plus one legend box. The two note exercises of the same day share a bar, so
  // three of them on two days give 2 + 1 = 3 rects.
  struct Case {
    const char* name;
    std::vector<history::Exercise> history;
    int notes, intervals;   // rects in the bar colours
  } cases[] = {
      {"three days", ThreeDays(), 2 + 1, 1 + 1},
      {"nothing yet", {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string svg = history::ChartSvg(c.history);
    EXPECT_EQ(count(svg, "fill=\"#b3ccf2\""), c.notes) << svg;
    EXPECT_EQ(count(svg, "fill=\"#f7cc9e\""), c.intervals) << svg;
  }
}

TEST(Chart, AChartThatCannotBeWrittenSaysSoAndLeavesNothingBehind) {
  ScratchFolder dir;
  std::string error;
  // Two different failures: a folder that does not exist, where the message must name the path,
  // and an extension with no chart format.
  EXPECT_FALSE(history::DrawChart(ThreeDays(), dir / "missing/c.png", error));
  EXPECT_NE(error.find("missing/c.png"), std::string::npos) << error;
  EXPECT_FALSE(history::DrawChart(ThreeDays(), dir / "c.gif", error));
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// ---- the program -------------------------------------------------------------

struct Outcome {
  // The exit code, or -1 when there is none to report. Bounded gives 128 plus the signal number if
  // the program dies of a signal by itself.
  int code;
  std::string out, err;
};

// The program with these arguments, with no display to open a window on and
// its data home in the scratch folder.
Outcome Tonmera(const ScratchFolder& dir, const std::string& args) {
  const std::string out = dir / "out.txt", err = dir / "err.txt";
  // The shell splits args at its spaces, which lets one string carry several options, so paths put
  // into it must hold no spaces or shell characters. With x11 forced and DISPLAY unset, an attempt
  // to open a window would fail.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 XDG_DATA_HOME=" + (dir / "data") +
                              " " TONMERA_BINARY " " + args + " >" + out + " 2>" + err + " </dev/null";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testkit::ReadFile(out), testkit::ReadFile(err)};
}

TEST(Program, StatisticsAndChartWithoutAWindow) {
  ScratchFolder dir;
  const std::string path = dir / "h.sqlite";
  {
    // The inner scope closes the recorder before the program opens the same file.
    history::Recorder r(path, false, nullptr);
    for (const auto& e : ThreeDays()) ASSERT_TRUE(r.Record(e));
  }
  const Outcome text = Tonmera(dir, "--stats --history " + path);
  EXPECT_EQ(text.code, 0) << text.err;
  EXPECT_EQ(text.err, "");
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(text.out.rfind("Tonmera history: 4 exercises checked\n", 0), 0u) << text.out;
  const Outcome csv = Tonmera(dir, "--stats --format=csv --history=" + path + " --chart " + (dir / "c.png"));
  EXPECT_EQ(csv.code, 0) << csv.err;
  EXPECT_EQ(csv.out.rfind("section,kind,key,answered,exercises,positions,right,share\n", 0), 0u) << csv.out;
  // The eight bytes of the PNG signature.
  EXPECT_EQ(testkit::ReadFile(dir / "c.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
  // None yet: said plainly, and not an error.
  const Outcome none = Tonmera(dir, "--stats --history " + (dir / "none.sqlite"));
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(none.out, "No exercises recorded yet.\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "none.sqlite")) << "reading makes no file";
  // A file that is not a history: one line, code 1, the file as it was.
  testkit::WriteFile(dir / "notes.txt", std::string(600, 'n'));
  const Outcome bad = Tonmera(dir, "--stats --history " + (dir / "notes.txt"));
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(historytest::Lines(bad.err).size(), 1u) << bad.err;
  EXPECT_EQ(testkit::ReadFile(dir / "notes.txt"), std::string(600, 'n'));
  // Usage errors.
  for (const char* args : {"--stats --format=xml", "--no-history --stats", "--chart c.bmp", "--history"}) {
    SCOPED_TRACE(args);
    // Wrong usage is code 2, apart from the code 1 of a file that cannot be read. The four cases
    // are an unknown format, options that contradict each other, a chart extension that is not
    // offered and an option without its value.
    const Outcome r = Tonmera(dir, args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("Try 'tonmera --help'"), std::string::npos) << r.err;
  }
}

TEST(Program, TheHelpNamesTheHistoryOptions) {
  ScratchFolder dir;
  const Outcome r = Tonmera(dir, "--help");
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("--no-history"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--stats"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "data")) << "no history made before an exercise is checked";
  const Outcome stats = Tonmera(dir, "--stats");
  EXPECT_EQ(stats.out, "No exercises recorded yet.\n") << "the default place is read";
  // Looked at again because the default history lies under this folder, and reading statistics
  // must not create it either.
  EXPECT_FALSE(std::filesystem::exists(dir / "data"));
}

// ---- histories that are not plain files of one's own -----------------------

// The program run with a bound in seconds: killed (and code -1) past it. As
// `nobody` when drop is set, from a copy the unprivileged user can reach.
struct Run {
  std::vector<std::string> args;
  bool drop = false;
};
// Forks and executes the program without a shell, so each argument arrives as it stands, then
// polls for its end. Use it in place of Tonmera where the program might hang or has to run as
// another user.
Outcome Bounded(const ScratchFolder& dir, const Run& r, std::chrono::seconds bound = std::chrono::seconds(30)) {
  std::string binary = TONMERA_BINARY;
  if (r.drop) {
    binary = dir / "bin/tonmera";
    // Copied once for each scratch folder; later runs in the same folder use the same copy.
    if (!std::filesystem::exists(binary)) {
      std::filesystem::create_directories(dir / "bin");
      std::filesystem::copy_file(TONMERA_BINARY, binary);
    }
    // Sets the modes outright, since chmod ignores the umask: the unprivileged user must be able
    // to pass through both folders and execute the copy.
    chmod(dir.Path().c_str(), 0755);
    chmod((dir / "bin").c_str(), 0755);
    chmod(binary.c_str(), 0755);
  }
  const std::string out = dir / "out.txt", err = dir / "err.txt";
  const std::string lsan = r.drop ? testkit::ReachableLsanOptions(dir.Path()) : "";
  // Fork copies unwritten stdio buffers into the child, so they are emptied first.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Opened before the privileges are dropped: the program writes through inherited descriptors,
    // even in a folder where its user could not create a file.
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int n = open("/dev/null", O_RDONLY);
    // The child leaves by _exit, so it does not run the exit handlers of the test process it was
    // copied from. Codes 125, 126 and 127 tell a failed drop, failed redirection and failed exec
    // apart.
    if (o < 0 || e < 0 || n < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || dup2(n, 0) < 0) _exit(126);
    // Groups go first and the user last, because after setuid the process may no longer change its
    // groups. When the tests do not run as root the step is passed over and the program keeps the
    // current user.
    if (r.drop && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(125);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    if (!lsan.empty()) setenv("LSAN_OPTIONS", lsan.c_str(), 1);
    // The pointers lead into binary and the local copy of the arguments, both alive until execv
    // replaces the process. The list must end in a null pointer.
    std::vector<char*> argv = {binary.data()};
    std::vector<std::string> args = r.args;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  int status = 0, code = -1;
  const auto until = std::chrono::steady_clock::now() + bound;
  for (;;) {
    // Does not block, so the loop can watch the bound as well; it looks again every 10 ms.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() > until) {
      kill(pid, SIGKILL);
      // Reaps the killed child so that no zombie stays. The status is not used, and code keeps its
      // -1.
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {code, testkit::ReadFile(out), testkit::ReadFile(err)};
}

// One kind of history path, built by make in a fresh folder. Despite its name, first_line is only
// a part that the first line must contain.
struct StatsCase {
  const char* what;
  std::function<std::string(const ScratchFolder&)> make;   // the history's path
  int code;
  const char* first_line;   // of the output, or of the error
};

TEST(Program, HistoriesThatAreNoPlainFileAreOneLineAndCodeOne) {
  const StatsCase cases[] = {
      {"a FIFO",
       [](const ScratchFolder& d) {
         // Opening a FIFO to read blocks until a writer comes, and none does here, so a program
         // that simply opened it would run into the bound.
         mkfifo((d / "f.sqlite").c_str(), 0644);
         return d / "f.sqlite";
       },
       1, "a FIFO, not a history file"},
      {"a FIFO as its WAL",
       [](const ScratchFolder& d) {
         // The database itself is good; only the file SQLite would use as its WAL is a FIFO.
         testkit::WriteFile(d / "h.sqlite", testkit::ReadFile(TONMERA_HISTORY_SEEDS "/three.sqlite"));
         mkfifo((d / "h.sqlite-wal").c_str(), 0644);
         return d / "h.sqlite";
       },
       1, "its wal file: a FIFO"},
      {"a symlink loop",
       [](const ScratchFolder& d) {
         // The link points to itself, so resolving it fails in the system call.
         std::filesystem::create_symlink(d / "loop", d / "loop");
         return d / "loop";
       },
       1, "Too many levels of symbolic links"},
      {"a device", [](const ScratchFolder&) { return std::string("/dev/zero"); }, 1, "a device, not a history file"},
      {"an index that lost a row",
       [](const ScratchFolder& d) {
         // The one case that succeeds: damage in an index alone must not keep the statistics from
         // being read.
         testkit::WriteFile(d / "h.sqlite", testkit::ReadFile(TONMERA_HISTORY_SEEDS "/garbled-index.sqlite"));
         return d / "h.sqlite";
       },
       0, "Tonmera history: 3 exercises checked"},
  };
  for (const StatsCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    const std::string path = c.make(dir);
    const Outcome r = Bounded(dir, {{"--history", path, "--stats"}});
    EXPECT_EQ(r.code, c.code) << r.err;
    // Success is judged by the output and failure by the error stream; the other stream must then
    // be empty.
    const std::vector<std::string> lines = historytest::Lines(c.code == 0 ? r.out : r.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find(c.first_line), std::string::npos) << lines[0];
    if (c.code != 0) {
      EXPECT_EQ(historytest::Lines(r.err).size(), 1u) << r.err;
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
}

// A history written the usual way, then left with its WAL (frames not yet
// checkpointed, as while a writer still has it open) when wal is set.
void MakeHistory(const std::string& path, bool wal) {
  {
    history::Recorder r(path, false, nullptr);
    for (const auto& e : ThreeDays()) ASSERT_TRUE(r.Record(e));
  }
  if (!wal) return;
  // Done in a child because the WAL stays only if its last connection ends without closing: a
  // normal close would checkpoint the frames into the database and delete the WAL.
  const pid_t child = historytest::Spawn([&] {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return 1;
    // With automatic checkpoints off, the added row stays in the WAL. It is the fifth exercise, so
    // a reader that ignored the WAL would count 4.
    const char* sql =
        "PRAGMA wal_autocheckpoint = 0; BEGIN; "
        "INSERT INTO exercise (id, checked_at, kind, count, length_ms) VALUES (50, 1750000000, 'notes', 1, 400); "
        "INSERT INTO position VALUES (50, 1, 3, NULL, 3, NULL); COMMIT;";
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
    _exit(0);   // gone without closing: the WAL and its index stay
  });
  ASSERT_EQ(historytest::Wait(child), 0);
  // Also shows that the recorder leaves the database in WAL mode, without which the insert would
  // have gone straight into the file.
  ASSERT_TRUE(std::filesystem::exists(path + "-wal"));
}

TEST(Program, TheStatisticsOfAHistoryTheUserCanOnlyRead) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of another user";
  struct Case {
    const char* what;
    bool folder_read_only;   // else the file alone, in a folder of the user's
    bool wal;                // frames not yet in the file
    bool shm;                // its -shm kept beside it
    int exercises;
  };
  // The counts tell whether the WAL was read: 4 are in the file alone, 5 with the frame. In the
  // last case the index is gone too, and the folder does not let the program make a new one.
  const Case cases[] = {
      {"a file of mode 444", false, false, false, 4},
      {"a file of mode 444 with its WAL and -shm", false, true, true, 5},
      {"a folder of mode 555", true, false, false, 4},
      {"a folder of mode 555 with the WAL and -shm", true, true, true, 5},
      {"a folder of mode 555 with the WAL alone", true, true, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    const std::string folder = dir / "h", path = folder + "/h.sqlite";
    std::filesystem::create_directory(folder);
    MakeHistory(path, c.wal);
    if (!c.shm) std::filesystem::remove(path + "-shm");
    // The chart needs a place of its own that any user can write to, since the history's folder
    // may be read-only.
    std::filesystem::create_directory(dir / "out");
    chmod((dir / "out").c_str(), 0777);
    for (const auto& f : std::filesystem::directory_iterator(folder)) {
      // Where only the file is read-only, the files and their folder go to the user the program
      // runs as, who can then create files beside the history. In the other cases root keeps them
      // and mode 444 grants reading alone.
      if (!c.folder_read_only && chown(f.path().c_str(), 65534, 65534) != 0) FAIL() << f.path();
      chmod(f.path().c_str(), 0444);
    }
    if (!c.folder_read_only && chown(folder.c_str(), 65534, 65534) != 0) FAIL();
    chmod(folder.c_str(), c.folder_read_only ? 0555 : 0755);
    // Taken after the modes are set and just before the run, to compare every file's bytes
    // afterwards.
    std::vector<std::pair<std::string, std::string>> before;
    for (const auto& f : std::filesystem::directory_iterator(folder))
      before.emplace_back(f.path().string(), testkit::ReadFile(f.path().string()));
    std::sort(before.begin(), before.end());

    // The final true runs the program as the unprivileged user; root would get past these modes.
    const Outcome r = Bounded(dir, {{"--history", path, "--stats", "--chart", dir / "out/c.png"}, true});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Tonmera history: " + std::to_string(c.exercises) + " exercises checked\n", 0), 0u) << r.out;
    EXPECT_EQ(testkit::ReadFile(dir / "out/c.png").substr(0, 4), "\x89PNG");
    // (SQLite may add an empty WAL and its index where the user may write.)
    for (const auto& [name, bytes] : before) EXPECT_TRUE(testkit::ReadFile(name) == bytes) << name << " as it was";
    chmod(folder.c_str(), 0755);
  }
}

// A disk that is full before the first check: a small tmpfs of its own, in
// a mount namespace of a child process.
TEST(Program, AFullDiskIsSaidByItsNameAndLeavesTheHistoryReadable) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  ScratchFolder dir;
  // The report lies outside the mount point, because what is written on the small disk can be seen
  // only inside the child's mount namespace.
  const std::string disk = dir / "disk", path = disk + "/h.sqlite", report = dir / "messages.txt";
  std::filesystem::create_directory(disk);
  const pid_t child = historytest::Spawn([&] {
    // The new namespace keeps the mount away from the rest of the system, and making the tree
    // private stops it from spreading back through shared mounts. The tmpfs goes when the last
    // process in the namespace ends. Code 77 tells the parent to skip.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tonmera-test", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
      return 77;
    {
      history::Recorder r(path, false, nullptr);
      for (const auto& e : ThreeDays())
        if (!r.Record(e)) return 2;
    }
    // Fill what is left.
    std::FILE* fill = std::fopen((disk + "/fill").c_str(), "wb");
    const std::string block(4096, 'x');
    // Each block is flushed so that the full disk is noticed at once; the loop ends at the first
    // write or flush that fails.
    while (fill && std::fwrite(block.data(), 1, block.size(), fill) == block.size() && std::fflush(fill) == 0) {}
    if (fill) std::fclose(fill);
    std::FILE* messages = std::fopen(report.c_str(), "w");
    {
      // A second recorder on the full disk: opening it may do no harm, but Record must report
      // failure and put its message in the report.
      history::Recorder r(path, false, messages);
      if (r.Record(ThreeDays()[0])) return 3;
    }
    std::fclose(messages);
    // Collected after the recorder has closed, with the sizes, so that a failure shows which
    // companion file stayed and how large it is.
    std::string left;
    for (const char* companion : {"-wal", "-shm", "-journal"})
      if (std::filesystem::exists(path + companion))
        left += std::string(companion) + " " + std::to_string(std::filesystem::file_size(path + companion)) + "\n";
    testkit::WriteFile(dir / "left.txt", left);
    // The forked program inherits this mount namespace and so sees the full disk, while its output
    // files go to the scratch folder, where there is room.
    const Outcome stats = Bounded(dir, {{"--history", path, "--stats"}});
    testkit::WriteFile(dir / "stats.txt", stats.err + stats.out);
    // Codes 2, 3 and 4 tell the steps apart: a record that failed with space left, one that
    // succeeded without any, and statistics that could not be read.
    return stats.code == 0 ? 0 : 4;
  });
  const int status = historytest::Wait(child);
  if (status == 77) GTEST_SKIP() << "no tmpfs could be mounted here";
  EXPECT_EQ(status, 0) << testkit::ReadFile(dir / "stats.txt");
  const std::vector<std::string> lines = historytest::Lines(testkit::ReadFile(report));
  ASSERT_EQ(lines.size(), 1u) << testkit::ReadFile(report);
  EXPECT_NE(lines[0].find("No space left on device"), std::string::npos) << lines[0];
  // Four and not five: the exercise that failed to record must leave no trace in the count.
  EXPECT_EQ(testkit::ReadFile(dir / "stats.txt").rfind("Tonmera history: 4 exercises checked\n", 0), 0u)
      << testkit::ReadFile(dir / "stats.txt");
  EXPECT_EQ(testkit::ReadFile(dir / "left.txt"), "") << "no journal left on the full disk";
}

}   // namespace
