// SPDX-License-Identifier: GPL-2.0-or-later
// Messages named for the running program: the name taken from the command
// line, and the one line each report makes on standard error.
#include "platform/diagnostics.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct NameCase {
  const char* started_as;
  const char* name;
};
std::ostream& operator<<(std::ostream& os, const NameCase& c) { return os << "started as \"" << c.started_as << "\""; }

TEST(Diagnostics, MessagesNameTheProgramAsItWasStarted) {
  const std::string before = platform::program_name();
  EXPECT_EQ(before, "test_platform") << "until set, the name the C library took from the command line";
  const NameCase cases[] = {
      {"/usr/bin/tonmera", "tonmera"},          {"./tonmera-gallery", "tonmera-gallery"},
      {"tonmera-bmp2icon", "tonmera-bmp2icon"}, {"", "tonmera-bmp2icon"},   // nothing to take: the name stays
      {"/opt/weird/", "tonmera-bmp2icon"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c);
    platform::set_program_name(c.started_as);
    EXPECT_EQ(platform::program_name(), c.name);
    EXPECT_EQ(platform::named("cannot open the window"), std::string(c.name) + ": cannot open the window");
    testing::internal::CaptureStderr();
    platform::report("no audio device, running silently");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(c.name) + ": no audio device, running silently\n");
  }
  platform::set_program_name(before);
}

}   // namespace
