// SPDX-License-Identifier: GPL-2.0-or-later
// A vertical menu of one-line entries on a raised panel, with engraved
// separators and a highlight bar (white on blue) on one entry at a time.
#pragma once

#include <cstdint>

#include "gwindow.h"

// An entry with exactly this text (CP866 bytes DB D9 C4 7A 91 24 3C 3E 3F 44
// 7B 41 58 43 20 45 57) is drawn as an engraved line and is never highlighted.
extern const char* const MenuSeparator;

class GMenu : public GWindow {
 public:
  static constexpr int kMaxEntries = 30;

  // The inherited Attributes holds the menu's placement record (not owned)
  // and the inherited Color the entries' text colour.
  const char* Names[kMaxEntries];   // the caller's texts; kept, never copied or freed
  uint8_t* buffer;                  // owned: the row under the bar, as it looks unhighlighted
  int16_t selected;                 // highlighted entry; -1 none
  int16_t number_of_menus;          // entries appended so far
  int16_t x, y;                     // where the picture in buffer belongs

  GMenu(GSAttr* Coordinates, int16_t color);
  ~GMenu() override;
  GMenu(const GMenu&) = delete;
  GMenu& operator=(const GMenu&) = delete;

  void Repaint() override;
  // Appends an entry and draws it; a menu holds at most kMaxEntries, and
  // further entries are refused.
  void AddToMenu(const char* Name) override;
  void Call() override;
  // Moves the bar to entry number; a separator or a number outside the
  // entries removes it and leaves nothing highlighted.
  void PrintSelected(int16_t number) override;
  int16_t GetNumber() override;
  int16_t GetSelected() override;
  // Moves the bar to the entry under screen row py; nothing happens when the
  // row is the one seen last or lies outside the menu's face.
  void Goto(int16_t px, int16_t py) override;

 private:
  void DrawEntry(int i);
  void FillFace();
  int RowPitch() const;

  unsigned buffer_size = 0;
  // The entry row of the last Goto or PrintSelected; -1 after construction
  // and Repaint, whose picture shows no bar.
  int16_t last_row = -1;
};
