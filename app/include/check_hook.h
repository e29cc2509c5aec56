// SPDX-License-Identifier: GPL-2.0-or-later
// The moment the user checks an exercise, offered to whoever wants to keep
// it (the history). The program itself shows and does the same with or
// without a hook.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "quiz.h"

namespace tonquiz {

// One checked exercise as the check window judges it, copied from the
// model (see quiz.h): note numbers 0..11 in note and note2, key numbers
// 1..12 or kNoAnswer in sn and ss; only the first count entries take part,
// and note2 and ss only in an interval exercise.
struct CheckedExercise {
  using Row = std::array<int16_t, kMaxNotes>;
  bool intervals = false;
  int16_t count = 0;
  int32_t length_ms = 0;   // the note length of the last playback
  Row note{};
  Row note2{};
  Row sn{};
  Row ss{};
  bool first = true;       // the exercise's first check since it was played
  bool learning = false;   // checked in the learning mode
};

// The exercise as the model holds it now, as a check would hand it over.
CheckedExercise CurrentExercise(bool first);

using CheckHook = std::function<void(const CheckedExercise&)>;

// Called once per check (also a check of an exercise checked before), after
// the verdicts are drawn and before the key wait. The hook must not throw
// and must not wait for anything slow: the window shows once it returns.
// An empty hook (the default) removes it.
void SetCheckHook(CheckHook hook);

}   // namespace tonquiz
