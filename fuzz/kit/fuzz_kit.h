// SPDX-License-Identifier: GPL-2.0-or-later
// Set-up shared by the fuzz targets that draw or read files by name.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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
  // Replaces the file with the bytes; false when it cannot be opened.
  bool Write(const uint8_t* data, size_t size) const {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    return true;
  }
};

// The bytes as a file open for reading in memory, closed with the object;
// Get() is null when it could not be opened.
class MemoryFile {
 public:
  MemoryFile(const uint8_t* data, size_t size) : bytes_(data, data + size) {
    bytes_.push_back(0);   // fmemopen wants a buffer of at least one byte
    fp_ = fmemopen(bytes_.data(), size, "rb");
  }
  ~MemoryFile() {
    if (fp_ != nullptr) std::fclose(fp_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  std::FILE* Get() const { return fp_; }

 private:
  std::vector<uint8_t> bytes_;
  std::FILE* fp_ = nullptr;
};

}   // namespace fuzzkit
