// SPDX-License-Identifier: GPL-2.0-or-later
#include "quiet_fonts.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cstdio>

namespace history {

// Points descriptor 2 at /dev/null while FcInit runs, then puts the saved one back. Where a
// descriptor cannot be had, FcInit still runs, only with its messages showing.
void QuietFontLibrary() {
  static bool done = false;
  if (done) return;
  done = true;
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const bool muted = saved >= 0 && null >= 0 && dup2(null, STDERR_FILENO) == STDERR_FILENO;
  (void)FcInit();
  if (muted) dup2(saved, STDERR_FILENO);
  if (null >= 0) close(null);
  if (saved >= 0) close(saved);
}

}   // namespace history
