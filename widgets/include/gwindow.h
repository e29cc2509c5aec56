// SPDX-License-Identifier: GPL-2.0-or-later
// The widget library's base: the placement record, the widget base class
// with its virtual interface, and the shared 3-D drawing.
#pragma once

#include <cstdint>

struct Switch_typ;

// Placement record: inclusive screen corners, a body colour and an owner's
// number. Allocated, filled and freed by the owner; widgets read it afresh
// whenever they draw and never copy or free it.
struct GSAttr {
  int16_t x, y, x1, y1;
  int16_t color;
  int16_t number;
};

void SetAttributes(GSAttr* A, int16_t x, int16_t y, int16_t x1, int16_t y1, int16_t color);
GSAttr ReturnGSAttr(int16_t x, int16_t y, int16_t x1, int16_t y1);
// Engraved line, horizontal or vertical: dark grey, with white beside it.
void Line3D(int16_t x, int16_t y, int16_t x1, int16_t y1);

// Base of every widget. The virtual operations keep this slot order in every
// class; the base versions do nothing (the two int ones return 0).
class GWindow {
 public:
  // Zero until a derived constructor sets them, so that a widget that never
  // sets `locked` is not taken for locked.
  int16_t Color = 0;
  int16_t locked = 0;
  GSAttr* Attributes = nullptr;   // the owner's record; not owned, null after destruction

  GWindow();                                     // draws nothing
  GWindow(GSAttr* Coordinates, int16_t color);   // draws the panel

  virtual void Repaint();                        // 0
  virtual void AddStatusBar(const char* Text);   // 1
  virtual void RepaintStatusBar();               // 2
  virtual void PopUpOn();                        // 3
  virtual void PopUpOff();                       // 4
  virtual void AddItem(Switch_typ* NewSwitch);   // 5
  virtual void SelectItem(Switch_typ* Item);     // 6
  virtual void UnSelectItem(Switch_typ* Item);   // 7
  virtual void CheckSwitchPressed();             // 8
  virtual void ClickButton();                    // 9
  virtual void RestoreButton();                  // 10
  virtual void AddToMenu(const char* Name);      // 11
  virtual void Call();                           // 12
  virtual void PrintSelected(int16_t number);    // 13
  virtual int16_t GetNumber();                   // 14
  virtual int16_t GetSelected();                 // 15
  virtual void Goto(int16_t x, int16_t y);       // 16
  virtual void Input();                          // 17
  virtual void SetPosition(int16_t a);           // 18

  // Declared after the 19 operations so that their slots keep their places;
  // virtual so that the owner may delete any widget through a GWindow*.
  virtual ~GWindow();

  // The 3-D frame of a rectangle; uses nothing of the object.
  void Rectangle3D(GSAttr* Coordinates);
};
