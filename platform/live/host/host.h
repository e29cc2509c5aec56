// SPDX-License-Identifier: GPL-2.0-or-later
// The live backend's host: everything that differs between the desktop
// (host/desktop/) and the browser page (host/web/), of which the build takes
// one. The rest of the live backend asks the host here, never the compiler.
#pragma once

#include <cstdint>
#include <optional>

struct SDL_Window;

namespace platform::live::host {

// ---- What the host can do ----------------------------------------------
// The user resizes the window and the backend fits the picture into it. In
// the browser the page scales the canvas instead; resizable, SDL would make
// the canvas's pixels as many as the page's.
bool window_resizable();
// The audio device gets a thread of its own that renders ahead and reopens
// a lost device. The page has none: its one output is never lost, and it
// is fed while the program waits.
bool threads();

// ---- Its clock and its waits --------------------------------------------
// On the desktop a wait sleeps the thread; in the browser it hands the
// page's event loop its turn (input, drawing, audio) and resumes the
// program after it. The backend's sleep is the program's only blocking point.

// A monotonic clock in nanoseconds.
uint64_t monotonic_ns();
// Waits about ns nanoseconds.
void sleep_ns(uint64_t ns);
// The machine time the program may run to before it waits for the audio
// output, or nullopt when no output takes the stream now (none, it went
// away; in the browser also before it starts and while it sleeps): the host
// clock paces the machine then.
std::optional<uint64_t> output_limit_ns();
// Waits until output_limit_ns() reaches t_ns, or for max_wait_ns. In the
// browser the output is fed only while the program waits here.
void wait_for_output(uint64_t t_ns, uint64_t max_wait_ns);

// ---- Its audio output -----------------------------------------------------
// Makes the host's audio output the one that sound::start opens. Call
// before sound::start.
void install_audio();
// Keeps the host's audio libraries from printing on their own while SDL
// opens a device (the program says in one line what it got). Once is enough.
void quiet_audio_library();

// ---- Its libraries -----------------------------------------------------------
// Under AddressSanitizer on the desktop, every library loaded now stays
// loaded, whoever unloads it later: LeakSanitizer checks at exit, and what a
// library left allocated can only be told apart (and suppressed) by that
// library's name while it is still mapped; a graphics driver that the video
// unloads when it stops would otherwise leave leaks from an unknown module.
// Nothing in other builds.
void keep_loaded_libraries();

// ---- Its window system ------------------------------------------------------
// On the desktop's X11, Xlib's own handlers end the process when the server
// goes away or a request names a window destroyed from outside; both are
// taken as the window being gone, so that the program ends as when the
// window is closed. Elsewhere these do nothing.
void watch_window(SDL_Window* window);
// The server went away or the window was destroyed: no more requests.
bool window_lost();
// The window is closed normally; errors are no longer ours to take.
void forget_window();

// ---- Input while the program waits ------------------------------------------
// On the desktop's X11 a thread watches the connection while the window is
// open and ends a wait for the audio output (sound::wake_device_wait) as
// soon as input arrives: the window's events are then taken as they come,
// not polled for every millisecond between the device's pulls. Elsewhere
// input_wakes() is false and the backend polls.
bool input_wakes();
// Input waits to be taken: the connection has something to read, or Xlib
// holds events it read with a reply. The backend's thread.
bool input_pending();
// The watcher saw the connection readable: cheap, for every polling point
// (what Xlib holds is looked at by input_pending() before a wait).
bool input_arrived();
// The backend has taken the window's events; the watcher looks again.
void input_taken();

}   // namespace platform::live::host
