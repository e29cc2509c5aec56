// SPDX-License-Identifier: GPL-2.0-or-later
// Push button: a raised 3-D rectangle with a centred caption; sunken while
// held, dark grey while locked. The hit-testing helper decides when it is
// pressed and asks for the looks through the virtual interface.
#pragma once

#include "gwindow.h"

class GButton : public GWindow {
 public:
  const char* title;   // the caller's caption; kept, never copied or freed

  GButton(GSAttr* Attr, const char* text);
  ~GButton() override;

  void Repaint() override;         // the released look
  void ClickButton() override;     // the pressed look
  void RestoreButton() override;   // the released look

  void LockButton();
  void UnLockButton();

 private:
  // The caption's top-left corner before the clip viewport's offset.
  void DrawCaption(int nx, int ny);
};
