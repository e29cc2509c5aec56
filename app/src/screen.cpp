// SPDX-License-Identifier: GPL-2.0-or-later
// The main screen: one table of its objects, made, tested and released in
// loops over it, and the polling loop that turns presses into the quiz
// model's steps.
#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <vector>

#include "bgi.h"
#include "console.h"
#include "indicator.h"
#include "keyboards.h"
#include "learning_hook.h"
#include "mouse_1.h"
#include "platform/i18n.h"
#include "popups.h"
#include "quiz.h"
#include "sunken_frame.h"
#include "tonquiz.h"

namespace tonquiz {

GSAttr *SelectWindowS, *PlayWindowS, *PlayS, *Play2S, *DelayS, *ListS, *ClockS, *CheckS, *KamS, *FirSecS, *RepeatS,
    *LeftS, *RightS, *ExitS, *Attributes;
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
  SunkenFrame(x, y, x1, y1);
  setfillstyle(SOLID_FILL, 0);
  bar(x + 2, y + 2, x1 - 2, y1 - 2);
}

void RedrawPosition() {
  M->HideMouse();
  PrintAll();
  PrintAllS();
  PrintStatus();
  M->ShowMouse();
}

// The learning mode: a new exercise starts with no answers at position 1.
// PrintAllS waits for the playback, which sets the exercise's mode.
int16_t g_first_typed_at = -1;   // the position whose first note was typed, in an interval exercise
void StartAfresh() {
  if (!Learning()) return;
  ClearAnswers();
  g_first_typed_at = -1;
  PrintAll();
  PrintStatus();
}

void NewNoteExercise() {
  GenerateNotes();
  M->HideMouse();
  StartAfresh();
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
  StartAfresh();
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

// The learning mode: after an answer the position moves on by itself, in an
// interval exercise once both notes are there.
void MoveOn() {
  g_first_typed_at = -1;
  if (MoveRight()) RedrawPosition();
}
void AfterClick() {
  if (!Learning()) return;
  if (last != 0 && (sn[list] == kNoAnswer || ss[list] == kNoAnswer)) return;
  // The button still held would choose the same key at the next position.
  while (M->LeftPressed() != 0) M->DoMouse();
  MoveOn();
}

// A key typed in the learning mode: a note or no answer for the current
// position (in an interval exercise the first for keyboard 1, the second
// for keyboard 2, the lower key number then put on keyboard 1), or a move.
void TypedKey(LearningHook& l) {
  const int byte = getch();
  const int scan = byte == 0 ? getch() : 0;
  const KeyAnswer a = l.MeaningOfKey(byte, scan);
  switch (a.kind) {
    case KeyAnswer::Nothing: return;
    case KeyAnswer::Back:
      g_first_typed_at = -1;
      if (MoveLeft()) RedrawPosition();
      return;
    case KeyAnswer::Forward: MoveOn(); return;
    case KeyAnswer::Key:
    case KeyAnswer::NoAnswer: break;
  }
  const int16_t k = a.kind == KeyAnswer::Key ? a.key : kNoAnswer;
  M->HideMouse();
  if (last == 1 && g_first_typed_at == list) {
    ChooseKey2(k);
    if (sn[list] != kNoAnswer && ss[list] != kNoAnswer && sn[list] > ss[list]) {
      const int16_t t = sn[list];
      ChooseKey1(ss[list]);
      ChooseKey2(t);
    }
    PrintAll();
    PrintAllS();
    M->ShowMouse();
    MoveOn();
    return;
  }
  const int16_t previous = ChooseKey1(k);
  PrintSelected(previous);
  PrintSelected(k);
  M->ShowMouse();
  if (last == 1)
    g_first_typed_at = list;
  else
    MoveOn();
}

// One object of the main screen: its placement record (none for what is
// only drawn), what goes into the record, how the object is made on it
// (widgets draw themselves as they are made), how its widget is released,
// and for what the main loop tests (see TestOrder), the test itself with
// its action.
struct ScreenObject {
  GSAttr** record = nullptr;
  GSAttr place{};                      // x, y, x1, y1 and color; number unused
  std::function<void(GSAttr*)> make;   // empty: a bare record
  std::function<void()> release;       // empty: no widget
  std::function<bool()> press;         // true: leave the main loop; empty: not tested
};

GSAttr At(int16_t x, int16_t y, int16_t x1, int16_t y1, int16_t color) { return {x, y, x1, y1, color, 0}; }

// A widget made by make(record), kept in its module-level pointer.
template <class W, class Make>
ScreenObject Widget(GSAttr*& record, W*& widget, GSAttr place, Make make, std::function<bool()> press = {}) {
  return {&record, place, [&widget, make](GSAttr* r) { widget = make(r); }, [&widget] { Remove(widget); },
          std::move(press)};
}

// A button runs its action when clicked; the one without an action ends the
// loop. Its caption is translated as the button is made.
ScreenObject Button(GSAttr*& record, GButton*& button, GSAttr place, const char* caption, void (*action)()) {
  return Widget(
      record, button, place, [caption](GSAttr* r) { return new GButton(r, i18n::tr(caption)); },
      [&button, action] {
        if (!CheckButtonPressed(button)) return false;
        if (action == nullptr) return true;
        action();
        return false;
      });
}

// Lines drawn on the screen, on a record of their own when there is one.
ScreenObject Drawing(GSAttr** record, GSAttr place, void (*draw)()) {
  return {record, place, [draw](GSAttr*) { draw(); }, {}, {}};
}

// Key k of a keyboard: both keyboards share their rows, and key 1 is one
// pixel taller than the rest.
ScreenObject Key(GSAttr** const keys[12], int16_t k, int16_t x, int16_t x1, std::function<bool()> press) {
  const int16_t y = k == 1 ? 75 : static_cast<int16_t>(56 + 20 * k);
  const int16_t y1 = static_cast<int16_t>(75 + 20 * k);
  return {keys[k - 1], At(x, y, x1, y1, 15), {}, {}, std::move(press)};
}

// The main screen in the order it is made and released; the main loop tests
// its objects in another order (TestOrder).
std::vector<ScreenObject> MakeObjects() {
  std::vector<ScreenObject> o = {
      Widget(SelectWindowS, SelectWindow, At(450, 10, 630, 470, 7),
             [](GSAttr* r) {
               auto* w = new GDecWindow(r, i18n::tr("Ноты"), 1);
               w->AddStatusBar(Learning() ? Learning()->StatusLine() : i18n::tr("Выберите ноту"));
               return w;
             }),
      Widget(PlayWindowS, PlayWindow, At(10, 400, 350, 470, 15),
             [](GSAttr* r) {
               auto* w = new GWindow(r, 1);
               setfillstyle(SOLID_FILL, 7);
               bar(r->x + 2, r->y + 2, r->x1 - 2, r->y1 - 2);
               return w;
             }),
      Button(PlayS, Play, At(20, 410, 130, 430, 7), N_("Прослушать"), NewNoteExercise),
      Button(Play2S, Play2, At(140, 410, 230, 430, 7), N_("Интервал"), NewIntervalExercise),
      Button(ExitS, Exit, At(240, 410, 340, 430, 7), N_("Выход"), nullptr),
      Widget(
          ListS, List, At(140, 440, 230, 460, 7),
          [](GSAttr* r) {
            std::snprintf(List_X, sizeof List_X, "%d", 8);
            auto* f = new GInput(r, List_X, 2);
            f->ReturnText(List_X);
            num_lists = TextToString(List_X);
            return f;
          },
          [] {
            if (CheckInput(List)) CountChanged();
            return false;
          }),
      Widget(
          DelayS, Delay, At(40, 440, 130, 460, 1),
          [](GSAttr* r) {
            std::snprintf(Miliseconds, sizeof Miliseconds, "%d", 400);
            return new GInput(r, Miliseconds, 4);
          },
          [] {
            if (CheckInput(Delay)) LengthEdited();
            return false;
          }),
      Widget(ClockS, Clock, At(20, 440, 55, 445, 1), [](GSAttr* r) { return new GIcon(r, "icons.dat", 2); }),
      Button(CheckS, Check, At(485, 320, 595, 340, 1), N_("Проверка"), CheckWindow),
      Button(KamS, Kam, At(485, 350, 595, 370, 1), N_("Камертон"), PlayKam),
      Button(RepeatS, Repeat, At(485, 380, 595, 400, 1), N_("Повтор"), RepeatExercise),
      Button(FirSecS, FirSec, At(455, 410, 625, 430, 1), N_("Повтор. раздельно"), IntervalNoteByNote),
      Drawing(nullptr, {}, Divider),
      Drawing(&Attributes, At(510, 47, 569, 70, 1), IndicatorBox),
      Button(LeftS, Left, At(455, 47, 500, 70, 1), "<<",
             [] {
               if (MoveLeft()) RedrawPosition();
             }),
      Button(RightS, Right, At(579, 47, 624, 70, 1), ">>",
             [] {
               if (MoveRight()) RedrawPosition();
             }),
  };
  for (int16_t k = 1; k <= 12; ++k)
    o.push_back(Key(NKey, k, 455, 538, [k] {
      if (InWindow(*NKey[k - 1]) && sn[list] != k) {
        ChooseOnKeyboard1(k);
        AfterClick();
      }
      return false;
    }));
  for (int16_t k = 1; k <= 12; ++k)
    o.push_back(Key(SKey, k, 542, 624, [k] {
      if (InWindow(*SKey[k - 1]) && ss[list] != k && last == 1) {
        ChooseOnKeyboard2(k);
        AfterClick();
      }
      return false;
    }));
  return o;
}

const std::vector<ScreenObject>& Objects() {
  static const std::vector<ScreenObject> objects = MakeObjects();
  return objects;
}

// The order the main loop tests the objects in, by their records: "Выход",
// "<<", ">>", "Повтор", "Камертон", "Проверка", "Прослушать", "Интервал",
// "Повтор. раздельно", the keys of keyboard 1, those of keyboard 2, the
// length field, the count field.
std::vector<GSAttr**> TestOrder() {
  std::vector<GSAttr**> order = {&ExitS, &LeftS, &RightS, &RepeatS, &KamS, &CheckS, &PlayS, &Play2S, &FirSecS};
  order.insert(order.end(), std::begin(NKey), std::end(NKey));
  order.insert(order.end(), std::begin(SKey), std::end(SKey));
  order.push_back(&DelayS);
  order.push_back(&ListS);
  return order;
}

// The objects with a test, in TestOrder. Every tested object is in the
// order once, and everything in it is tested: checked in every build, at
// the first use, since a slip here would leave a button dead.
const std::vector<const ScreenObject*>& Tests() {
  static const std::vector<const ScreenObject*> tests = [] {
    std::vector<const ScreenObject*> t;
    for (GSAttr** record : TestOrder()) {
      const auto o = std::find_if(Objects().begin(), Objects().end(),
                                  [record](const ScreenObject& x) { return x.record == record && x.press; });
      if (o == Objects().end()) {
        std::fputs("main screen: an object in the test order has no test\n", stderr);
        std::abort();
      }
      t.push_back(&*o);
    }
    const auto tested =
        std::count_if(Objects().begin(), Objects().end(), [](const ScreenObject& x) { return bool(x.press); });
    if (std::size_t(tested) != t.size()) {
      std::fputs("main screen: a tested object is missing from the test order\n", stderr);
      std::abort();
    }
    return t;
  }();
  return tests;
}

}   // namespace

void BuildScreen() {
  SetQuizView(&screen_view);
  for (const ScreenObject& o : Objects()) {
    GSAttr* record = nullptr;
    if (o.record != nullptr) {
      assert(*o.record == nullptr);
      record = *o.record = new GSAttr;
      SetAttributes(record, o.place.x, o.place.y, o.place.x1, o.place.y1, o.place.color);
    }
    if (o.make) o.make(record);
  }
}

void MainLoop() {
  for (;;) {
    M->DoMouse();
    if (LearningHook* l = Learning(); l && kbhit()) TypedKey(*l);
    if (M->LeftPressed() == 0) continue;
    for (const ScreenObject* o : Tests())
      if (o->press()) return;
  }
}

void ReleaseObjects() {
  for (const ScreenObject& o : Objects()) {
    if (o.release) o.release();
    if (o.record != nullptr) Remove(*o.record);
  }
  SetQuizView(nullptr);
}

}   // namespace tonquiz
