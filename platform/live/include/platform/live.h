// SPDX-License-Identifier: GPL-2.0-or-later
// The live entry: a program in a window on the desktop, with sound.
#pragma once

#include "platform/program.h"

namespace platform::live {

// Boots the machine (text mode, standard colours, devices on the bus) with
// the window and the sound device, runs program through run_program and
// returns its exit code. A window that cannot open (no display) prints one
// line on stderr and gives 1, as does a recording that cannot be created.
// A program that records calls fail_writes_past_size_limit first thing in
// main (platform/diagnostics.h), so that a recording past ulimit -f ends
// with its message and the credits rather than by the signal.
//
// Ctrl+C (SIGINT), SIGTERM and SIGHUP close the window as the window manager
// would, so that the program ends its own way (the credits, the recording
// finished); once everything is shut down the process then ends by the same
// signal with its default action, as a shell or a service manager expects
// (status 130, 143, 129). A second one before that ends it at once. One
// that was ignored when the program started stays ignored.
int run(const Options& options, int (*program)());

// As run, but returns the program's exit code even when one of those
// signals ended it, for a caller with its own things to close first (the
// history); it then ends through finish.
int run_and_return(const Options& options, int (*program)());

// Ends the process by the signal that ended the last run, if one did;
// otherwise gives code back.
int finish(int code);

}   // namespace platform::live
