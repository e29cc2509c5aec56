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
//
// A device is opened and closed on a thread of its own, which nothing
// joins: a sound server that stops answering holds only that thread, never
// the program, its clock or its end. A device being dropped is cut off from
// the stream first (its pulls get silence), and a close that takes longer
// than a moment is left to finish on its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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
             bool threads = true);
  ~LiveStream();
  LiveStream(const LiveStream&) = delete;
  LiveStream& operator=(const LiveStream&) = delete;

  // Opens a device (saying on stderr what it got, or that there is none;
  // a device that takes more than a moment to open says so later) and
  // starts the service thread.
  void start();
  // Ends the service thread, closes the device (never waiting long for it)
  // and renders the rest, up to the machine clock, for the recording.
  void stop();

  // The program's thread: a write to go into the stream.
  void queue(const StampedWrite& w);

  std::optional<uint64_t> device_limit_ns();
  void wait_for_device(uint64_t t_ns, uint64_t max_wait_ns);
  // Ends the wait of the live stream there is, if any (any thread).
  static void wake_waiting();
  bool audible() const { return audible_.load(); }
  LiveStats stats();

  // The device's thread, through the device's gate: the next n samples.
  void pull(int gate, int16_t* out, int n);

 private:
  struct KeyOn {
    uint64_t sample;
    uint64_t wall_ns;
  };
  struct Opening;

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

  // Starts opening a device on a thread of its own; with wait_ns, waits that
  // long for it to open (and takes it).
  void begin_open(uint64_t wait_ns);
  // Takes the device the opening made, once it is done; false while it is
  // still under way.
  bool finish_open();
  void take_device(std::unique_ptr<AudioDevice> d, int gate, bool ok, const std::string& said);
  void watch_device();
  // Cuts the device off the stream and closes it in the background.
  void drop_device();
  void service_loop();

  OplStream& stream_;
  Recorder& recorder_;
  const uint64_t start_ns_;
  const AudioDeviceFactory factory_;
  const bool threads_;   // the host gives the sound threads of its own

  std::mutex render_mutex_;
  LivePacer pacer_;
  std::vector<int16_t> scratch_;
  LiveStats stats_;
  std::deque<KeyOn> key_ons_rendering_;
  std::unique_ptr<AudioDevice> device_;
  int gate_ = -1;         // the gate device_ pulls through
  int opening_gate_ = -1;          // the gate of the device being opened
  uint64_t opening_lead_in_ = 0;   // silence devices got while they opened
  bool taking_ = false;   // device_'s pulls reach the stream

  std::mutex queue_mutex_;
  std::vector<StampedWrite> queue_;
  std::vector<KeyOn> key_ons_queued_;

  std::mutex pull_mutex_;
  std::condition_variable pulled_;
  uint64_t limit_ = 0;   // a stream sample
  bool device_on_ = false;
  bool woken_ = false;   // wake_waiting() was called since the last wait ended
  std::atomic<uint64_t> last_pull_wall_ns_{0};
  // The device's thread only (one device pulls at a time, through its gate).
  BurstMeter bursts_{kSampleRate};
  bool real_time_ = false;   // the device plays in real time; set before its gate opens
  std::atomic<bool> audible_{false};
  // A new device has not pulled yet; once the program has waited for it too
  // long, the machine goes on by the wall clock until it does.
  bool started_ = false;            // pull_mutex_
  uint64_t start_waited_ns_ = 0;    // pull_mutex_
  uint64_t taken_since_open_ = 0;   // pull_mutex_
  std::atomic<bool> start_skipped_{false};
  uint64_t opened_wall_ns_ = 0;   // service thread

  std::shared_ptr<Opening> opening_;   // service thread (and start/stop)
  bool said_first_ = false;            // the first opening's outcome was said
  struct Back {
    std::string said;   // "" once said
    bool audible = false;
  };
  Back back_;   // service thread: a device opened again, until it starts

  std::thread service_;
  std::mutex service_mutex_;
  std::condition_variable service_wake_;
  bool service_quit_ = false;
  bool stopped_ = false;
};

}   // namespace platform::sound
