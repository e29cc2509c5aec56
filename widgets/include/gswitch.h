// SPDX-License-Identifier: GPL-2.0-or-later
// A group of labelled round switches (radio buttons) on a flat panel.
#pragma once

#include <cstdint>

#include "gwindow.h"

// One switch item. The owner allocates it with new and hands it to AddItem;
// from then on it belongs to the group.
struct Switch_typ {
  int16_t x, y;       // top-left pixel of the 13x13 mark
  int16_t x1, y1;     // right and bottom edges of the label area
  int16_t color;      // label colour
  int16_t selected;   // look: 3 normal (empty mark), 2 chosen (dotted mark), else no mark
  int16_t number;     // slot in the group, set by AddItem
  char Name[256];     // the label, zero-terminated
};

// The two 13x13 marks, palette indices row by row.
extern const uint8_t SwitchBitMap[169];
extern const uint8_t ClickedSwitchBitMap[169];

class GSwitch : public GWindow {
 public:
  static constexpr int kSlots = 20;
  static constexpr int kMaxItems = 19;   // AddItem fills at most this many slots

  // Invariant: every non-null entry is owned by the group and freed by
  // DeleteItem or the destructor.
  Switch_typ* Switch[kSlots];
  int16_t Used[kSlots];         // 0: the slot is drawn; anything else: skipped
  int16_t number_of_switches;   // items added so far; the next item's slot
  int16_t selected;             // slot chosen last; 0 at start
  // The inherited Attributes holds the group's placement record (not owned).

  GSwitch(GSAttr* Coordinates, int16_t color);
  ~GSwitch() override;
  GSwitch(const GSwitch&) = delete;
  GSwitch& operator=(const GSwitch&) = delete;

  void Repaint() override;
  void AddItem(Switch_typ* NewSwitch) override;
  // Gives the previously chosen item its normal look again.
  void UnSelectItem(Switch_typ* Item) override;

  // These take an item and are not the argument-less virtual operations,
  // which keep their empty base versions.
  using GWindow::ClickButton;
  using GWindow::RestoreButton;
  // Chooses an item of this group: the previous choice turns normal, this
  // one shows the dotted mark.
  void ClickButton(Switch_typ* NewSwitch);
  // Shows an item of this group with the normal look.
  void RestoreButton(Switch_typ* NewSwitch);

  void DrawSwitch(int16_t Number);
  // Frees the item of a slot and skips it from then on; draws nothing.
  void DeleteItem(int16_t ItemNumber);

 private:
  void DrawFlatBorder();
};
