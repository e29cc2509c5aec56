// SPDX-License-Identifier: GPL-2.0-or-later
// Run-time services of the DOS program: standard output, time, the random
// generator, program exit and the video BIOS. They live in namespace dos
// because the C library has functions of the same names.
#pragma once

#include <cstdint>
#include <string>

namespace dos {

// Standard output: shown on the text screen at the cursor (in text mode) and
// passed on to the host's standard output converted from CP866 to UTF-8.
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Milliseconds of machine time; the count is taken as unsigned 16 bits.
// Charged in slices of at most 5 ms with a polling point after each.
void delay(uint16_t milliseconds);

// System timer ticks since program start, 18.2 a second.
int32_t clock();

// Seconds since the epoch: the host's time at machine reset plus machine
// seconds (headless: 0 plus machine seconds). Also stored through t when it
// is not null.
int32_t time(int32_t* t);

// 15-bit pseudo-random generator: rand() gives 0..32767.
int rand();
void srand(unsigned seed);

// Ends the program with the given code. Unwinds to the program's entry
// (as an exception of type ProgramExit), so that the host side can finish
// its recording and tests can run the program in-process.
[[noreturn]] void exit(int code);

struct ProgramExit {
  int code;
};

// The program's stop for a data file it cannot use: back to 80x25 text mode
// through the video BIOS, "\a MESSAGE\n" on standard output, exit code 1.
[[noreturn]] void fatal(const std::string& message);

// Video BIOS, interrupt 0x10 function 0: mode 3 (and 2, 7) is 80x25 text,
// cleared, cursor at the top left in the normal shape; other modes are ignored.
void bios_set_video_mode(int mode);

}   // namespace dos

// delay is called without a namespace, as in the DOS run time.
using dos::delay;
