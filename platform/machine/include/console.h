// SPDX-License-Identifier: GPL-2.0-or-later
// Text console services of the DOS run time: the 80x25 colour text screen
// and the BIOS keyboard buffer.
//
// getch returns one byte a call: characters as CP866 bytes, 8, 9, 13, 27,
// and for an extended key 0 followed by its scan code on the next call.
#pragma once

enum { _NOCURSOR = 0, _SOLIDCURSOR = 1, _NORMALCURSOR = 2 };
enum { BLINK = 128 };

void clrscr();
void _setcursortype(int cursor_type);
void textcolor(int color);        // bits 0-3; BLINK (128) sets bit 7
void textbackground(int color);   // bits 4-7: colours 8..15 set bit 7 (bright background)
void gotoxy(int x, int y);        // 1-based column and row
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Both are polling points. Once the window was closed and WindowClosed was
// thrown, getch returns 27 (Escape) and kbhit 1 without waiting.
int getch();   // waits for a key
int kbhit();   // nonzero when a key is waiting

// Scan codes of the extended keys that the program reads.
enum : int {
  KEY_F1 = 0x3B,
  KEY_F10 = 0x44,
  KEY_HOME = 0x47,
  KEY_UP = 0x48,
  KEY_LEFT = 0x4B,
  KEY_RIGHT = 0x4D,
  KEY_END = 0x4F,
  KEY_DOWN = 0x50,
  KEY_DELETE = 0x53,
};
