// SPDX-License-Identifier: GPL-2.0-or-later
// The converter as a user runs it: a BMP in, an icon record out, read back
// by the icon widget pixel for pixel; clear refusals for what it cannot convert.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "gicon.h"
#include "gpicture.h"
#include "platform/headless.h"
#include "support/bitmaps.h"
#include "support/files.h"
#include "support/screen.h"

namespace {

using platform::headless::pixel;

// The code is the exit status, or -1 when the converter could not be run or a signal ended the
// child; out and err hold the text of its two output streams.
struct Outcome {
  int code;
  std::string out, err;
};

// How the converter is run: a size limit (bytes) up to which every file it
// writes may grow, with SIGXFSZ at its default as after `ulimit -f` in a
// shell, so that the converter itself must turn it into a failed write; and, for a
// test run as root, whom no folder refuses, as the user nobody.
struct Limits {
  rlim_t file_size = RLIM_INFINITY;
  bool unprivileged = false;
};

// The converter where the user nobody may run it: the build folder may lie
// in a private folder (a clone in root's home), so a copy in this run's
// scratch folder, which is opened for passing through.
std::string ReachableConverter() {
  static const std::string copy = [] {
    const std::string path = testkit::TempPath("tonmera-bmp2icon");
    std::error_code ec;
    std::filesystem::copy_file(BMP2ICON_PATH, path, std::filesystem::copy_options::overwrite_existing, ec);
    chmod(path.c_str(), 0755);
    chmod(testkit::TempPath("").c_str(), 0711);
    return path;
  }();
  return copy;
}

Outcome Convert(const std::string& args, const Limits& limits = {}) {
  const std::string out = testkit::TempPath("bmp2icon.out"), err = testkit::TempPath("bmp2icon.err");
  const std::string tool = limits.unprivileged ? ReachableConverter() : std::string(BMP2ICON_PATH);
  const std::string command = tool + " " + args;
  const std::string lsan =
      limits.unprivileged ? testkit::ReachableLsanOptions(std::filesystem::path(tool).parent_path()) : "";
  const pid_t child = fork();
  if (child == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
    if (limits.file_size != RLIM_INFINITY) {
      const rlimit limit{limits.file_size, limits.file_size};
      signal(SIGXFSZ, SIG_DFL);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (limits.unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(126);
    if (!lsan.empty()) setenv("LSAN_OPTIONS", lsan.c_str(), 1);
    execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
    _exit(127);
  }
  int status = -1;
  if (child < 0 || waitpid(child, &status, 0) != child) return {-1, "", "cannot run the converter"};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testkit::ReadFile(out), testkit::ReadFile(err)};
}

testkit::Bmp Picture(int bits, int32_t width, int32_t height) {
  testkit::Bmp b;
  b.bits = bits;
  b.width = width;
  b.height = height;
  // A palette of colours the display lacks, so that the matching matters.
  for (int i = 0; i < (bits == 8 ? 256 : 16); ++i)
    b.palette.push_back(
        {static_cast<uint8_t>(i * 17), static_cast<uint8_t>(255 - i * 13), static_cast<uint8_t>(i * 91)});
  // Indices go row by row from the top, 7 more per column and 3 more per row, wrapped at the
  // palette size: with 4 bits, column 3 of row 1 holds (21 + 3) % 16 = 8.
  for (int32_t t = 0; t < height; ++t)
    for (int32_t c = 0; c < width; ++c)
      b.pixels.push_back(static_cast<uint8_t>((c * 7 + t * 3) % (bits == 8 ? 256 : 16)));
  return b;
}

std::string WithField(std::string bytes, size_t offset, int32_t value) {
  std::string field;
  // Low byte first, as BMP headers store numbers. The four bytes are overwritten in place, so the
  // offsets after them stay valid.
  for (int i = 0; i < 4; ++i) field += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes.replace(offset, field.size(), field);
}

TEST(Bmp2Icon, RoundTripTheIconShowsWhatThePictureWidgetDrew) {
  for (int bits : {4, 8}) {
    SCOPED_TRACE(testing::Message() << bits << " bits");
    const testkit::Bmp b = Picture(bits, 23, 11);
    const std::string bmp = testkit::TempFile("round.bmp", testkit::BmpBytes(b));
    const std::string icn = testkit::TempPath("round.icn");
    const Outcome r = Convert(bmp + " " + icn);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, icn + ": record 0, 23 x 11\n");
    EXPECT_EQ(testkit::ReadFile(icn).size(), 4u + 23 * 11);

    // The bitmap through the picture widget's colour map.
    std::vector<int> expected;
    {
      testkit::OpenScreen(0);
      GSAttr pa{0, 0, 30, 18, 7, 0};
      GPicture p(&pa, bmp.c_str());
      for (uint8_t index : b.pixels) expected.push_back(p.ColorsMask[index]);
    }
    testkit::OpenScreen(9);
    GSAttr ia{200, 200, 0, 0, 1, 0};
    GIcon icon(&ia, icn.c_str(), 0);
    for (int t = 0; t < 11; ++t)
      for (int c = 0; c < 23; ++c) {
        const int want = expected[static_cast<size_t>(t * 23 + c)];
        ASSERT_LT(want, 16);
        ASSERT_EQ(pixel(200 + c, 200 + t), want) << c << "," << t;
      }
    std::set<int> colours(expected.begin(), expected.end());
    EXPECT_GE(colours.size(), 4u) << "a picture of several display colours";
  }
}

TEST(Bmp2Icon, AppendAddsTheNextRecord) {
  const std::string icn = testkit::TempPath("two.icn");
  const std::string a = testkit::TempFile("a.bmp", testkit::BmpBytes(Picture(4, 4, 3)));
  const std::string b = testkit::TempFile("b.bmp", testkit::BmpBytes(Picture(8, 6, 2)));
  ASSERT_EQ(Convert(a + " " + icn).code, 0);
  const Outcome second = Convert("--append " + b + " " + icn);
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(second.out, icn + ": record 1, 6 x 2\n");
  const std::string file = testkit::ReadFile(icn);
  ASSERT_EQ(file.size(), 4u + 12 + 4 + 12);
  EXPECT_EQ(file.substr(16, 4), std::string("\x06\x00\x02\x00", 4));
  testkit::OpenScreen(0);
  GSAttr ia{10, 10, 0, 0, 1, 0};
  GIcon icon(&ia, icn.c_str(), 1);
  EXPECT_EQ(icon.Attr.width, 6);
}

TEST(Bmp2Icon, AHeaderOf124BytesGivesTheSameRecordAsTheClassicOne) {
  // Image programs write BMPs with the 124-byte header of today; the palette
  // and the pixels follow it.
  const std::string classic = testkit::BmpBytes(Picture(4, 9, 5));
  std::string modern = classic;
  modern.insert(54, std::string(84, '\0'));
  modern = WithField(WithField(WithField(modern, 2, static_cast<int32_t>(modern.size())), 10, 54 + 84 + 64), 14, 124);
  const std::string a = testkit::TempPath("classic.icn"), b = testkit::TempPath("modern.icn");
  ASSERT_EQ(Convert(testkit::TempFile("classic.bmp", classic) + " " + a).code, 0);
  const Outcome r = Convert(testkit::TempFile("modern.bmp", modern) + " " + b);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(testkit::ReadFile(b), testkit::ReadFile(a));
}

struct RefusalCase {
  const char* what;
  std::string input;   // file contents; "" with missing_input for no file
  std::string args;    // before INPUT
  std::string error;   // part of the message
  bool missing_input = false;
  std::string output = "kept.icn";
  // A complete 1 x 1 record: width and height in two bytes each, then its only pixel, 5.
  std::string icon_file = "\x01\x00\x01\x00\x05";   // what the icon file holds before
};
std::ostream& operator<<(std::ostream& os, const RefusalCase& c) { return os << c.what; }

TEST(Bmp2Icon, RefusesWithAClearMessageAndLeavesTheIconFileAlone) {
  testkit::Bmp compressed = Picture(8, 4, 4);
  compressed.compression = 1;
  std::string deep = testkit::BmpBytes(Picture(8, 4, 4));
  deep[28] = 24;
  const std::string fine = testkit::BmpBytes(Picture(4, 4, 4));
  const RefusalCase cases[] = {
      {"no input file", "", "", "cannot read", true},
      {"not a bitmap", "hello", "", "not a bitmap file"},
      {"a PNG picture", "\x89PNG\r\n\x1a\n" + fine.substr(8), "", "not a BMP file: it does not start with \"BM\""},
      {"a text file", std::string(80, 't'), "", "not a BMP file"},
      {"OS/2 bitmap", WithField(fine, 14, 12), "", "an OS/2 bitmap"},
      {"compressed", testkit::BmpBytes(compressed), "", "compressed"},
      {"24 bits per pixel", deep, "", "neither a 4-bit nor an 8-bit bitmap"},
      {"pixels cut short", fine.substr(0, fine.size() - 3), "", "cut short"},
      {"65,536 pixels", testkit::BmpBytes(Picture(4, 256, 256)), "", "65536 pixels; an icon holds at most 65535"},
      {"wider than the screen", testkit::BmpBytes(Picture(4, 700, 2)), "", "at most 636 x 476"},
      {"icon file in a missing folder", fine, "", "cannot write", false, "no/folder/x.icn"},
      {"icon file is the bitmap", fine, "", "is the bitmap itself", false, "input.bmp"},
      {"icon file is the bitmap, appending", fine, "--append", "is the bitmap itself", false, "input.bmp"},
      {"appending to a broken icon file", fine, "--append", "not a valid icon file (record 0 is cut short)", false,
       "kept.icn", "\x09\x00\x09\x00\x01"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c);
    const std::string input = testkit::TempPath("input.bmp");
    std::remove(input.c_str());
    if (!c.missing_input) testkit::WriteFile(input, c.input);
    const std::string icn = testkit::TempPath(c.output);
    testkit::WriteFile(testkit::TempPath("kept.icn"), c.icon_file);
    const Outcome r = Convert(c.args + " " + input + " " + icn);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("tonmera-bmp2icon: ", 0), 0u) << r.err;
    EXPECT_EQ(testkit::ReadFile(testkit::TempPath("kept.icn")), c.icon_file);
    if (!c.missing_input) {
      EXPECT_EQ(testkit::ReadFile(input), c.input) << "the bitmap is left as it was";
    }
  }
}

// A write that fails part way leaves the icon file byte for byte as it was,
// and says which file and why.
struct FailedWriteCase {
  const char* what;
  std::string args;   // before INPUT
  Limits limits;
  bool read_only_folder;
  std::string reason;
};
std::ostream& operator<<(std::ostream& os, const FailedWriteCase& c) { return os << c.what; }

TEST(Bmp2Icon, AWriteThatFailsLeavesTheIconFileAsItWas) {
  // 64 x 64 pixels make a record of 4,100 bytes, beyond a limit of 2,048;
  // the old file and the messages fit within it.
  const std::string bmp = testkit::TempFile("big.bmp", testkit::BmpBytes(Picture(4, 64, 64)));
  const std::string old = testkit::PatternRecord(20, 30) + testkit::PatternRecord(3, 3);
  const FailedWriteCase cases[] = {
      {"replacing, the file size limit reached", "", {2048, false}, false, "File too large"},
      {"appending, the file size limit reached", "--append", {2048, false}, false, "File too large"},
      {"replacing in a read-only folder", "", {RLIM_INFINITY, true}, true, "Permission denied"},
      {"appending in a read-only folder", "--append", {RLIM_INFINITY, true}, true, "Permission denied"},
  };
  const std::string folder = testkit::TempPath("locked");
  // The unprivileged converter must reach the files: the test's folder is
  // opened for passing through.
  chmod(testkit::TempPath("").c_str(), 0711);
  ASSERT_TRUE(std::filesystem::exists(ReachableConverter()));
  for (const FailedWriteCase& c : cases) {
    SCOPED_TRACE(c);
    mkdir(folder.c_str(), 0755);
    chmod(folder.c_str(), 0755);
    const std::string icn = folder + "/kept.icn";
    testkit::WriteFile(icn, old);
    if (c.read_only_folder) chmod(folder.c_str(), 0555);
    const Outcome r = Convert(c.args + " " + bmp + " " + icn, c.limits);
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("tonmera-bmp2icon: cannot write " + icn + ": " + c.reason, 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string after = testkit::ReadFile(icn);
    EXPECT_TRUE(after == old) << "the old icon file is byte for byte as it was: " << old.size() << " bytes before, "
                              << after.size() << " after";
    // Nothing is left beside it.
    std::size_t entries = 0;
    for (DIR* d = opendir(folder.c_str()); d != nullptr;) {
      const dirent* e = readdir(d);
      if (e == nullptr) {
        closedir(d);
        break;
      }
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++entries;
    }
    EXPECT_EQ(entries, 1u) << "no temporary file stays behind";
    // The same write without the fault goes through.
    const Outcome again = Convert(c.args + " " + bmp + " " + icn);
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(testkit::ReadFile(icn).size(), (c.args.empty() ? 0 : old.size()) + 4 + 64 * 64);
    EXPECT_EQ(testkit::ReadFile(icn).substr(0, c.args.empty() ? 0 : old.size()), c.args.empty() ? "" : old);
  }
}

TEST(Bmp2Icon, ANewIconFileGetsTheUsualPermissions) {
  const std::string icn = testkit::TempPath("fresh.icn");
  std::remove(icn.c_str());
  const mode_t mask = umask(022);
  const Outcome r = Convert(testkit::TempFile("small.bmp", testkit::BmpBytes(Picture(4, 4, 4))) + " " + icn);
  umask(mask);
  ASSERT_EQ(r.code, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(stat(icn.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u) << "as fopen would make it, not the temporary file's 0600";
}

TEST(Bmp2Icon, ItsMessagesNameItAsItWasStarted) {
  // Installed, the converter is tonmera-bmp2icon.
  const std::string installed = testkit::TempPath("tonmera-bmp2icon");
  std::remove(installed.c_str());
  ASSERT_EQ(symlink(BMP2ICON_PATH, installed.c_str()), 0);
  const std::string out = testkit::TempPath("named.err");
  const std::string command = installed + " " + testkit::TempPath("no-such.bmp") + " x.icn 2>" + out;
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(testkit::ReadFile(out).rfind("tonmera-bmp2icon: cannot read ", 0), 0u) << testkit::ReadFile(out);
}

TEST(Bmp2Icon, WrongArgumentsAreAUsageErrorThatWritesNothing) {
  struct UsageCase {
    const char* args;
    const char* error;   // between "tonmera-bmp2icon: " and ". Try ..."
  };
  const UsageCase cases[] = {
      {"", "missing operands INPUT.bmp ICONFILE"},
      {"one.bmp", "missing operand ICONFILE after 'one.bmp'"},
      {"a b c", "extra operand 'c'"},
      {"--bogus a b", "unrecognized option '--bogus'"},
      {"--append=yes a b", "option '--append' doesn't allow an argument"},
      {"-x a b", "invalid option -- 'x'"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome r = Convert(c.args);
    // Usage errors end with 2, distinct from the 1 of a conversion that was refused or failed.
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err,
              std::string("tonmera-bmp2icon: ") + c.error + ". Try 'tonmera-bmp2icon --help' for more information.\n");
    EXPECT_EQ(r.out, "");
  }
}

}   // namespace
