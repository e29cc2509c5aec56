// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzzes the pointer-file reader. Input: one byte choosing the record asked
// for (signed, so negative numbers are tried too), then the file's bytes.
// The whole-file check must agree with the reader.
// An image the reader accepts is then shown, moved to the screen's corners
// and hidden, which must put every pixel of the screen back.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bgi.h"
#include "fuzz_kit.h"
#include "mouse.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "pointer_file.h"

namespace {

void Screen(std::vector<uint8_t>& out) {
  const uint8_t* fb = platform::framebuffer();
  out.assign(fb, fb + platform::kScreenWidth * platform::kScreenHeight);
}

bool Started() {
  fuzzkit::OpenScreen();
  for (int x = 0; x < 640; ++x) {
    setcolor(x % 16);
    line(x, 0, x, 479);
  }
  return true;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = Started();
  (void)started;
  if (size < 1) return 0;
  const int16_t number = static_cast<int8_t>(data[0]);
  std::string problem;
  std::optional<PointerImage> image;
  {
    const fuzzkit::MemoryFile file(data + 1, size - 1);
    if (file.Get() == nullptr) return 0;
    image = ReadPointerRecord(file.Get(), number, problem);
  }

  // The whole-file check finds the file sound, with the record asked for in
  // it, only where reading that record succeeds.
  static const fuzzkit::Scratch scratch("fuzz_pointer", ".dat");
  if (scratch.Write(data + 1, size - 1)) {
    const std::string whole = PointerFileProblem(scratch.path.c_str(), (number < 0 ? 0 : number) + 1);
    if (!whole.empty() && whole.rfind("Bad pointer file ", 0) != 0) std::abort();
    if (whole.empty() && !image) std::abort();
  }
  if (!image) {
    if (problem.empty()) std::abort();
    return 0;
  }
  const MouseAttributes& h = image->header;
  if (h.width < 1 || h.height < 1 || image->pixels.size() != size_t(h.width) * size_t(h.height)) std::abort();

  std::vector<uint8_t> before, after;
  Screen(before);
  {
    Mouse m;
    delete m.MWAH;
    m.MWAH = new MouseAttributes(h);
    delete[] m.MouseIcon;
    m.MouseIcon = new uint8_t[image->pixels.size()];
    std::copy(image->pixels.begin(), image->pixels.end(), m.MouseIcon);
    delete[] m.BackGround;
    m.BackGround = new uint8_t[image->pixels.size()]();
    m.ShowMouse();
    for (auto [x, y] : {std::pair{639, 479}, {0, 0}, {639, 0}, {0, 479}, {320, 240}}) {
      platform::headless::mouse_to(x, y);
      m.DoMouse();
    }
    m.HideMouse();
  }
  Screen(after);
  if (before != after) std::abort();
  return 0;
}
