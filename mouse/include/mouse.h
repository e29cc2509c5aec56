// SPDX-License-Identifier: GPL-2.0-or-later
// The program's mouse: the DOS mouse driver's motion counters and buttons,
// and a software pointer drawn from a pointer file, with the screen under it
// saved and restored.
#pragma once

#include <cstdint>

#include "gwindow.h"

// Header of one pointer image, as stored in the pointer file.
struct MouseAttributes {
  int16_t width;
  int16_t height;
  int16_t seg_x;        // hot spot column
  int16_t seg_y;        // hot spot row
  int16_t hide_pixel;   // kept, unused: colour 0 is always transparent
};

class Mouse {
 public:
  MouseAttributes* MWAH;   // owned
  int16_t mousex, mousey;
  int16_t px, py;
  int16_t mouse_minx, mouse_miny, mouse_maxx, mouse_maxy;
  int16_t mouse_state;   // 1 shown, 0 hidden
  uint8_t* BackGround;   // owned, width*height
  uint8_t* MouseIcon;    // owned, width*height

  Mouse();
  ~Mouse();
  Mouse(const Mouse&) = delete;
  Mouse& operator=(const Mouse&) = delete;
  void SetCursor(const char* FileName, int16_t number);
  void ShowMouse();
  void HideMouse();
  int16_t DoMouse();
  int16_t GetMouseX();
  int16_t GetMouseY();
  int16_t LeftPressed();
  int16_t RightPressed();
  void SetMouseWindow(GSAttr* Coordinates);
  void SetMouseWindow(int16_t x, int16_t y, int16_t x1, int16_t y1);
  int16_t CheckWindowPressed(GSAttr* Coordinates);
  void PrintMouseCursor();
  void GetBackGround(int16_t x, int16_t y);
  void PutBackGround(int16_t x, int16_t y);
};
