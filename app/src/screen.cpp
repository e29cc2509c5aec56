// The main screen: its objects, built in a fixed order, and the polling loop
// that turns presses into the quiz model's steps.
#include <cstdio>

#include "bgi.h"
#include "cp866.h"
#include "indicator.h"
#include "keyboards.h"
#include "mouse_1.h"
#include "popups.h"
#include "quiz.h"
#include "tonquiz.h"

namespace tonquiz {

GSAttr *SelectWindowS, *PlayWindowS, *PlayS, *Play2S, *DelayS, *ListS, *ClockS, *CheckS, *KamS, *FirSecS,
    *RepeatS, *LeftS, *RightS, *ExitS, *Attributes;
GSAttr *N1, *N2, *N3, *N4, *N5, *N6, *N7, *N8, *N9, *N10, *N11, *N12;
GSAttr *S1, *S2, *S3, *S4, *S5, *S6, *S7, *S8, *S9, *S10, *S11, *S12;
GSAttr** const NKey[12] = {&N1, &N2, &N3, &N4, &N5, &N6, &N7, &N8, &N9, &N10, &N11, &N12};
GSAttr** const SKey[12] = {&S1, &S2, &S3, &S4, &S5, &S6, &S7, &S8, &S9, &S10, &S11, &S12};

GDecWindow* SelectWindow;
GWindow* PlayWindow;
GButton *Play, *Play2, *Exit, *Check, *Kam, *Repeat, *FirSec, *Left, *Right;
GInput *List, *Delay;
GIcon* Clock;

namespace {

// Draws with the pointer out of the way, leaving it as it was: some of these
// run while a playing window has it hidden already.
template <class Draw>
void Hidden(Draw draw) {
  const bool shown = M->mouse_state == 1;
  if (shown) M->HideMouse();
  draw();
  if (shown) M->ShowMouse();
}

// The model's requests, carried out on the fields, the indicator and the buttons.
class ScreenView : public QuizView {
 public:
  void TrimCountText() override { List->ReturnText(List_X); }
  void TrimLengthText() override { Delay->ReturnText(Miliseconds); }
  void CountTextChanged() override {
    Hidden([] { List->Repaint(); });
  }
  void LengthTextChanged() override {
    Hidden([] { Delay->Repaint(); });
  }
  // The keyboards too: they showed the answers of the position left behind,
  // and a later key choice redraws only the two keys it changes.
  void PositionChanged() override {
    Hidden([] {
      PrintAll();
      PrintAllS();
      PrintStatus();
    });
  }
  void LockExerciseButtons() override {
    Hidden([] {
      FirSec->LockButton();
      Repeat->LockButton();
      Check->LockButton();
    });
  }
};
ScreenView screen_view;

void Divider() {
  setcolor(8);
  line(135, 405, 135, 465);
  setcolor(15);
  line(136, 405, 136, 465);
  setcolor(0);
}

// A sunken frame around the black field of the position digits.
void IndicatorBox() {
  const int x = Attributes->x, y = Attributes->y, x1 = Attributes->x1, y1 = Attributes->y1;
  setcolor(0);
  line(x, y, x, y1);
  line(x, y, x1, y);
  setcolor(7);
  line(x + 1, y1, x1, y1);
  line(x1, y1, x1, y + 1);
  setcolor(15);
  line(x + 2, y1 - 1, x1 - 1, y1 - 1);
  line(x1 - 1, y1 - 1, x1 - 1, y + 1);
  setcolor(8);
  line(x + 1, y + 1, x1 - 1, y + 1);
  line(x + 1, y + 1, x + 1, y1 - 1);
  setfillstyle(SOLID_FILL, 0);
  bar(x + 2, y + 2, x1 - 2, y1 - 2);
}

// Both keyboards share their rows; key 1 is one pixel taller than the rest.
void KeyRecords() {
  for (int16_t k = 1; k <= 12; ++k) {
    const int16_t y = k == 1 ? 75 : static_cast<int16_t>(56 + 20 * k);
    const int16_t y1 = static_cast<int16_t>(75 + 20 * k);
    SetAttributes(*NKey[k - 1], 455, y, 538, y1, 15);
    SetAttributes(*SKey[k - 1], 542, y, 624, y1, 15);
  }
}

void RedrawPosition() {
  M->HideMouse();
  PrintAll();
  PrintAllS();
  PrintStatus();
  M->ShowMouse();
}

void NewNoteExercise() {
  GenerateNotes();
  M->HideMouse();
  PopUp w = PopUp::NoteWindow();
  PlayNotes();
  w.Wipe();
  PrintAllS();
  FirSec->LockButton();
  Repeat->UnLockButton();
  Check->UnLockButton();
  M->ShowMouse();
}

void NewIntervalExercise() {
  GenerateIntervals();
  M->HideMouse();
  PopUp w = PopUp::IntervalWindow();
  PlayIntervals();
  w.Wipe();
  PrintAllS();
  FirSec->UnLockButton();
  Repeat->UnLockButton();
  Check->UnLockButton();
  M->ShowMouse();
}

void IntervalNoteByNote() {
  M->HideMouse();
  PopUp w = PopUp::IntervalWindow();
  PlayFirSec();
  w.Wipe();
  M->ShowMouse();
}

void ChooseOnKeyboard1(int16_t k) {
  M->HideMouse();
  const int16_t previous = ChooseKey1(k);
  PrintSelected(previous);
  PrintSelected(k);
  M->ShowMouse();
}

void ChooseOnKeyboard2(int16_t k) {
  M->HideMouse();
  const int16_t previous = ChooseKey2(k);
  PrintSelectedS(previous);
  PrintSelectedS(k);
  M->ShowMouse();
}

}  // namespace

void BuildScreen() {
  SetQuizView(&screen_view);

  SetAttributes(SelectWindowS, 450, 10, 630, 470, 7);
  SelectWindow = new GDecWindow(SelectWindowS, "Ноты"_cp866, 1);
  SelectWindow->AddStatusBar("Выберите ноту"_cp866);

  SetAttributes(PlayWindowS, 10, 400, 350, 470, 15);
  PlayWindow = new GWindow(PlayWindowS, 1);
  setfillstyle(SOLID_FILL, 7);
  bar(PlayWindowS->x + 2, PlayWindowS->y + 2, PlayWindowS->x1 - 2, PlayWindowS->y1 - 2);

  SetAttributes(PlayS, 20, 410, 130, 430, 7);
  Play = new GButton(PlayS, "Прослушать"_cp866);
  SetAttributes(Play2S, 140, 410, 230, 430, 7);
  Play2 = new GButton(Play2S, "Интервал"_cp866);
  SetAttributes(ExitS, 240, 410, 340, 430, 7);
  Exit = new GButton(ExitS, "Выход"_cp866);

  SetAttributes(ListS, 140, 440, 230, 460, 7);
  std::snprintf(List_X, sizeof List_X, "%d", 8);
  List = new GInput(ListS, List_X, 2);
  List->ReturnText(List_X);
  num_lists = TextToString(List_X);

  SetAttributes(DelayS, 40, 440, 130, 460, 1);
  std::snprintf(Miliseconds, sizeof Miliseconds, "%d", 400);
  Delay = new GInput(DelayS, Miliseconds, 4);

  SetAttributes(ClockS, 20, 440, 55, 445, 1);
  Clock = new GIcon(ClockS, "icons.dat", 2);

  SetAttributes(CheckS, 485, 320, 595, 340, 1);
  Check = new GButton(CheckS, "Проверка"_cp866);
  SetAttributes(KamS, 485, 350, 595, 370, 1);
  Kam = new GButton(KamS, "Камертон"_cp866);
  SetAttributes(RepeatS, 485, 380, 595, 400, 1);
  Repeat = new GButton(RepeatS, "Повтор"_cp866);
  SetAttributes(FirSecS, 455, 410, 625, 430, 1);
  FirSec = new GButton(FirSecS, "Повтор. раздельно"_cp866);

  Divider();

  SetAttributes(Attributes, 510, 47, 569, 70, 1);
  IndicatorBox();

  SetAttributes(LeftS, 455, 47, 500, 70, 1);
  Left = new GButton(LeftS, "<<");
  SetAttributes(RightS, 579, 47, 624, 70, 1);
  Right = new GButton(RightS, ">>");

  KeyRecords();
}

void MainLoop() {
  for (;;) {
    M->DoMouse();
    if (M->LeftPressed() == 0) continue;
    if (CheckButtonPressed(Exit)) return;
    if (CheckButtonPressed(Left) && MoveLeft()) RedrawPosition();
    if (CheckButtonPressed(Right) && MoveRight()) RedrawPosition();
    if (CheckButtonPressed(Repeat)) RepeatExercise();
    if (CheckButtonPressed(Kam)) PlayKam();
    if (CheckButtonPressed(Check)) CheckWindow();
    if (CheckButtonPressed(Play)) NewNoteExercise();
    if (CheckButtonPressed(Play2)) NewIntervalExercise();
    if (CheckButtonPressed(FirSec)) IntervalNoteByNote();
    for (int16_t k = 1; k <= 12; ++k)
      if (InWindow(*NKey[k - 1]) && sn[list] != k) ChooseOnKeyboard1(k);
    for (int16_t k = 1; k <= 12; ++k)
      if (InWindow(*SKey[k - 1]) && ss[list] != k && last == 1) ChooseOnKeyboard2(k);
    CheckInput(Delay);
    if (CheckInput(List)) CountChanged();
  }
}

void ReleaseObjects() {
  Remove(PlayWindow);
  Remove(PlayWindowS);
  Remove(SelectWindow);
  Remove(SelectWindowS);
  Remove(Play);
  Remove(PlayS);
  Remove(Play2);
  Remove(Play2S);
  Remove(Delay);
  Remove(DelayS);
  Remove(Clock);
  Remove(ClockS);
  for (GSAttr** const key : NKey) Remove(*key);
  for (GSAttr** const key : SKey) Remove(*key);
  Remove(Check);
  Remove(CheckS);
  Remove(KamS);
  Remove(Kam);
  Remove(Repeat);
  Remove(RepeatS);
  Remove(FirSecS);
  Remove(FirSec);
  Remove(LeftS);
  Remove(Left);
  Remove(Right);
  Remove(RightS);
  Remove(List);
  Remove(ListS);
  Remove(Attributes);
  Remove(ExitS);
  Remove(Exit);
  SetQuizView(nullptr);
}

}  // namespace tonquiz
