// SPDX-License-Identifier: GPL-2.0-or-later
// Set-up shared by the fuzz targets that draw or read files by name.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "bgi.h"
#include "platform/headless.h"

namespace fuzzkit {

// A headless machine in graphics mode. Call once per process.
inline bool OpenScreen() {
  platform::headless::reset();
  int driver = 0, mode = 0;
  initgraph(&driver, &mode, "");
  return true;
}

// A scratch file of this process, removed when the run ends.
struct Scratch {
  std::string path;
  Scratch(const std::string& name, const std::string& extension)
      : path("/tmp/" + name + "_" + std::to_string(getpid()) + extension) {}
  ~Scratch() { std::remove(path.c_str()); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

}  // namespace fuzzkit
