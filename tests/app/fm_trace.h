// SPDX-License-Identifier: GPL-2.0-or-later
// Reads the port trace back as FM driver operations, so that tests can say
// what the program played in the driver's own words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace apptest {

struct RegWrite {
  uint8_t reg;
  uint8_t value;
  uint64_t t_ns;   // time of the data byte
};

// One driver operation recognised in the register writes.
struct FmOp {
  enum Kind { Reset, Voice, On, Off, Other } kind;
  int voice = 0;       // Voice, On, Off
  int fnum = 0;        // On
  int block = 0;       // On
  uint64_t t_ns = 0;   // time of the operation's last register write
};

// Index/data pairs of ports 0x388/0x389 from the platform's trace.
std::vector<RegWrite> RegisterWrites();
// The writes grouped into FMReset, FMSetVoice with the program's instrument,
// FMKeyOn and FMKeyOff; anything else shows as Other.
std::vector<FmOp> FmOps();
// Compact text of the operations: "R V0 +0:577/4 -0 R".
std::string Describe(const std::vector<FmOp>& ops);

}   // namespace apptest
