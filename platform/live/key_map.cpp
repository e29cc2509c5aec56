// SPDX-License-Identifier: GPL-2.0-or-later
#include "key_map.h"

namespace platform::live {
namespace {

constexpr DosKey character(uint8_t c) { return {c, 0}; }
constexpr DosKey extended(uint8_t scan) { return {0, scan}; }

// The grey navigation keys and the keypad with Num Lock off give the same
// codes, as the BIOS translates both.
std::optional<DosKey> navigation(SDL_Scancode sc, bool num_lock) {
  switch (sc) {
    case SDL_SCANCODE_LEFT: return extended(0x4B);
    case SDL_SCANCODE_RIGHT: return extended(0x4D);
    case SDL_SCANCODE_UP: return extended(0x48);
    case SDL_SCANCODE_DOWN: return extended(0x50);
    case SDL_SCANCODE_HOME: return extended(0x47);
    case SDL_SCANCODE_END: return extended(0x4F);
    case SDL_SCANCODE_PAGEUP: return extended(0x49);
    case SDL_SCANCODE_PAGEDOWN: return extended(0x51);
    case SDL_SCANCODE_INSERT: return extended(0x52);
    case SDL_SCANCODE_DELETE: return extended(0x53);
    default: break;
  }
  if (num_lock) return std::nullopt;   // the keypad types digits as text
  switch (sc) {
    case SDL_SCANCODE_KP_4: return extended(0x4B);
    case SDL_SCANCODE_KP_6: return extended(0x4D);
    case SDL_SCANCODE_KP_8: return extended(0x48);
    case SDL_SCANCODE_KP_2: return extended(0x50);
    case SDL_SCANCODE_KP_7: return extended(0x47);
    case SDL_SCANCODE_KP_1: return extended(0x4F);
    case SDL_SCANCODE_KP_9: return extended(0x49);
    case SDL_SCANCODE_KP_3: return extended(0x51);
    case SDL_SCANCODE_KP_0: return extended(0x52);
    case SDL_SCANCODE_KP_PERIOD: return extended(0x53);
    default: return std::nullopt;
  }
}

}   // namespace

std::optional<DosKey> dos_key(const SDL_Keysym& key) {
  const SDL_Scancode sc = key.scancode;
  const bool shift = key.mod & KMOD_SHIFT;
  const bool ctrl = key.mod & KMOD_CTRL;
  const bool alt = key.mod & KMOD_ALT;

  switch (sc) {
    case SDL_SCANCODE_BACKSPACE: return character(8);
    case SDL_SCANCODE_TAB: return shift ? extended(0x0F) : character(9);
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return character(13);
    case SDL_SCANCODE_ESCAPE: return character(27);
    default: break;
  }
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) return extended(uint8_t(0x3B + (sc - SDL_SCANCODE_F1)));
  if (sc == SDL_SCANCODE_F11) return extended(0x85);
  if (sc == SDL_SCANCODE_F12) return extended(0x86);
  if (auto nav = navigation(sc, key.mod & KMOD_NUM)) return nav;
  // Ctrl with a letter gives no text on the host; the BIOS gives 1..26 by
  // the key's place on the keyboard.
  if (ctrl && !alt && sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return character(uint8_t(1 + (sc - SDL_SCANCODE_A)));
  return std::nullopt;
}

}   // namespace platform::live
