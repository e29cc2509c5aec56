// SPDX-License-Identifier: GPL-2.0-or-later
// The data-file builder: records in the order of their sources, and a clear
// refusal naming the place of any fault, with no output file left behind.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/bitmaps.h"
#include "support/files.h"

namespace {

// A code of -1 stands for a run that did not exit normally, so it matches neither success nor a
// refusal.
struct Outcome {
  int code;
  std::string err;
};

// The command goes through the shell, which splits sources at spaces; that is how several files
// are passed in one string. Standard error goes to a file that each run overwrites, and is read
// back once the builder has ended.
Outcome Build(const std::string& output, const std::string& sources) {
  const std::string err = testkit::TempPath("mkdata.err");
  const int status = std::system((std::string(MKDATA_PATH) + " " + output + " " + sources + " 2>" + err).c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testkit::ReadFile(err)};
}

std::string Source(const std::string& name, const std::string& text) { return testkit::TempFile(name, text); }

// Each hex digit becomes one byte: the rows 0F and A7 give 0, 15, 10, 7. Blank lines and comments
// between rows do not count as rows.
TEST(MkData, WritesIconAndPointerRecordsInSourceOrder) {
  const std::string a = Source("a.txt", "# two by two\nicon 2 2\n0F\nA7\n");
  const std::string b = Source("b.txt", "icon 3 1\n\n# a comment between rows\n123\n");
  const std::string out = testkit::TempPath("icons.out");
  ASSERT_EQ(Build(out, a + " " + b).code, 0);
  EXPECT_EQ(testkit::ReadFile(out),
            testkit::IconRecord(2, 2, {0, 15, 10, 7}) + testkit::IconRecord(3, 1, {1, 2, 3}));

  const std::string p = Source("p.txt", "pointer 2 3 1 2\n80\n8F\n08\n");
  ASSERT_EQ(Build(out, p).code, 0);
  // The header is five 16-bit little-endian words, 2, 3, 1, 2 and 0: the size, the hot spot and a
  // zero. The explicit lengths keep the zero bytes, at which a plain literal would end.
  EXPECT_EQ(testkit::ReadFile(out),
            std::string("\x02\x00\x03\x00\x01\x00\x02\x00\x00\x00", 10) + std::string("\x08\x00\x08\x0F\x00\x08", 6));
}

struct FaultCase {
  const char* what;
  std::string text;
  std::string error;   // after "mkdata: <source>"
};
std::ostream& operator<<(std::ostream& os, const FaultCase& c) { return os << c.what; }

TEST(MkData, RefusesFaultySourcesAndNamesThePlace) {
  // Lines count from 1 with the header included, and a bad digit adds its column. Missing rows
  // show up at the end of the source, so that message has no line. 256 x 256 is 65,536, one too
  // many, and a hot spot at 2 is just outside a width of 2.
  const FaultCase cases[] = {
      {"row too short", "icon 3 2\n123\n12\n", ":3: row of 2 pixels, the width is 3"},
      {"not a hex digit", "icon 3 1\n1G3\n", ":2:2: not a hex digit"},
      {"rows missing", "icon 2 3\n11\n22\n", ": 2 rows, the height is 3"},
      {"rows too many", "icon 1 1\n1\n2\n", ":3: more rows than the height 1"},
      {"unknown kind", "picture 1 1\n1\n", ":1: expected"},
      {"zero width", "icon 0 1\n\n", ":1: a picture needs 1 to 65,535 pixels"},
      {"too many pixels", "icon 256 256\n", ":1: a picture needs 1 to 65,535 pixels"},
      {"hot spot outside", "pointer 2 2 2 0\n11\n11\n", ":1: the hot spot lies outside the picture"},
      {"no header", "# nothing\n", ": no header line"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c);
    const std::string src = Source("bad.txt", c.text);
    const std::string out = testkit::TempPath("never.out");
    const Outcome r = Build(out, src);
    EXPECT_EQ(r.code, 1);
    // Finding the text at position 0 means that the message starts with it; what follows is left
    // open.
    EXPECT_EQ(r.err.rfind("mkdata: " + src + c.error, 0), 0u) << r.err;
    EXPECT_EQ(testkit::ReadFile(out), "") << "no output for a faulty source";
  }
  // Both sources are valid by themselves, so the refusal can come only from their combination.
  const Outcome mixed = Build(testkit::TempPath("never.out"),
                              Source("i.txt", "icon 1 1\n1\n") + " " + Source("m.txt", "pointer 1 1 0 0\n1\n"));
  EXPECT_EQ(mixed.code, 1);
  EXPECT_NE(mixed.err.find("a pointer among icons"), std::string::npos) << mixed.err;
}

}   // namespace
