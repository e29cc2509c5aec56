// SPDX-License-Identifier: GPL-2.0-or-later
#include "check_recording.h"

#include <ctime>

namespace history {

Exercise FromCheck(const tonquiz::CheckedExercise& c, int64_t checked_at) {
  Exercise e;
  e.checked_at = checked_at;
  e.kind = c.intervals ? Kind::Intervals : Kind::Notes;
  e.count = c.count;
  e.length_ms = c.length_ms;
  e.learning = c.learning;
  // Key k names note number k - 1; anything else is no answer.
  auto answer = [](int16_t key) { return key >= 1 && key <= kNotes ? static_cast<int8_t>(key - 1) : kNone; };
  for (int i = 0; i < c.count && i < kMaxCount; ++i) {
    Position p;
    p.played = static_cast<int8_t>(c.note[i]);
    p.answered = answer(c.sn[i]);
    if (c.intervals) {
      p.played2 = static_cast<int8_t>(c.note2[i]);
      p.answered2 = answer(c.ss[i]);
    }
    e.positions.push_back(p);
  }
  return e;
}

CheckRecording::CheckRecording(const Options& options, std::FILE* messages) {
  if (options.off) return;
  const bool default_place = options.path.empty();
  owned_ = std::make_unique<Recorder>(default_place ? DefaultPath() : options.path, default_place, messages);
  Install(owned_.get());
}

CheckRecording::CheckRecording(Recorder& recorder) { Install(&recorder); }

CheckRecording::~CheckRecording() { Finish(); }

void CheckRecording::Finish() {
  if (!writer_) return;
  tonquiz::SetCheckHook(nullptr);
  writer_->Finish();
  writer_.reset();
}

void CheckRecording::Install(Recorder* recorder) {
  writer_ = std::make_unique<Writer>(*recorder);
  Writer* writer = writer_.get();
  tonquiz::SetCheckHook([writer](const tonquiz::CheckedExercise& c) noexcept {
    // A check after the first shows verdicts already seen: the history
    // keeps what was known before them.
    if (!c.first) return;
    try {
      Exercise e = FromCheck(c, static_cast<int64_t>(std::time(nullptr)));
      // What the program cannot judge it does not keep.
      if (Problem(e).empty()) writer->Add(std::move(e));
    } catch (...) {
      // Out of memory: the session goes on unrecorded.
    }
  });
}

}   // namespace history
