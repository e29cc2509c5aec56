// SPDX-License-Identifier: GPL-2.0-or-later
// Ties the history to the ear trainer: while a CheckRecording lives, every
// exercise the user checks goes to the history (unless it is turned off),
// once, as it stood at its first check; the writing is done off the
// window's path (see Writer).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "check_hook.h"
#include "history/cli.h"
#include "history/record.h"
#include "history/recorder.h"
#include "history/writer.h"

namespace history {

// The exercise as the history keeps it, checked at the time given.
Exercise FromCheck(const tonquiz::CheckedExercise& c, int64_t checked_at);

class CheckRecording {
 public:
  // Sets the check hook to a recorder of the file chosen; nothing when off.
  explicit CheckRecording(const Options& options, std::FILE* messages = stderr);
  // Records into this recorder (tests); not owned, outlives this.
  explicit CheckRecording(Recorder& recorder);
  ~CheckRecording();   // removes the hook, then Finish()
  CheckRecording(const CheckRecording&) = delete;
  CheckRecording& operator=(const CheckRecording&) = delete;

  // The end of the session: no more records taken; what is queued is
  // written (see Writer::Finish). Later calls do nothing.
  void Finish();

  // Called after each record written (the page stores its file then).
  void SetOnWritten(std::function<void()> f) {
    if (writer_) writer_->SetOnWritten(std::move(f));
  }

 private:
  void Install(Recorder* recorder);
  std::unique_ptr<Recorder> owned_;
  std::unique_ptr<Writer> writer_;
};

}   // namespace history
