// SPDX-License-Identifier: GPL-2.0-or-later
// Host keys that give no text, as the DOS keyboard BIOS reports them.
// Printable keys are not here: they reach the program as text input only,
// so that a key is never queued twice and the host's layout decides the
// character (a Russian layout types Cyrillic).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace platform::live {

struct DosKey {
  uint8_t ascii;   // 0 for an extended key
  uint8_t scan;    // the extended key's scan code; 0 for a character
};

std::optional<DosKey> dos_key(const SDL_Keysym& key);

}   // namespace platform::live
