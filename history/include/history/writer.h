// SPDX-License-Identifier: GPL-2.0-or-later
// Writes a session's records on a thread of its own, so that the check
// window never waits for the file: for another program's lock, a slow disk
// or the first opening's integrity check. Every record is kept until it is
// written (in the order given); a lock held elsewhere is waited out, and
// what is still unwritten when the session ends is said in one line. The
// page has no threads: there each record is written as it comes (the file
// is in memory until the page stores it), and nothing else holds its lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "history/record.h"
#include "history/recorder.h"

namespace history {

class Writer {
 public:
  // How long the end of a session waits for records still held up.
  static constexpr std::chrono::milliseconds kEndWait{3000};

  // Writes into recorder, which outlives this and is used by nothing else
  // until Finish returns.
  explicit Writer(Recorder& recorder);
  ~Writer();   // Finish(kEndWait)
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Queues one record; returns at once.
  void Add(Exercise e);
  // Called after each record written, on the writing thread (the page
  // stores its file from there).
  void SetOnWritten(std::function<void()> f) { on_written_ = std::move(f); }
  // Writes what is queued, waiting up to `wait` for a lock to go, then ends
  // the thread; a record still unwritten is named in one line. Later calls
  // do nothing.
  void Finish(std::chrono::milliseconds wait = kEndWait);

 private:
  void Run();

  Recorder& recorder_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Exercise> queue_;
  bool finishing_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::thread thread_;
  std::function<void()> on_written_;
};

}   // namespace history
