// SPDX-License-Identifier: GPL-2.0-or-later
#include "history/writer.h"

#include <string>
#include <utility>

#include "platform/i18n.h"

namespace history {
namespace {

// Short waits for a lock, so that the end of a session is seen between them;
// SQLite's own waiting retries within each.
constexpr int kLockWaitMs = 200;
constexpr std::chrono::milliseconds kRetryPause{50};

}   // namespace

Writer::Writer(Recorder& recorder) : recorder_(recorder) {
  // Set before the thread starts, so its first Write already has the short timeout.
  recorder_.SetBusyTimeout(kLockWaitMs);
#ifndef __EMSCRIPTEN__
  thread_ = std::thread([this] { Run(); });
#endif
}

Writer::~Writer() { Finish(kEndWait); }

void Writer::Add(Exercise e) {
#ifdef __EMSCRIPTEN__
  if (finishing_) return;
  if (recorder_.Write(e) == Recorder::Outcome::Written && on_written_) on_written_();
  return;
#endif
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (finishing_) return;
    queue_.push_back(std::move(e));
  }
  wake_.notify_one();
}

void Writer::Finish(std::chrono::milliseconds wait) {
#ifdef __EMSCRIPTEN__
  finishing_ = true;
  (void)wait;
  return;
#endif
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Once joined, a later call, such as the destructor's after an explicit Finish, ends here.
    if (!thread_.joinable()) return;
    if (!finishing_) deadline_ = std::chrono::steady_clock::now() + wait;
    finishing_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void Writer::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Finishing alone doesn't end the loop: queued exercises are still tried, and it ends once the
    // queue is empty.
    wake_.wait(lock, [this] { return finishing_ || !queue_.empty(); });
    if (queue_.empty()) break;
    // A copy, left at the front until its outcome is known, so a busy one keeps its place while
    // Add appends during the unlocked write.
    const Exercise e = queue_.front();
    lock.unlock();
    const Recorder::Outcome outcome = recorder_.Write(e);
    lock.lock();
    if (outcome != Recorder::Outcome::Busy) {
      queue_.pop_front();
      // Runs on this thread with mutex_ held, so the callback must not call Add or Finish, which
      // lock it too.
      if (outcome == Recorder::Outcome::Written && on_written_) on_written_();
      continue;
    }
    // Tested only after a Busy outcome, so even a zero wait gives the front exercise one attempt.
    if (finishing_ && std::chrono::steady_clock::now() >= deadline_) break;
    // A notification from Add or Finish may cut the pause short; that merely retries sooner.
    wake_.wait_for(lock, kRetryPause);
  }
  const std::size_t unwritten = queue_.size();
  queue_.clear();
  lock.unlock();
  if (unwritten > 0)
    recorder_.Note(i18n::format(
        unwritten == 1
            ? i18n::tr_utf8("%zu checked exercise not written by the end of the session (%s); not recorded")
            : i18n::tr_utf8("%zu checked exercises not written by the end of the session (%s); not recorded"),
        unwritten, recorder_.BusyReason().c_str()));
}

}   // namespace history
