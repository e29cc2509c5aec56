// SPDX-License-Identifier: GPL-2.0-or-later
#include "quiz.h"

#include <cstdio>
#include <cstring>

#include "dosrt.h"
#include "learning_hook.h"
#include "platform/note_pitch.h"

namespace tonquiz {

// Holds the state of an ear-training exercise and runs its steps: drawing notes or intervals,
// sounding them through FM calls, recording answers and judging them. Generation fills note and
// note2, playback reads them and sets last, and the answer functions then work on sn and ss at
// position list. Text typed for the count and the note length is parsed here, and refused values
// are written back and reported through the view. A playback must follow its generation, since
// last tells repeats and answers which kind of exercise is current.
const int16_t Notes[12] = {686, 363, 385, 408, 432, 458, 485, 514, 544, 577, 611, 647};

// Modulator / carrier pairs in SBI order, then the channel's feedback byte.
const FMInstrument testInst = {
    {0x21, 0x31}, {0x4F, 0x00}, {0xF1, 0xF2}, {0x11, 0x11}, {0x00, 0x00}, 0x06,
};

// Pitches here and in note2 are indexes 0 to 11 into Notes, while answers in sn and ss are key
// numbers 1 to 12, so comparisons and playback shift by one.
int16_t note[kMaxNotes];
int16_t note2[kMaxNotes];
int16_t sn[kMaxNotes];
int16_t ss[kMaxNotes];
int16_t num_lists;
int16_t list;
// 0 after a note exercise and 1 after an interval exercise, written only once playback has
// finished.
int16_t last;
int32_t wait;
char List_X[4];
char Miliseconds[5];
bool checked = false;

namespace {

constexpr int32_t kStartLength = 400;
constexpr int16_t kStartCount = 8;

QuizView default_view;
// Never null, so the functions below call through it unchecked.
QuizView* view = &default_view;

// The entry field's trim: trailing blanks become zeros, the first character stays.
void TrimTrailingBlanks(char* text) {
  for (int i = static_cast<int>(std::strlen(text)) - 1; i >= 1 && text[i] == ' '; --i) text[i] = 0;
}

// The narrowing loses nothing, because wait is only set to the start length or to a positive
// 16-bit value.
void Hold() { delay(static_cast<uint16_t>(wait)); }

void KeyNote(int16_t voice, int16_t n) { FMKeyOn(voice, Notes[n], kBlock); }

}   // namespace

void QuizView::TrimCountText() { TrimTrailingBlanks(List_X); }
void QuizView::TrimLengthText() { TrimTrailingBlanks(Miliseconds); }

void SetQuizView(QuizView* v) { view = v ? v : &default_view; }

void ResetQuiz() {
  for (int i = 0; i < kMaxNotes; ++i) {
    note[i] = 0;
    note2[i] = 0;
    sn[i] = kNoAnswer;
    ss[i] = kNoAnswer;
  }
  std::snprintf(List_X, sizeof List_X, "%d", kStartCount);
  std::snprintf(Miliseconds, sizeof Miliseconds, "%d", static_cast<int>(kStartLength));
  num_lists = kStartCount;
  list = 0;
  last = 0;
  wait = kStartLength;
  checked = false;
}

namespace {
std::optional<uint32_t> g_seed;
}   // namespace

void UseSeed(std::optional<uint32_t> seed) { g_seed = seed; }

// A fixed seed makes the draws repeatable; otherwise the low 16 bits of the clock seed them.
void randomize() {
  if (g_seed)
    dos::srand(*g_seed);
  else
    dos::srand(static_cast<uint16_t>(dos::time(nullptr)));
}

// Scales instead of taking a remainder: a raw value of 16384 with n = 12 gives 196608 / 32768 = 6.
int16_t random(int16_t n) { return static_cast<int16_t>(static_cast<int32_t>(dos::rand()) * n / 32768); }

// Sums digits from the right, so "400" gives 0 + 0 + 4 * 100. Nothing rejects other characters: a
// blank counts as -16 and a minus as -3 at its place, so " 8" gives 8 - 160 = -152 and "-5" gives
// 5 - 30 = -25. Callers therefore test the range of the result, and an empty text gives 0.
int16_t TextToString(const char* String) {
  const std::size_t steps = std::strlen(String);
  // Unsigned arithmetic: a long text wraps as the 32-bit original did, without overflow.
  uint32_t result = 0;
  uint32_t x = 1;
  for (std::size_t count = 1; count <= steps; ++count) {
    const auto c = static_cast<int8_t>(String[steps - count]);
    result += static_cast<uint32_t>(static_cast<int32_t>(c) - 48) * x;
    x *= 10;
  }
  return static_cast<int16_t>(static_cast<uint16_t>(result));
}

namespace {
LearningHook* g_learning = nullptr;
}   // namespace

void SetLearningHook(LearningHook* hook) { g_learning = hook; }
LearningHook* Learning() { return g_learning; }

void GenerateNotes() {
  checked = false;
  LearningHook* const l = g_learning;
  auto draw = [l] { return l ? l->DrawNote() : random(12); };
  note[0] = draw();
  for (int i = 1; i < num_lists; ++i) {
    // Neighbours must differ, so a hook that kept returning one note would never let this loop
    // end.
    do {
      note[i] = draw();
    } while (note[i] == note[i - 1]);
  }
}

void GenerateIntervals() {
  checked = false;
  for (int i = 0; i < num_lists; ++i) {
    if (g_learning) {
      // The hook's pair is kept as it comes; the distinctness and ordering below apply to random
      // pairs only.
      g_learning->DrawInterval(note[i], note2[i]);
      continue;
    }
    note[i] = random(12);
    do {
      note2[i] = random(12);
    } while (note2[i] == note[i]);
    // The lower index goes first, matching the left-to-right key order that IntervalRight demands.
    if (note2[i] < note[i]) {
      const int16_t t = note[i];
      note[i] = note2[i];
      note2[i] = t;
    }
  }
}

void ReadNoteLength(bool trim) {
  if (trim) view->TrimLengthText();
  const int16_t length = TextToString(Miliseconds);
  if (length >= 1) {
    wait = length;
    return;
  }
  // Refused: an empty or negative length would be no note or a 65-second one.
  std::snprintf(Miliseconds, sizeof Miliseconds, "%d", static_cast<int>(wait));
  view->LengthTextChanged();
}

// Tests a trimmed copy, so the field keeps its own text and wait stays unchanged until an exercise
// reads the length.
void LengthEdited() {
  char text[sizeof Miliseconds];
  std::memcpy(text, Miliseconds, sizeof text);
  text[sizeof text - 1] = 0;
  TrimTrailingBlanks(text);
  if (TextToString(text) >= 1) return;
  // The next exercise would refuse it: show now the length it will use.
  std::snprintf(Miliseconds, sizeof Miliseconds, "%d", static_cast<int>(wait));
  view->LengthTextChanged();
}

void PlayNotes() {
  ReadNoteLength(true);
  for (int i = 0; i < num_lists; ++i) {
    FMReset();
    FMSetVoice(0, &testInst);
    KeyNote(0, note[i]);
    Hold();
    FMKeyOff(0);
    FMReset();
  }
  last = 0;
}

void PlayIntervals() {
  ReadNoteLength(true);
  for (int i = 0; i < num_lists; ++i) {
    FMReset();
    FMSetVoice(0, &testInst);
    KeyNote(0, note[i]);
    FMSetVoice(1, &testInst);
    KeyNote(1, note2[i]);
    Hold();
    FMKeyOff(0);
    FMKeyOff(1);
    FMReset();
  }
  last = 1;
}

void RepeatExercise() {
  ReadNoteLength(false);
  FMReset();
  for (int i = 0; i < num_lists; ++i) {
    FMSetVoice(0, &testInst);
    KeyNote(0, note[i]);
    // The second voice sounds only for intervals, as note2 may hold pairs from an earlier
    // exercise.
    if (last == 1) {
      FMSetVoice(1, &testInst);
      KeyNote(1, note2[i]);
    }
    Hold();
    FMKeyOff(0);
    if (last == 1) FMKeyOff(1);
  }
  FMReset();
}

// A position without a valid key still takes its full wait, so missing answers are heard as rests
// and the rhythm is kept.
void PlayAnswers() {
  ReadNoteLength(false);
  FMReset();
  for (int i = 0; i < num_lists; ++i) {
    const bool first = sn[i] >= 1 && sn[i] <= 12;
    const bool second = last == 1 && ss[i] >= 1 && ss[i] <= 12;
    if (first) {
      FMSetVoice(0, &testInst);
      KeyNote(0, static_cast<int16_t>(sn[i] - 1));
    }
    if (second) {
      FMSetVoice(1, &testInst);
      KeyNote(1, static_cast<int16_t>(ss[i] - 1));
    }
    Hold();
    if (first) FMKeyOff(0);
    if (second) FMKeyOff(1);
  }
  FMReset();
}

void ClearAnswers() {
  for (int i = 0; i < kMaxNotes; ++i) {
    sn[i] = kNoAnswer;
    ss[i] = kNoAnswer;
  }
  list = 0;
}

void PlayKam() {
  ReadNoteLength(false);
  FMReset();
  FMSetVoice(0, &testInst);
  KeyNote(0, kKamNote);
  Hold();
  FMKeyOff(0);
  FMReset();
}

// Plays both notes of the current position one after the other on voice 0, each for the full wait,
// and leaves last alone.
void PlayFirSec() {
  ReadNoteLength(true);
  FMReset();
  FMSetVoice(0, &testInst);
  KeyNote(0, note[list]);
  Hold();
  FMKeyOff(0);
  FMSetVoice(0, &testInst);
  KeyNote(0, note2[list]);
  Hold();
  FMKeyOff(0);
  FMReset();
}

bool NoteRight(int16_t i) { return sn[i] == note[i] + 1; }
bool SecondRight(int16_t i) { return ss[i] == note2[i] + 1; }
bool IntervalRight(int16_t i) {
  // The keys in the keyboards' order (the lower key number on the left), as
  // far apart in pitch as the two notes played; До sounds at the top.
  const auto key = [](int16_t k) { return k >= 1 && k <= 12; };
  return key(sn[i]) && key(ss[i]) && sn[i] < ss[i] &&
         platform::pitch_distance(sn[i] - 1, ss[i] - 1) == platform::pitch_distance(note[i], note2[i]);
}

// Returns the replaced key so that the caller can redraw it along with the new one.
int16_t ChooseKey1(int16_t k) {
  const int16_t previous = sn[list];
  sn[list] = k;
  return previous;
}

int16_t ChooseKey2(int16_t k) {
  const int16_t previous = ss[list];
  // Outside an interval exercise the choice is ignored, yet the old key is still returned.
  if (last == 1) ss[list] = k;
  return previous;
}

bool MoveLeft() {
  if (list <= 0) return false;
  --list;
  return true;
}

bool MoveRight() {
  if (list >= num_lists - 1) return false;
  ++list;
  return true;
}

void CountChanged() {
  const int16_t old = num_lists;
  view->TrimCountText();
  // List_X holds at most three characters, so the parsed value fits 16 bits.
  num_lists = TextToString(List_X);
  // Below 1 (an empty text, a leading blank or minus) there would be no
  // position at all; the count is brought to the nearest bound and shown.
  if (num_lists > kMaxNotes || num_lists < 1) {
    const int16_t bound = num_lists > kMaxNotes ? kMaxNotes : 1;
    num_lists = bound;
    std::snprintf(List_X, sizeof List_X, "%d", bound);
    view->CountTextChanged();
  }
  // Positions count from 0: reducing the count from 8 to 3 while at position 7 moves list to 2.
  if (list > num_lists - 1) {
    list = static_cast<int16_t>(num_lists - 1);
    view->PositionChanged();
  }
  // Raising the count from 8 to 12 would expose positions 8 to 11, which the current exercise
  // never filled, so its buttons are locked until a new one is generated.
  if (num_lists != old) view->LockExerciseButtons();
}

}   // namespace tonquiz
