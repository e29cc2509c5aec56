// SPDX-License-Identifier: GPL-2.0-or-later
// The chip's stream on a live audio device: the device's thread renders it
// as it takes it, block by block, and its sample clock paces the machine.
//
// Threads: the program's thread queues the chip's writes. The device's
// thread renders in pull(); while no device takes the stream, the service
// thread renders up to the machine clock. The service thread also writes the
// recording, notices a device that went away and tries to open one again.
// Everything the program's thread shares with them sits behind queue_mutex_
// (the writes), render_mutex_ (the stream and what follows it) and
// pull_mutex_ (how far the machine may run, from what the device has taken).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "live_pacer.h"
#include "opl_stream.h"
#include "platform/sound_device.h"
#include "recorder.h"

namespace platform::sound {

class LiveStream {
 public:
  // Takes `stream`, whose sample 0 is at machine time start_ns, to the
  // devices that `factory` makes (none: silent), and what it plays to
  // `recorder`. Both outlive this.
  LiveStream(OplStream& stream, Recorder& recorder, uint64_t start_ns, AudioDeviceFactory factory,
             bool service_thread = true);
  ~LiveStream();
  LiveStream(const LiveStream&) = delete;
  LiveStream& operator=(const LiveStream&) = delete;

  // Opens a device (saying on stderr what it got, or that there is none)
  // and starts the service thread.
  void start();
  // Ends the service thread, closes the device and renders the rest, up to
  // the machine clock, for the recording.
  void stop();

  // The program's thread: a write to go into the stream.
  void queue(const StampedWrite& w);

  std::optional<uint64_t> device_limit_ns();
  void wait_for_device(uint64_t t_ns, uint64_t max_wait_ns);
  bool audible() const { return audible_.load(); }
  LiveStats stats();

 private:
  struct KeyOn {
    uint64_t sample;
    uint64_t wall_ns;
  };

  static void pull_from_current(int16_t* out, int n);
  void pull(int16_t* out, int n);
  // Renders n stream samples into out and keeps them for the recording.
  // render_mutex_ held.
  void render(int16_t* out, std::size_t n);
  // While no device takes the stream: takes the queue and renders up to the
  // machine clock. render_mutex_ held.
  void render_to_clock();
  // Moves the writes queued by the program's thread into the stream.
  // render_mutex_ held.
  void take_queue();
  void count_key_ons();   // render_mutex_ held
  // The stream sample the machine may run to before it waits, now that the
  // device has taken what it has; with on, whether a device takes it at all.
  void set_limit(uint64_t limit);
  void set_limit(uint64_t limit, bool on);
  uint64_t limit_ns() const;   // pull_mutex_ held

  bool open_device(bool first);
  void watch_device();
  void close_device();
  void service_loop();

  OplStream& stream_;
  Recorder& recorder_;
  const uint64_t start_ns_;
  const AudioDeviceFactory factory_;
  const bool service_thread_;

  std::mutex render_mutex_;
  LivePacer pacer_;
  std::vector<int16_t> scratch_;
  LiveStats stats_;
  std::deque<KeyOn> key_ons_rendering_;
  std::unique_ptr<AudioDevice> device_;

  std::mutex queue_mutex_;
  std::vector<StampedWrite> queue_;
  std::vector<KeyOn> key_ons_queued_;

  std::mutex pull_mutex_;
  std::condition_variable pulled_;
  uint64_t limit_ = 0;   // a stream sample
  bool device_on_ = false;
  std::atomic<uint64_t> last_pull_wall_ns_{0};
  std::atomic<bool> audible_{false};

  std::thread service_;
  std::mutex service_mutex_;
  std::condition_variable service_wake_;
  bool service_quit_ = false;
  bool stopped_ = false;
};

}   // namespace platform::sound
