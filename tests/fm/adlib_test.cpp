// SPDX-License-Identifier: GPL-2.0-or-later
// The FM driver against the emulated chip: the register sequences as they
// arrive at the ports (status reads included), the chip's state afterwards,
// the presence test, the instrument file reader and the tick wait.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "adlib.h"
#include "console.h"
#include "dosrt.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "platform/sound.h"
#include "ports.h"
#include "support/files.h"

namespace {

using platform::headless::PortAccess;

// One register write decoded from the port trace. The defaulted comparison lets whole vectors of
// writes be compared with a single EXPECT_EQ.
struct Reg {
  uint8_t reg;
  uint8_t value;
  bool operator==(const Reg&) const = default;
};

// Found by gtest when a comparison fails, so that {0xA0, 0x57} prints as A0<-57 and not as raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Reg& r) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02X<-%02X", r.reg, r.value);
  return os << buf;
}

// The port trace read back as register writes. Each write must be the index
// byte, 6 status reads, the data byte and 35 status reads; anything else is
// reported in `error`.
std::vector<Reg> RegisterWrites(const std::vector<PortAccess>& trace, std::string& error) {
  std::vector<Reg> out;
  std::size_t i = 0;
  // Steps the shared index over n status reads and stops at the first access that is something
  // else. On success i stands at the access after them, which the caller looks at next.
  auto reads = [&](int n) {
    for (int k = 0; k < n; ++k, ++i)
      if (i >= trace.size() || trace[i].write || trace[i].port != dos::kOplIndexStatus) return false;
    return true;
  };
  while (i < trace.size()) {
    // Kept because i has moved on by the time a step fails, and the message has to name where the
    // broken write began.
    const std::size_t at = i;
    if (trace[i].write && trace[i].port == dos::kOplIndexStatus) {
      const uint8_t reg = trace[i++].value;
      if (reads(6) && i < trace.size() && trace[i].write && trace[i].port == dos::kOplData) {
        const uint8_t value = trace[i++].value;
        if (reads(35)) {
          out.push_back({reg, value});
          continue;
        }
      }
    }
    // Reached from a failure at any step, including a trace that ends in the middle of a write.
    // The writes decoded before it are still returned.
    error = "access " + std::to_string(at) + " does not start a complete register write";
    return out;
  }
  return out;
}

class AdlibTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::headless::reset(); }

  // Runs the action with the trace on and returns its register writes.
  std::vector<Reg> Trace(const std::function<void()>& action) {
    // Drops accesses left from setup or an earlier action, so that each case in a loop is compared
    // with its own writes alone.
    platform::headless::clear_port_trace();
    platform::headless::trace_ports(true);
    action();
    platform::headless::trace_ports(false);
    std::string error;
    auto writes = RegisterWrites(platform::headless::port_trace(), error);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. A
    // malformed trace fails the test, and the caller still compares what was decoded.
    EXPECT_EQ(error, "");
    return writes;
  }
};

// Except for SustainRelease the two values of each pair differ, so swapping them would show in the
// expected writes.
const FMInstrument kInstrument = {{0x21, 0x31}, {0x4F, 0x00}, {0xF1, 0xF2}, {0x11, 0x11}, {0x01, 0x02}, 0x06};

// The expected writes of one FMSetVoice call. The cell offsets the first ten registers, with the
// second of each pair 3 above the first, while the feedback register goes by channel. Cell 9 with
// channel 4 gives 0x29, 0x2C, 0x49 and so on, and 0xC4 last.
std::vector<Reg> VoiceWrites(int cell, int channel, const FMInstrument& ins) {
  const int c = cell;
  return {{uint8_t(0x20 + c), ins.SoundCharacteristic[0]},
          {uint8_t(0x23 + c), ins.SoundCharacteristic[1]},
          {uint8_t(0x40 + c), ins.Level[0]},
          {uint8_t(0x43 + c), ins.Level[1]},
          {uint8_t(0x60 + c), ins.AttackDecay[0]},
          {uint8_t(0x63 + c), ins.AttackDecay[1]},
          {uint8_t(0x80 + c), ins.SustainRelease[0]},
          {uint8_t(0x83 + c), ins.SustainRelease[1]},
          {uint8_t(0xE0 + c), ins.WaveSelect[0]},
          {uint8_t(0xE3 + c), ins.WaveSelect[1]},
          {uint8_t(0xC0 + channel), ins.Feedback}};
}

struct SequenceCase {
  const char* call;
  std::function<void()> action;
  std::vector<Reg> expected;
};

// For a key on, the low byte of the frequency goes to 0xA0 plus the channel; 0xB0 plus the channel
// then gets 0x20, the octave shifted left by 2 and the top two frequency bits. With 0x157 and
// octave 4 that is 0x57, then 0x20 + 0x10 + 1 = 0x31. With 577, which is 0x241, it is 0x41, then
// 0x32.
TEST_F(AdlibTest, OperationsWriteTheirRegistersInOrder) {
  // Channels past the last are expected to wrap by 11: 11 acts as 0, 12 as 1, 14 as 3 and 15 as 4.
  // Cells do not follow the channel number directly: channel 2 has cell 2, but 3 has cell 8, 4 has
  // 9 and 8 has 18. WriteFM keeps the low byte of both arguments.
  const std::vector<SequenceCase> cases = {
      {"FMKeyOn(0, 0x157, 4)", [] { FMKeyOn(0, 0x157, 4); }, {{0xA0, 0x57}, {0xB0, 0x31}}},
      {"FMKeyOn(11, 0x157, 4)", [] { FMKeyOn(11, 0x157, 4); }, {{0xA0, 0x57}, {0xB0, 0x31}}},
      {"FMKeyOn(8, 1023, 7)", [] { FMKeyOn(8, 1023, 7); }, {{0xA8, 0xFF}, {0xB8, 0x3F}}},
      {"FMKeyOn(1, 577, 4)", [] { FMKeyOn(1, 577, 4); }, {{0xA1, 0x41}, {0xB1, 0x32}}},
      {"FMKeyOff(0)", [] { FMKeyOff(0); }, {{0xB0, 0x00}}},
      {"FMKeyOff(12)", [] { FMKeyOff(12); }, {{0xB1, 0x00}}},
      {"FMKeyOff(8)", [] { FMKeyOff(8); }, {{0xB8, 0x00}}},
      {"FMSetVoice(4, ins)", [] { FMSetVoice(4, &kInstrument); }, VoiceWrites(9, 4, kInstrument)},
      {"FMSetVoice(15, ins)", [] { FMSetVoice(15, &kInstrument); }, VoiceWrites(9, 4, kInstrument)},
      {"FMSetVoice(0, ins)", [] { FMSetVoice(0, &kInstrument); }, VoiceWrites(0, 0, kInstrument)},
      {"FMSetVoice(8, ins)", [] { FMSetVoice(8, &kInstrument); }, VoiceWrites(18, 8, kInstrument)},
      {"FMVoiceVolume(2, 0x3F)", [] { FMVoiceVolume(2, 0x3F); }, {{0x42, 0x3F}}},
      {"FMVoiceVolume(3, 0x10)", [] { FMVoiceVolume(3, 0x10); }, {{0x48, 0x10}}},
      {"FMVoiceVolume(8, 0x10)", [] { FMVoiceVolume(8, 0x10); }, {{0x52, 0x10}}},
      {"FMVoiceVolume(14, 0x20)", [] { FMVoiceVolume(14, 0x20); }, {{0x48, 0x20}}},
      {"WriteFM(0x1A5, 0x1FF)", [] { WriteFM(0x1A5, 0x1FF); }, {{0xA5, 0xFF}}},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(Trace(c.action), c.expected);
  }
}

TEST_F(AdlibTest, FMSetVoiceReadsTheRecordFieldsInFileOrder) {
  // Distinct bytes, so that a field swapped with another shows.
  FMInstrument ins;
  // Filling the record through a byte pointer ties the test to its layout in memory, the one
  // LoadSBI fills from a file.
  auto* bytes = reinterpret_cast<uint8_t*>(&ins);
  for (int i = 0; i < 11; ++i) bytes[i] = uint8_t(0xA0 + i);
  const std::vector<Reg> got = Trace([&] { FMSetVoice(4, &ins); });
  // Channel 4 uses cell 9, so the first pair is 0x20 + 9 and 0x23 + 9. Byte i of the record must
  // arrive as write i.
  const std::array<uint8_t, 11> regs = {0x29, 0x2C, 0x49, 0x4C, 0x69, 0x6C, 0x89, 0x8C, 0xE9, 0xEC, 0xC4};
  // Has to stop the test on a mismatch, since the loop below indexes eleven writes.
  ASSERT_EQ(got.size(), 11u);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(got[i], (Reg{regs[i], uint8_t(0xA0 + i)})) << "write " << i;
}

TEST_F(AdlibTest, FMResetWritesEveryRegisterThenWaveformAndPercussion) {
  std::vector<Reg> expected;
  // 0xF5 is 245, so 245 zero writes come first. The two values after them must come last, because
  // the sweep itself zeroes 0x01 and 0xBD.
  for (int r = 0x01; r <= 0xF5; ++r) expected.push_back({uint8_t(r), 0});
  expected.push_back({0x01, 0x20});
  expected.push_back({0xBD, 0x20});
  EXPECT_EQ(Trace([] { FMReset(); }), expected);
}

TEST_F(AdlibTest, FMResetLeavesTheQuietStartingState) {
  // Dirty every register first, outside the reset's range too.
  for (int r = 0x00; r <= 0xFF; ++r)
    if (r < 0x02 || r > 0x04) WriteFM(int16_t(r), 0x5A);
  // Leaves channel 0 with its key on bit set (0xB0 holds 0x32), so the reset has a sounding note
  // to silence.
  FMKeyOn(0, 577, 4);
  FMReset();
  using platform::sound::chip_register;
  EXPECT_EQ(chip_register(0x01), 0x20);
  EXPECT_EQ(chip_register(0xBD), 0x20);
  for (int r = 0x02; r <= 0xF5; ++r) {
    if (r != 0xBD) {
      EXPECT_EQ(chip_register(uint8_t(r)), 0) << "register " << std::hex << r;
    }
  }
  EXPECT_EQ(chip_register(0x00), 0x5A) << "register 0 is not the reset's";
  // The counter is an int because a uint8_t would wrap from 0xFF to 0 and the loop would not end.
  for (int r = 0xF6; r <= 0xFF; ++r) EXPECT_EQ(chip_register(uint8_t(r)), 0x5A) << "register " << std::hex << r;
}

TEST_F(AdlibTest, ReadFMIsOneStatusRead) {
  platform::headless::clear_port_trace();
  platform::headless::trace_ports(true);
  const int16_t status = ReadFM();
  platform::headless::trace_ports(false);
  const auto& trace = platform::headless::port_trace();
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_FALSE(trace[0].write);
  EXPECT_EQ(trace[0].port, dos::kOplIndexStatus);
  EXPECT_EQ(status, trace[0].value);
  // The top three bits of the status are the chip's interrupt flag and its two timer flags.
  EXPECT_EQ(status & 0xE0, 0) << "no timer has run";
}

TEST_F(AdlibTest, AdlibExistsFindsTheChipAndLeavesItsTimersStopped) {
  const int32_t before = dos::clock();
  EXPECT_EQ(AdlibExists(), 1);
  // The clock runs at about 18.2 ticks a second, so 80 ticks are some 4.4 seconds of machine time.
  EXPECT_GE(dos::clock() - before, 80) << "the wait runs on the machine clock";
  EXPECT_EQ(ReadFM() & 0xE0, 0) << "flags cleared";
  // Bit 7 of the timer control register clears the flags; the start bits of both timers are 0.
  EXPECT_EQ(platform::sound::chip_register(4), 0x80);
  // Stopped timers set no flag however long the chip is left alone.
  delay(500);
  EXPECT_EQ(ReadFM() & 0xE0, 0);
}

TEST_F(AdlibTest, AdlibExistsSeesNoChipOnAnEmptyBus) {
  // A status of 0xFF has all three flag bits set, where the quiet chip in the tests above shows
  // them as 0.
  platform::sound::stop();   // takes the chip off the bus: the port reads 0xFF
  EXPECT_EQ(AdlibExists(), 0);
}

TEST_F(AdlibTest, AdlibExistsIsCutShortByAPendingKey) {
  // The wait ends at once, before the timer's first step is over, so the
  // test reports no chip; the key stays for the caller.
  platform::headless::key('x');
  platform::headless::idle();
  kbhit();   // the key arrives at this polling point
  const uint64_t t0 = platform::now_ns();
  EXPECT_EQ(AdlibExists(), 0);
  // One millisecond of machine time, against the 80 ticks or more that the full test takes.
  EXPECT_LT(platform::now_ns() - t0, 1'000'000u);
  // Asked before getch, which takes the key out of the buffer.
  EXPECT_TRUE(kbhit());
  EXPECT_EQ(getch(), 'x');
}

class LoadSbiTest : public ::testing::Test {
 protected:
  std::string Write(const std::vector<uint8_t>& bytes) {
    // In this process's own scratch folder: the same test of another build
    // may run at the same time.
    const std::string path =
        testkit::TempPath(std::string("load_sbi_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                           std::to_string(counter_++) + ".sbi");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    // An empty vector may have a null data pointer, so nothing is written, but fopen has already
    // made the empty file that the size 0 case needs.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }
  // Keeps apart the files one test writes in a loop. It starts at 0 for each test, since gtest
  // builds a new fixture, and the test name in the path separates the tests.
  int counter_ = 0;
};

std::array<uint8_t, 11> Bytes(const FMInstrument& ins) {
  std::array<uint8_t, 11> b;
  std::memcpy(b.data(), &ins, 11);
  return b;
}

TEST_F(LoadSbiTest, FileOfAnySizeStoresTheBytesItHoldsFromOffset36) {
  struct Case {
    std::size_t size;
    std::size_t stored;   // record bytes taken from the file
  };
  // The stored count is the size less 36, held between 0 and 11: 37 gives 1, 46 gives 10, and both
  // 52 and 300 give 11. Even an empty file counts as loaded.
  for (const Case c : {Case{0, 0}, {20, 0}, {36, 0}, {37, 1}, {40, 4}, {46, 10}, {47, 11}, {52, 11}, {300, 11}}) {
    SCOPED_TRACE("file of " + std::to_string(c.size) + " bytes");
    std::vector<uint8_t> file(c.size);
    for (std::size_t i = 0; i < c.size; ++i) file[i] = uint8_t(i * 7 + 3);   // header bytes are anything
    FMInstrument ins;
    // The file bytes at 36 to 46 run 255, 6, 13 up to 69 and none is 0xEE, so an untouched record
    // byte cannot pass for a stored one.
    std::memset(&ins, 0xEE, sizeof ins);
    EXPECT_EQ(LoadSBI(Write(file).c_str(), &ins), 1);
    const auto got = Bytes(ins);
    for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(got[i], i < c.stored ? file[36 + i] : 0xEE) << "record byte " << i;
  }
}

TEST_F(LoadSbiTest, RealInstrumentFillsTheRecordFields) {
  std::vector<uint8_t> file = {'S', 'B', 'I', 0x1A};
  // Pads the header so that the instrument starts at offset 36; the later resize to 52 adds five
  // bytes after its end at 47.
  file.resize(36, 0);
  const uint8_t inst[11] = {0x21, 0x31, 0x4F, 0x00, 0xF1, 0xF2, 0x11, 0x11, 0x00, 0x00, 0x06};
  file.insert(file.end(), inst, inst + 11);
  file.resize(52, 0);
  FMInstrument ins{};
  ASSERT_EQ(LoadSBI(Write(file).c_str(), &ins), 1);
  EXPECT_EQ(ins.SoundCharacteristic[0], 0x21);
  EXPECT_EQ(ins.SoundCharacteristic[1], 0x31);
  EXPECT_EQ(ins.Level[0], 0x4F);
  EXPECT_EQ(ins.AttackDecay[1], 0xF2);
  EXPECT_EQ(ins.SustainRelease[0], 0x11);
  EXPECT_EQ(ins.Feedback, 0x06);
}

TEST_F(LoadSbiTest, MissingFileLeavesTheRecordAlone) {
  FMInstrument ins;
  std::memset(&ins, 0x77, sizeof ins);
  EXPECT_EQ(LoadSBI(testkit::TempPath("no_such_dir/none.sbi").c_str(), &ins), 0);
  EXPECT_EQ(LoadSBI(nullptr, &ins), 0);
  // Checked after both failing calls, the path that cannot be opened and the null one, so neither
  // may have cleared the record.
  for (uint8_t b : Bytes(ins)) EXPECT_EQ(b, 0x77);
}

class WaitTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::headless::reset(); }
};

TEST_F(WaitTest, ZeroOrNegativeReturnsAtOnce) {
  for (int32_t ticks : {0, -1, -1000}) {
    SCOPED_TRACE(ticks);
    const uint64_t t0 = platform::now_ns();
    Wait(ticks);
    // Nothing polled: a keyboard poll would have cost machine time.
    if (ticks == 0) {
      EXPECT_EQ(platform::now_ns(), t0);
    } else {
      // A negative count may cost one driver call, but no more.
      EXPECT_LE(platform::now_ns() - t0, platform::kDriverCallNs);
    }
  }
}

TEST_F(WaitTest, LastsItsTicksOnTheMachineClock) {
  for (int32_t ticks : {1, 2, 18, 91}) {
    SCOPED_TRACE(ticks);
    // Starting inside a tick makes the first one partial, so the elapsed time falls between ticks
    // - 1 and ticks whole periods.
    delay(7);   // start somewhere inside a tick
    const int32_t c0 = dos::clock();
    const uint64_t t0 = platform::now_ns();
    Wait(ticks);
    EXPECT_EQ(dos::clock() - c0, ticks) << "returns at the tick it waits for";
    const double seconds = double(platform::now_ns() - t0) / 1e9;
    EXPECT_GT(seconds, (ticks - 1) / 18.2);
    EXPECT_LE(seconds, ticks / 18.2 + 1e-3);
  }
}

TEST_F(WaitTest, PendingKeyEndsItAndStaysPending) {
  platform::headless::key('a');
  platform::headless::idle();
  kbhit();
  const uint64_t t0 = platform::now_ns();
  Wait(1000);
  // A full wait of 1000 ticks would be about 55 seconds.
  EXPECT_LE(platform::now_ns() - t0, 2 * platform::kDriverCallNs);
  EXPECT_TRUE(kbhit());
  EXPECT_EQ(getch(), 'a');
}

TEST_F(WaitTest, KeyArrivingDuringTheWaitEndsIt) {
  // Queued for one second in, while 80 ticks would last about 4.4 seconds, so the key has to be
  // what ends the wait.
  platform::headless::key('b', 0, 1'000'000'000);
  Wait(80);
  // Read as an absolute time, which relies on the machine clock starting from zero after the reset
  // in SetUp.
  const double seconds = double(platform::now_ns()) / 1e9;
  EXPECT_GE(seconds, 1.0);
  EXPECT_LT(seconds, 1.001);
  EXPECT_EQ(getch(), 'b');
}

}   // namespace
