// SPDX-License-Identifier: GPL-2.0-or-later
// The history's and the writers' messages come from the catalog in use,
// each as one whole sentence, and without one are the original's bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "history/recorder.h"
#include "history_kit.h"
#include "platform/i18n.h"
#include "platform/mo_catalog.h"
#include "platform/replacing_file.h"
#include "support/files.h"
#include "support/mo_file.h"

namespace {

// Provokes two kinds of error by using a folder where a file is expected, and compares the whole
// message with and without a small catalog made in memory. The catalog in use is shared by the
// whole process, so each case sets or clears it before asking for its message, and the test clears
// it at the end. The translations move words around the inserted parts, so a message glued
// together in a fixed order would not match.
void UseTestCatalog() {
  const std::vector<uint8_t> mo = testkit::MoFile({
      {"tonmera: history %s: %s\n", "history %s: %s (tonmera)\n"},
      {"%s; this session is not recorded", "%s - NOT RECORDED"},
      {"a folder, not a history file", "that is a folder"},
      {"cannot write %s: %s", "%s could not be written (%s)"},
  });
  std::string error;
  auto catalog = platform::MoCatalog::parse(mo.data(), mo.size(), error);
  ASSERT_TRUE(catalog) << error;
  i18n::use(std::move(catalog), "xx");
}

// What a recorder aimed at a folder says on its first check.
std::string RecorderOnAFolder(const std::string& folder) {
  std::FILE* messages = std::tmpfile();
  if (messages == nullptr) return "(no temporary file)";
  {
    // The inner block ends the recorder before its messages are read, so anything it says on the
    // way out is included.
    history::Recorder recorder(folder, false, messages);
    recorder.Record(historytest::Notes(1'000'000, 400, {0, 4}, {0, 5}));
  }
  // Needed between writing and reading on one stream; it also goes back to the start of the text.
  std::rewind(messages);
  std::string said;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, messages)) said += buffer;
  std::fclose(messages);
  return said;
}

TEST(Messages, TheHistorysAndTheWritersComeFromTheCatalog) {
  const testkit::ScratchFolder scratch("messages");
  const std::string folder = scratch.Path().string();
  // Asked of the C library, not spelled out, because the wording is the system's.
  const std::string why = std::strerror(EISDIR);
  struct Case {
    const char* name;
    bool catalog;
    // A function, not a string, so that the message is made only after the case has chosen its
    // catalog.
    std::function<std::string()> said;
    std::string expected;
  };
  const Case cases[] = {
      {"a history that is a folder, original", false, [&] { return RecorderOnAFolder(folder); },
       "tonmera: history " + folder + ": a folder, not a history file; this session is not recorded\n"},
      {"a history that is a folder, translated", true, [&] { return RecorderOnAFolder(folder); },
       "history " + folder + ": that is a folder - NOT RECORDED (tonmera)\n"},
      {"a file written over a folder, original", false, [&] { return platform::ReplacingFile(folder).error(); },
       "cannot write " + folder + ": " + why},
      {"a file written over a folder, translated", true, [&] { return platform::ReplacingFile(folder).error(); },
       folder + " could not be written (" + why + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.catalog)
      UseTestCatalog();
    else
      i18n::use(std::nullopt);
    EXPECT_EQ(c.said(), c.expected);
  }
  i18n::use(std::nullopt);
}

}   // namespace
