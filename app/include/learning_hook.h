// SPDX-License-Identifier: GPL-2.0-or-later
// What the learning mode changes in the trainer, asked through one hook.
// With no hook installed (the default) the trainer is exactly the original:
// it draws with random(12), the check window says right or wrong and any key
// closes it, and the keyboard is not read in the main loop.
#pragma once

#include <cstdint>
#include <string>

#include "check_hook.h"

namespace tonquiz {

// A key typed in the main loop, as the mode reads it.
struct KeyAnswer {
  enum Kind { Nothing, Key, NoAnswer, Back, Forward } kind = Nothing;
  int16_t key = 0;   // Key: key number 1..12
};

class LearningHook {
 public:
  virtual ~LearningHook() = default;
  // A new exercise's note numbers (0..11): a note; an interval with low < high.
  virtual int16_t DrawNote() = 0;
  virtual void DrawInterval(int16_t& low, int16_t& high) = 0;
  // The keyboards' status line (CP866).
  virtual const char* StatusLine() = 0;
  // byte: what getch gave; scan: the scan code after a 0, else 0.
  virtual KeyAnswer MeaningOfKey(int byte, int scan) = 0;
  // What sounded at a wrong position (CP866): a note number, or an interval.
  virtual std::string PlayedNote(int16_t note) = 0;
  virtual std::string PlayedInterval(int16_t note, int16_t note2) = 0;
  // Takes the checked exercise in and gives the score line (CP866).
  virtual std::string Checked(const CheckedExercise& e) = 0;
};

// Not owned; it outlives the session. nullptr: the original trainer.
void SetLearningHook(LearningHook* hook);
LearningHook* Learning();

}   // namespace tonquiz
