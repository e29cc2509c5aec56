// SPDX-License-Identifier: GPL-2.0-or-later
// Answers from the computer keyboard: the bottom letter row as a piano
// octave, as music programs lay it out — Z S X D C V G B H N J M for До, До#,
// Ре, Ре#, Ми, Фа, Фа#, Соль, Соль#, Ля, Ля#, Си (white keys Z X C V B N M,
// the black ones above them) — in either case, and the same physical keys
// in the Russian layout (Я Ы Ч В С М П И Р Т О Ь). The space bar stands for
// no answer.
#pragma once

namespace learn {

// What a typed key (a CP866 byte; 0 for an extended key) means.
struct KeyMeaning {
  enum Kind { Nothing, Note, NoAnswer, Back, Forward } kind = Nothing;
  int note = -1;   // Note: note number 0..11
};
// byte: the key's byte; scan: an extended key's scan code (byte 0), else 0.
// The arrows left and right move the position.
KeyMeaning MeaningOfKey(int byte, int scan);

// The status line of the keyboards' window that says the layout (UTF-8),
// the original of what LearningMode::StatusLine draws through the catalog.
inline constexpr const char* kKeysStatusLine = "ZSXDCVGBHNJM, пробел";

}   // namespace learn
