// SPDX-License-Identifier: GPL-2.0-or-later
// The program's entry: the title screen, the graphics set-up, the main screen
// and loop, and the shut-down with the credit lines.
#include "tonquiz.h"

#include <string>

#include "adlib.h"
#include "bgi.h"
#include "console.h"
#include "cp866.h"
#include "dosrt.h"
#include "indicator.h"
#include "keyboards.h"
#include "mouse.h"
#include "mouse_1.h"
#include "platform/i18n.h"
#include "pointer_file.h"
#include "platform/program.h"
#include "quiz.h"

#if !defined(TONMERA_AUTHORS) || !defined(TONMERA_CONTACT)
#error "TONMERA_AUTHORS and TONMERA_CONTACT come from the build"
#endif

namespace tonquiz {

void AnyKey() {
  if (getch() == 0) getch();
}

namespace {

// The records the program shows: icons 2 (the clock) and 5 (the playing
// window), pointer 0.
constexpr int kIconsUsed = 6;
constexpr int kPointersUsed = 1;

// Every record of both data files is read before the title screen, so that
// a bad install stops the program at once, with the message an icon or the
// pointer would give later, rather than in the middle of a session. A
// missing file is left to the place that needs it.
void CheckDataFiles() {
  if (const std::string problem = IconFileProblem("icons.dat", kIconsUsed); !problem.empty()) dos::fatal(problem);
  if (const std::string problem = PointerFileProblem("mouse.dat", kPointersUsed); !problem.empty()) dos::fatal(problem);
}

void TitleScreen() {
  clrscr();
  _setcursortype(_NOCURSOR);
  textcolor(15);
  textbackground(1);
  gotoxy(1, 1);
  cprintf("%79s", "");   // 79 columns: column 80 keeps the cleared screen's colours
  gotoxy(33, 1);
  cprintf("%s", i18n::tr("Tonmera v1.0"));
  gotoxy(29, 20);
  dos::printf("%s", i18n::tr("Press any to continue"));
  AnyKey();
}

void Credits() {
  dos::printf("%s%s\n", i18n::tr("Программисты: "), cp866::from_utf8(TONMERA_AUTHORS).c_str());
  dos::printf("%s%s", i18n::tr("Написание программ на заказ: "), cp866::from_utf8(TONMERA_CONTACT).c_str());
  _setcursortype(_NORMALCURSOR);
}

// Releases what a run made, whatever point it reached.
void ReleaseAll() {
  ReleaseObjects();
  Remove(M);
}

}   // namespace

}   // namespace tonquiz

int TonmeraMain() {
  using namespace tonquiz;
  ResetQuiz();

  int gd = 0, gm = 0;
  bool graphics = false;
  try {
    CheckDataFiles();
    TitleScreen();
    randomize();
    initgraph(&gd, &gm, "");
    if (const int result = graphresult(); result != grOk) {
      // Still in text mode: nothing to draw on.
      dos::printf("\a ");
      dos::printf(i18n::tr("Cannot open the 640x480 graphics screen (error %d)"), result);
      dos::printf("\n");
      _setcursortype(_NORMALCURSOR);
      ReleaseAll();
      return 1;
    }
    graphics = true;
    SetWallPaper("icons.dat", 0);
    M = new Mouse;
    M->SetCursor("mouse.dat", 0);
    for (int i = 0; i < kMaxNotes; ++i) {
      ss[i] = kNoAnswer;
      sn[i] = kNoAnswer;
    }
    BuildScreen();
    FirSec->LockButton();
    Repeat->LockButton();
    Check->LockButton();
    PrintAll();
    PrintAllS();
    PrintStatus();
    M->ShowMouse();
    MainLoop();
  } catch (const platform::WindowClosed&) {
    // Closing the window ends the run as "Выход" does, from wherever it
    // waited; a note may be sounding.
    FMReset();
  } catch (const dos::ProgramExit&) {
    // A data file is missing: the message is out and the program ends with
    // its code; only the memory is given back.
    ReleaseAll();
    throw;
  }

  if (M) M->HideMouse();
  Remove(M);
  // Closed on the title screen: a fresh text screen for the credits, as
  // closing graphics gives one.
  if (graphics)
    closegraph();
  else
    dos::bios_set_video_mode(3);
  ReleaseObjects();
  Credits();
  return 0;
}
