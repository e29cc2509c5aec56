// SPDX-License-Identifier: GPL-2.0-or-later
// Libraries kept loaded to the end of the process in the sanitizer builds.
// LeakSanitizer checks at exit, and what a library left allocated can only
// be told apart (and suppressed) by that library's name while it is still
// mapped; a graphics driver that the video unloads when it stops would
// otherwise leave leaks from an unknown module.
#pragma once

namespace platform::live {

// Under AddressSanitizer: every library loaded now stays loaded, whoever
// unloads it later. Nothing in other builds.
void keep_loaded_libraries();

}   // namespace platform::live
