// SPDX-License-Identifier: GPL-2.0-or-later
// Hit-testing helpers: a press under the pointer becomes a widget's action.
// Each helper uses its own rectangle: note keys take the record's left and top
// edges, buttons exclude all four edges, entry fields keep 3 pixels inside.
#include "mouse_1.h"

#include "bgi.h"

Mouse* M = nullptr;
GSAttr* DataButtons[100] = {};

namespace {

bool InsideButton(const GSAttr& A) {
  const int X = M->GetMouseX(), Y = M->GetMouseY();
  return A.x < X && X < A.x1 && A.y < Y && Y < A.y1;
}

void ShowPressed(GWindow* Button) {
  M->HideMouse();
  Button->ClickButton();
  M->ShowMouse();
}

void ShowReleased(GWindow* Button) {
  M->HideMouse();
  Button->RestoreButton();
  M->ShowMouse();
}

}   // namespace

int16_t InWindow(GSAttr* Button) {
  const int X = M->GetMouseX(), Y = M->GetMouseY();
  return X >= Button->x && Y >= Button->y && X < Button->x1 && Y < Button->y1 ? 1 : 0;
}

int16_t CheckButtonPressed(GWindow* Button) {
  int16_t press = 0;
  if (!InsideButton(*Button->Attributes)) return 0;
  if (Button->locked != 0) return 0;
  ShowPressed(Button);
  press = 1;
  // Pressed exactly while the pointer is on the button; the click counts
  // only if the button is let go there.
  do {
    if (InsideButton(*Button->Attributes)) {
      if (press != 1) {
        ShowPressed(Button);
        press = 1;
      }
    } else if (press != 0) {
      ShowReleased(Button);
      press = 0;
    }
    M->DoMouse();
  } while (M->LeftPressed() == 1);
  ShowReleased(Button);
  return press;
}

int16_t CheckInput(GWindow* Button) {
  const GSAttr& A = *Button->Attributes;
  const int X = M->GetMouseX(), Y = M->GetMouseY();
  if (!(A.x + 2 < X && X < A.x1 - 2 && A.y + 2 < Y && Y < A.y1 - 2)) return 0;
  M->HideMouse();
  // The character cell under the pointer, cells starting 2 pixels inside.
  Button->SetPosition(static_cast<int16_t>((X - A.x - 2) / textwidth("w")));
  Button->Input();
  M->ShowMouse();
  return 1;
}

void CenterText(GSAttr* X, const char* Name) {
  const int x = (X->x1 - X->x) / 2 - textwidth(Name) / 2;
  const int y = (X->y1 - X->y) / 2 - textheight(Name) / 2;
  outtextxy(X->x + x, X->y + y, Name);
}

void Destroy_Object(GSAttr* A) {
  const int slot = A->number;
  if (slot >= 0 && slot < 100) {
    // A record kept in its own slot is deleted once, below.
    if (DataButtons[slot] != A) delete DataButtons[slot];
    DataButtons[slot] = nullptr;
  }
  delete A;
}
