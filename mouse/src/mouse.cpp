// SPDX-License-Identifier: GPL-2.0-or-later
// The software mouse pointer over the DOS mouse driver.
//
// Driver functions used (interrupt 0x33, AX):
//   3     buttons: BX bit 0 left, bit 1 right (the driver's position is not used)
//   4     set position: CX = x, DX = y; only at start, to (0, 0)
//   0x0B  motion counters: CX, DX signed counts since the previous call
// The driver's own pointer is never shown; the position is kept here, moved
// by the motion counts and held inside the limit rectangle.
//
// Invariant while shown (mouse_state 1): BackGround holds the screen under
// the image rectangle at (mousex, mousey) as it was before the pointer was
// drawn there, and the image is on the screen at that place. Pixels of the
// rectangle that lie off the screen are neither read nor written; their
// bytes in BackGround stay as they were.
#include "mouse.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "bgi.h"
#include "dosrt.h"
#include "mousedrv.h"
#include "platform/data_files.h"
#include "pointer_file.h"

namespace {

constexpr uint16_t kButtons = 3;
constexpr uint16_t kSetPosition = 4;
constexpr uint16_t kMotion = 0x0B;

constexpr int16_t kDefaultWidth = 12;
constexpr int16_t kDefaultHeight = 17;

dos::MouseRegs Driver(uint16_t function, uint16_t cx = 0, uint16_t dx = 0) {
  dos::MouseRegs r;
  r.ax = function;
  r.cx = cx;
  r.dx = dx;
  dos::int33(r);
  return r;
}

// Runs `work` with the viewport set to the whole screen, clipping off, and
// sets the caller's rectangle back afterwards (with clipping off).
template <class Work>
void OnWholeScreen(Work work) {
  viewporttype Current_ViewPort;
  getviewsettings(&Current_ViewPort);
  setviewport(0, 0, getmaxx(), getmaxy(), 0);
  work(getmaxx(), getmaxy());
  setviewport(Current_ViewPort.left, Current_ViewPort.top, Current_ViewPort.right, Current_ViewPort.bottom, 0);
}

// Calls f(screen_x, screen_y, index) for every pixel of the image rectangle
// at (x, y) that lies on the screen.
template <class F>
void ForEachOnScreen(const MouseAttributes& h, int x, int y, int maxx, int maxy, F f) {
  const int left = x - h.seg_x, top = y - h.seg_y;
  const int c0 = std::max(0, -left), c1 = std::min<int>(h.width, maxx + 1 - left);
  const int r0 = std::max(0, -top), r1 = std::min<int>(h.height, maxy + 1 - top);
  for (int r = r0; r < r1; ++r)
    for (int c = c0; c < c1; ++c) f(left + c, top + r, r * h.width + c);
}

}   // namespace

Mouse::Mouse()
    : MWAH(nullptr), mousex(0), mousey(0), px(0), py(0), mouse_state(0), BackGround(nullptr), MouseIcon(nullptr) {
  Driver(kSetPosition, 0, 0);
  Driver(kMotion);   // drop the motion made before start-up
  MWAH = new MouseAttributes{kDefaultWidth, kDefaultHeight, 0, 0, 0};
  BackGround = new uint8_t[static_cast<size_t>(kDefaultWidth) * kDefaultHeight]();
  GetBackGround(0, 0);
  mouse_minx = 0;
  mouse_miny = 0;
  mouse_maxx = static_cast<int16_t>(getmaxx());
  mouse_maxy = static_cast<int16_t>(getmaxy());
}

Mouse::~Mouse() {
  // Only a shown pointer has a true background to put back.
  HideMouse();
  delete[] BackGround;
  delete MWAH;
  MWAH = nullptr;
  delete[] MouseIcon;
}

void Mouse::SetCursor(const char* FileName, int16_t number) {
  std::FILE* fp = OpenPointerFile(FileName);
  if (fp == nullptr) dos::fatal(platform::data_file_failure(FileName));
  std::string problem;
  std::optional<PointerImage> image = ReadPointerRecord(fp, number, problem);
  std::fclose(fp);
  if (!image) dos::fatal(BadPointerFile(FileName, problem));
  const size_t n = image->pixels.size();
  delete MWAH;
  MWAH = new MouseAttributes(image->header);
  delete[] MouseIcon;
  MouseIcon = new uint8_t[n];
  std::copy(image->pixels.begin(), image->pixels.end(), MouseIcon);
  // Filled by the next ShowMouse.
  delete[] BackGround;
  BackGround = new uint8_t[n]();
}

void Mouse::GetBackGround(int16_t x, int16_t y) {
  OnWholeScreen([&](int maxx, int maxy) {
    ForEachOnScreen(*MWAH, x, y, maxx, maxy,
                    [&](int sx, int sy, int i) { BackGround[i] = static_cast<uint8_t>(getpixel(sx, sy)); });
  });
}

void Mouse::PutBackGround(int16_t x, int16_t y) {
  OnWholeScreen([&](int maxx, int maxy) {
    ForEachOnScreen(*MWAH, x, y, maxx, maxy, [&](int sx, int sy, int i) { putpixel(sx, sy, BackGround[i]); });
  });
}

void Mouse::PrintMouseCursor() {
  OnWholeScreen([&](int maxx, int maxy) {
    ForEachOnScreen(*MWAH, mousex, mousey, maxx, maxy, [&](int sx, int sy, int i) {
      if (MouseIcon[i] != 0) putpixel(sx, sy, MouseIcon[i]);
    });
  });
}

void Mouse::ShowMouse() {
  if (mouse_state == 1) return;
  GetBackGround(mousex, mousey);
  mouse_state = 1;
  PrintMouseCursor();
}

void Mouse::HideMouse() {
  if (mouse_state == 0) return;
  PutBackGround(mousex, mousey);
  mouse_state = 0;
}

int16_t Mouse::DoMouse() {
  int16_t result = 0;
  if (mouse_state != 1) return 0;   // the counts wait in the driver
  const dos::MouseRegs r = Driver(kMotion);
  // Summed wide, so that a large count cannot wrap past a limit.
  int x = mousex + static_cast<int16_t>(r.cx);
  int y = mousey + static_cast<int16_t>(r.dx);
  if (x < mouse_minx) x = mouse_minx;
  if (y < mouse_miny) y = mouse_miny;
  if (x > mouse_maxx) x = mouse_maxx;
  if (y > mouse_maxy) y = mouse_maxy;
  mousex = static_cast<int16_t>(x);
  mousey = static_cast<int16_t>(y);
  if (mousex != px || mousey != py) {
    result = 1;
    // Erase before saving, so the old image stays out of the new background
    // where the two rectangles overlap.
    PutBackGround(px, py);
    GetBackGround(mousex, mousey);
    PrintMouseCursor();
  }
  px = mousex;
  py = mousey;
  return result;
}

int16_t Mouse::GetMouseX() { return mousex; }
int16_t Mouse::GetMouseY() { return mousey; }

int16_t Mouse::LeftPressed() {
  const int16_t button = static_cast<int16_t>(Driver(kButtons).bx);
  return button == 1 ? 1 : 0;
}

int16_t Mouse::RightPressed() {
  const int16_t button = static_cast<int16_t>(Driver(kButtons).bx);
  return button == 2 ? 1 : 0;
}

void Mouse::SetMouseWindow(GSAttr* Coordinates) {
  SetMouseWindow(Coordinates->x, Coordinates->y, Coordinates->x1, Coordinates->y1);
}

void Mouse::SetMouseWindow(int16_t x, int16_t y, int16_t x1, int16_t y1) {
  mouse_minx = x;
  mouse_miny = y;
  mouse_maxx = x1;
  mouse_maxy = y1;
}

int16_t Mouse::CheckWindowPressed(GSAttr* Coordinates) {
  const GSAttr& A = *Coordinates;
  return mousex > A.x + 2 && mousey > A.y + 2 && mousex < A.x1 - 2 && mousey < A.y + 20 ? 1 : 0;
}
