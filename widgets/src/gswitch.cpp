// SPDX-License-Identifier: GPL-2.0-or-later
// The switch group: items with round marks and wrapped labels.
#include "gswitch.h"

#include "bgi.h"
#include "printtext.h"

// clang-format off
const uint8_t SwitchBitMap[169] = {
    7, 7, 7, 7, 7, 8, 8, 8, 7, 7, 7, 7, 7,
    7, 7, 7, 8, 8, 0, 0, 0, 8, 8, 7, 7, 7,
    7, 7, 8, 0, 0,15,15,15, 0, 0, 8, 7, 7,
    7, 8, 0,15,15,15,15,15,15,15, 7, 8, 7,
    7, 8, 0,15,15,15,15,15,15,15, 7, 8, 7,
    8, 0,15,15,15,15,15,15,15,15,15, 7,15,
    8, 0,15,15,15,15,15,15,15,15,15, 7,15,
    8, 0,15,15,15,15,15,15,15,15,15, 7,15,
    7, 8, 0,15,15,15,15,15,15,15, 7,15, 7,
    7, 8, 0,15,15,15,15,15,15,15, 7,15, 7,
    7, 7, 8, 7, 7,15,15,15, 7, 7,15, 7, 7,
    7, 7, 7,15,15, 7, 7, 7,15,15, 7, 7, 7,
    7, 7, 7, 7, 7,15,15,15, 7, 7, 7, 7, 7,
};

// The normal mark with a black diamond in the middle.
const uint8_t ClickedSwitchBitMap[169] = {
    7, 7, 7, 7, 7, 8, 8, 8, 7, 7, 7, 7, 7,
    7, 7, 7, 8, 8, 0, 0, 0, 8, 8, 7, 7, 7,
    7, 7, 8, 0, 0,15,15,15, 0, 0, 8, 7, 7,
    7, 8, 0,15,15,15,15,15,15,15, 7, 8, 7,
    7, 8, 0,15,15,15, 0,15,15,15, 7, 8, 7,
    8, 0,15,15,15, 0, 0, 0,15,15,15, 7,15,
    8, 0,15,15, 0, 0, 0, 0, 0,15,15, 7,15,
    8, 0,15,15,15, 0, 0, 0,15,15,15, 7,15,
    7, 8, 0,15,15,15, 0,15,15,15, 7,15, 7,
    7, 8, 0,15,15,15,15,15,15,15, 7,15, 7,
    7, 7, 8, 7, 7,15,15,15, 7, 7,15, 7, 7,
    7, 7, 7,15,15, 7, 7, 7,15,15, 7, 7, 7,
    7, 7, 7, 7, 7,15,15,15, 7, 7, 7, 7, 7,
};
// clang-format on

namespace {

// An item's selected field holds one of these two values. DrawSwitch picks the mark by it and
// paints no mark for any other value.
constexpr int16_t kNormal = 3;
constexpr int16_t kChosen = 2;

bool ValidSlot(int n) { return n >= 0 && n < GSwitch::kSlots; }

}   // namespace

GSwitch::GSwitch(GSAttr* Coordinates, int16_t color) : GWindow(Coordinates, color) {
  locked = 0;
  number_of_switches = 0;
  for (int i = 0; i < kSlots; ++i) {
    Switch[i] = nullptr;
    // Used reads backwards: 1 marks an empty slot, 0 a filled one that DrawSwitch may paint.
    Used[i] = 1;
  }
  DrawFlatBorder();
  selected = 0;
}

// The group owns its records. Slots emptied by DeleteItem hold null, which delete ignores.
GSwitch::~GSwitch() {
  for (auto*& item : Switch) {
    delete item;
    item = nullptr;
  }
}

// Paints the panel's 3-D frame over in the body colour, so that the group is
// one flat area.
void GSwitch::DrawFlatBorder() {
  const GSAttr& A = *Attributes;
  setcolor(A.color);
  for (int i = 0; i < 4; ++i) rectangle(A.x + i, A.y + i, A.x1 - i, A.y1 - i);
}

// The temporary panel paints through its constructor and brings the 3-D frame back, so the border
// is flattened after it and the items go on top.
void GSwitch::Repaint() {
  { GWindow panel(Attributes, Attributes->color); }
  DrawFlatBorder();
  for (int16_t i = 0; i < kSlots; ++i) DrawSwitch(i);
}

// An accepted record belongs to the group from here on; a refused one stays with the caller, who
// gets no signal. DeleteItem does not lower the count, so a freed slot is not filled again.
void GSwitch::AddItem(Switch_typ* NewSwitch) {
  if (NewSwitch == nullptr || number_of_switches >= kMaxItems) return;
  // A record the group owns already would be freed twice.
  for (const Switch_typ* item : Switch)
    if (item == NewSwitch) return;
  const int16_t n = number_of_switches;
  NewSwitch->Name[sizeof NewSwitch->Name - 1] = 0;   // the label always ends inside its record
  Switch[n] = NewSwitch;
  NewSwitch->selected = kNormal;
  Used[n] = 0;
  NewSwitch->number = n;
  // DrawSwitch skips a slot whose pointer or Used flag is not set, so both are stored first.
  DrawSwitch(n);
  ++number_of_switches;
}

void GSwitch::UnSelectItem(Switch_typ* Item) {
  // The slot that selected names may have been emptied by DeleteItem, so null is accepted here.
  if (Item != nullptr) RestoreButton(Item);
}

// Moves the choice: the old item gets its normal mark back before the new one is marked. Clicking
// the chosen item again restores it first, then marks it again.
void GSwitch::ClickButton(Switch_typ* NewSwitch) {
  const int n = NewSwitch->number;
  // The number is trusted only if that slot holds this very record, so one from another group
  // changes nothing.
  if (!ValidSlot(n) || Switch[n] != NewSwitch) return;
  if (ValidSlot(selected)) UnSelectItem(Switch[selected]);
  Used[n] = 0;
  NewSwitch->selected = kChosen;
  DrawSwitch(static_cast<int16_t>(n));
  selected = static_cast<int16_t>(n);
}

void GSwitch::RestoreButton(Switch_typ* NewSwitch) {
  const int n = NewSwitch->number;
  if (!ValidSlot(n) || Switch[n] != NewSwitch) return;
  Used[n] = 0;
  NewSwitch->selected = kNormal;
  DrawSwitch(static_cast<int16_t>(n));
}

void GSwitch::DrawSwitch(int16_t Number) {
  if (!ValidSlot(Number) || Used[Number] != 0 || Switch[Number] == nullptr) return;
  const Switch_typ& S = *Switch[Number];
  GSAttr label{};
  // PrintText starts 5 pixels inside its box, so the label begins at S.x + 15, clear of the mark's
  // last column at S.x + 12.
  SetAttributes(&label, static_cast<int16_t>(S.x + 10), static_cast<int16_t>(S.y - 3), S.x1, S.y1, Attributes->color);

  const uint8_t* mark = S.selected == kNormal ? SwitchBitMap : S.selected == kChosen ? ClickedSwitchBitMap : nullptr;
  if (mark != nullptr) {
    int k = 0;
    for (int r = 0; r < 13; ++r)
      for (int c = 0; c < 13; ++c) putpixel(S.x + c, S.y + r, mark[k++]);
  }
  setcolor(S.color);
  PrintText(S.Name, &label, S.color);
}

// Frees the record but repaints nothing: the item stays on screen until the area is redrawn. An
// empty slot is harmless to delete.
void GSwitch::DeleteItem(int16_t ItemNumber) {
  if (!ValidSlot(ItemNumber)) return;
  delete Switch[ItemNumber];
  Switch[ItemNumber] = nullptr;
  Used[ItemNumber] = 1;
}
