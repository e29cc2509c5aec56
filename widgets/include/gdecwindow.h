// SPDX-License-Identifier: GPL-2.0-or-later
// Decorated window: the 3-D panel with a title bar, an optional status line
// along the bottom and an optional second band under the title. It draws its
// own decoration only; what its owner puts on it is not redrawn.
#pragma once

#include "gwindow.h"

class GDecWindow : public GWindow {
 public:
  // Reserved for pop-up texts; nothing reads them. PopUpInt is kept zero.
  const char* PopUp[10][20] = {};
  int16_t PopUpInt[10][20];
  const char* Title;       // the caller's text; kept, never copied or freed
  const char* StatusBar;   // likewise; meaningful while HaveStatusBar is 1
  // The title style lives in the inherited Color: 1 blue with a white rim,
  // 8 dark grey with a black rim, anything else flat in the body colour.
  int16_t HaveStatusBar;
  int16_t HavePopUp;

  GDecWindow(GSAttr* Coordinates, const char* Name, int16_t color);
  ~GDecWindow() override;

  void Repaint() override;
  void AddStatusBar(const char* Text) override;
  void RepaintStatusBar() override;
  void PopUpOn() override;
  void PopUpOff() override;

  // Has no effect: the band shows no texts.
  void AddPopUp(const char* Name);
};
