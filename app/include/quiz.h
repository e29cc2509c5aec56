// SPDX-License-Identifier: GPL-2.0-or-later
// The quiz model: the state of one exercise and the rules that act on it.
// Everything here is what the user hears and what counts as right; the main
// screen reaches back through QuizView to show what changed.
//
// Notes are identified by note numbers 0..11 (indices into Notes), answers by
// key numbers 1..12 (key k stands for note number k - 1), kNoAnswer meaning
// none. The arrays always have 18 entries; only the first num_lists take part.
#pragma once

#include <cstdint>
#include <optional>

#include "adlib.h"

namespace tonquiz {

inline constexpr int16_t kMaxNotes = 18;
inline constexpr int16_t kNoAnswer = -100;
inline constexpr int16_t kKamNote = 9;   // "Ля", the reference tone
inline constexpr int16_t kBlock = 4;     // every note sounds at block 4

// F-number of each note number; constant.
extern const int16_t Notes[12];
// The one instrument for every note.
extern const FMInstrument testInst;

extern int16_t note[kMaxNotes];    // the exercise (first note of each interval)
extern int16_t note2[kMaxNotes];   // second note of each interval
extern int16_t sn[kMaxNotes];      // answers on keyboard 1: key number or kNoAnswer
extern int16_t ss[kMaxNotes];      // answers on keyboard 2
extern int16_t num_lists;          // note count, 1..18
extern int16_t list;               // current position, 0..num_lists-1
extern int16_t last;               // 0 note exercise (also before the first), 1 interval exercise
extern int32_t wait;               // note length in ms, read before every playback
extern char List_X[4];             // text of the note-count field (2 characters)
extern char Miliseconds[5];        // text of the note-length field (4 characters)
extern bool checked;               // the exercise was checked since it was generated

// What the model asks of the screen. The defaults do what the fields would
// do to their texts and draw nothing, so the model runs without a screen.
class QuizView {
 public:
  virtual ~QuizView() = default;
  // Drop trailing blanks from the text, as the entry field does (ReturnText).
  virtual void TrimCountText();
  virtual void TrimLengthText();
  // The model rewrote a field's text: show it.
  virtual void CountTextChanged() {}
  virtual void LengthTextChanged() {}
  // The count change moved the position: show the new position's answers
  // and number (keyboards and indicator).
  virtual void PositionChanged() {}
  // The count no longer matches the exercise: lock FirSec, Repeat, Check.
  virtual void LockExerciseButtons() {}
};

// The view in use; a do-nothing one unless the screen installs its own. Not owned.
void SetQuizView(QuizView* view);

// Back to the values the program starts with (answers cleared, count "8",
// length "400", position 0, note exercise mode).
void ResetQuiz();

// Seeds dos::srand with the time in seconds, cut to 16 bits, or with the
// seed given to UseSeed.
void randomize();
// A fixed seed for randomize (--seed): the same exercises on every run that
// gives it. nullopt: back to the time.
void UseSeed(std::optional<uint32_t> seed);
// 0..n-1 from dos::rand(): rand() * n / 32768 in 32 bits.
int16_t random(int16_t n);
// Decimal text to number: each character counts as its code minus 48 at its
// place, so "7 " is 54 and bytes of 128 and up count negative. The sum is cut
// to 16 bits. An empty text gives 0.
int16_t TextToString(const char* String);

// Generation: a note exercise never repeats a note at neighbouring
// positions; an interval always has note[i] < note2[i]. The notes come from
// random(12), or from the learning hook when one is installed. Both clear
// checked.
void GenerateNotes();
void GenerateIntervals();

// Reads the note length from Miliseconds into wait. A length below 1 ms
// (an empty, zero or negative text) keeps the length used before and the
// field is rewritten to show it. trim: drop trailing blanks first.
void ReadNoteLength(bool trim);

// After the length field was edited: a length that ReadNoteLength(true)
// would refuse is replaced at once by the one in effect (wait), and the
// field shows it. A length it takes is left for the next playback to read.
void LengthEdited();

// The playback sequences; each reads the note length first.
void PlayNotes();        // Play: a new note exercise, last = 0
void PlayIntervals();    // Play2: a new interval exercise, last = 1
void RepeatExercise();   // Repeat, in the mode of the last exercise
// The answers as given, as Repeat plays the exercise: the same instrument and
// length, keyboard 2 only in an interval exercise, a rest where none is given.
void PlayAnswers();
void PlayKam();      // Kam: "Ля" for the note length
void PlayFirSec();   // FirSec: the interval at list, one note after the other

// Every answer taken back and the position at 1 (a new exercise in the
// learning mode).
void ClearAnswers();

// Verdicts at position i.
bool NoteRight(int16_t i);     // sn[i] == note[i] + 1 (also the first note of an interval)
bool SecondRight(int16_t i);   // ss[i] == note2[i] + 1
// sn[i] < ss[i], both keys, and the two keys' notes as far apart in pitch
// as note[i] and note2[i] (platform/note_pitch.h: До at the top).
bool IntervalRight(int16_t i);

// Answers at list; each returns the key chosen there before.
int16_t ChooseKey1(int16_t k);
int16_t ChooseKey2(int16_t k);   // changes nothing unless last == 1

// Position moves; true when list changed.
bool MoveLeft();
bool MoveRight();

// After the count field was edited: the new num_lists from List_X, brought
// within 1..18 (the field then shows the corrected count), list kept inside
// the count, and the exercise buttons locked when the count changed.
void CountChanged();

}   // namespace tonquiz
