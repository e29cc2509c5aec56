// SPDX-License-Identifier: GPL-2.0-or-later
// What the chip plays, rendered headless: pitch, note lengths, the AC
// coupling, determinism and the recording.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <adplug/emuopl.h>

#include <algorithm>
#include <cmath>

#include "adlib.h"
#include "dosrt.h"
#include "opl_stream.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "platform/sound.h"
#include "ports.h"
#include "signal.h"
#include "support/files.h"
#include "wav_file.h"

namespace {

using platform::sound::kSampleRate;
using platform::sound::rendered;
using soundtest::ReadWav;
using soundtest::Wav;

// The program's instrument.
const FMInstrument kTestInst = {{0x21, 0x31}, {0x4F, 0x00}, {0xF1, 0xF2}, {0x11, 0x11}, {0x00, 0x00}, 0x06};

// The chip's sample at machine time t.
std::size_t SampleAt(uint64_t t_ns) { return std::size_t(t_ns * kSampleRate / 1'000'000'000ull); }

struct Note {
  std::size_t on;    // sample of the key-on
  std::size_t off;   // sample of the key-off
};

// The data byte of the last register write: WriteFM ends with 35 status reads.
uint64_t LastDataWrite() { return platform::now_ns() - 35 * platform::kPortAccessNs; }

// One note as the program plays it: reset, instrument, key on, wait, key off, reset.
Note PlayNote(int16_t fnum, uint16_t ms) {
  FMReset();
  FMSetVoice(0, &kTestInst);
  FMKeyOn(0, fnum, 4);
  const uint64_t on = LastDataWrite();
  delay(ms);
  FMKeyOff(0);
  const uint64_t off = LastDataWrite();
  FMReset();
  return {SampleAt(on), SampleAt(off)};
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::headless::reset(); }
};

TEST_F(SoundTest, EachNoteOfTheTableSoundsItsPitch) {
  const int16_t kNotes[12] = {686, 363, 385, 408, 432, 458, 485, 514, 544, 577, 611, 647};
  for (int16_t fnum : kNotes) {
    SCOPED_TRACE("F-number " + std::to_string(fnum) + " at block 4");
    platform::headless::reset();
    const Note n = PlayNote(fnum, 400);
    const std::vector<int16_t> s = rendered();
    const double expected = fnum * 49716.0 / 65536.0;
    // The steady part, past the attack and before the key-off.
    const auto f = soundtest::Fundamental(s, n.on + kSampleRate / 10, n.off - kSampleRate / 50, kSampleRate);
    ASSERT_TRUE(f.has_value());
    EXPECT_NEAR(*f, expected, expected * 0.002);
  }
}

TEST_F(SoundTest, ReferenceToneIs437Point7Hz) {
  const Note n = PlayNote(577, 1000);
  const std::vector<int16_t> s = rendered();
  const auto f = soundtest::Fundamental(s, n.on + kSampleRate / 10, n.off - kSampleRate / 50, kSampleRate);
  ASSERT_TRUE(f.has_value());
  EXPECT_NEAR(*f, 437.7, 0.2);
}

TEST_F(SoundTest, NoteSoundsFromKeyOnToKeyOffToTheSample) {
  // The note's end is where its sound parts from that of the same note held
  // longer: both renders are the same up to the key-off's sample.
  struct Case {
    uint16_t ms;
    int16_t fnum;
  };
  for (const Case c : {Case{400, 577}, {50, 686}, {137, 363}, {1000, 458}, {2500, 611}, {401, 647}}) {
    SCOPED_TRACE(std::to_string(c.ms) + " ms of F-number " + std::to_string(c.fnum));
    auto play = [&](uint16_t ms) {
      platform::headless::reset();
      delay(3);   // start off the sample grid
      const Note n = PlayNote(c.fnum, ms);
      delay(100);
      return std::make_pair(n, rendered());
    };
    const auto [n, s] = play(c.ms);
    const auto [held_note, held] = play(uint16_t(c.ms + 50));
    const auto onset = soundtest::Onset(s, 0);
    ASSERT_TRUE(onset.has_value());
    EXPECT_EQ(*onset, n.on) << "the note starts on the sample of its key-on";
    const auto parted = std::mismatch(s.begin(), s.end(), held.begin(), held.end());
    ASSERT_NE(parted.first, s.end());
    const double length = double(parted.first - s.begin()) - double(*onset);
    EXPECT_NEAR(length, double(n.off - n.on), 1.0) << "key-on to key-off";
    // The length asked, plus the key-off's own index write and pauses.
    EXPECT_NEAR(length, c.ms * kSampleRate / 1000.0, 2.0);
  }
}

// The chip's output as libadplug's emulator makes it with every register
// write of the port trace applied exactly at the sample of its data byte (in
// the form the emulator is given it), through the same AC coupling.
std::vector<int16_t> ReferenceRender(const std::vector<platform::headless::PortAccess>& trace, std::size_t n,
                                     int64_t shift_write, int64_t shift_by) {
  CEmuopl opl(kSampleRate, true, false);
  opl.init();
  std::vector<int16_t> out(n);
  std::size_t pos = 0;
  uint8_t index = 0;
  int64_t data_writes = 0;
  for (const auto& a : trace) {
    if (!a.write) continue;
    if (a.port == 0x388) {
      index = a.value;
      continue;
    }
    int64_t at = int64_t(SampleAt(a.t_ns));
    if (data_writes++ == shift_write) at += shift_by;
    if (index >= 2 && index <= 4) continue;   // the timers make no sound
    const auto upto = std::min<std::size_t>(std::size_t(std::max<int64_t>(at, 0)), n);
    if (upto > pos) {
      opl.update(out.data() + pos, int(upto - pos));
      pos = upto;
    }
    opl.write(index, platform::sound::emulator_value(index, a.value));
  }
  if (n > pos) opl.update(out.data() + pos, int(n - pos));
  // One-pole high-pass at 5 Hz.
  const double r = std::exp(-2.0 * 3.14159265358979323846 * 5.0 / kSampleRate);
  double x1 = 0, y1 = 0;
  for (int16_t& v : out) {
    const double y = v - x1 + r * y1;
    x1 = v;
    y1 = y;
    v = int16_t(std::clamp(std::lround(y), -32768l, 32767l));
  }
  return out;
}

TEST_F(SoundTest, EveryWriteTakesEffectAtItsOwnSample) {
  platform::headless::trace_ports(true);
  delay(1);
  const Note first = PlayNote(577, 400);
  PlayNote(385, 123);
  delay(77);
  platform::headless::trace_ports(false);
  const std::vector<int16_t> s = rendered();
  const auto& trace = platform::headless::port_trace();
  EXPECT_EQ(s, ReferenceRender(trace, s.size(), -1, 0));

  // The comparison sees a single write one sample off: the first note's key-off.
  int64_t key_off = -1, data_writes = 0;
  uint8_t index = 0;
  for (const auto& a : trace) {
    if (!a.write) continue;
    if (a.port == 0x388) {
      index = a.value;
    } else {
      if (index == 0xB0 && a.value == 0 && SampleAt(a.t_ns) == first.off) key_off = data_writes;
      ++data_writes;
    }
  }
  ASSERT_GE(key_off, 0);
  EXPECT_NE(s, ReferenceRender(trace, s.size(), key_off, 1));
  EXPECT_NE(s, ReferenceRender(trace, s.size(), key_off, -1));
}

TEST_F(SoundTest, TwoVoicesSoundTogether) {
  FMReset();
  FMSetVoice(0, &kTestInst);
  FMKeyOn(0, 577, 4);
  FMSetVoice(1, &kTestInst);
  FMKeyOn(1, 385, 4);
  const std::size_t on = SampleAt(platform::now_ns());
  delay(400);
  FMKeyOff(0);
  FMKeyOff(1);
  const std::vector<int16_t> both = rendered();

  platform::headless::reset();
  FMReset();
  FMSetVoice(0, &kTestInst);
  FMKeyOn(0, 577, 4);
  delay(400);
  const std::vector<int16_t> one = rendered();
  // The sum is louder than the single note, and periodic at neither pitch.
  const std::size_t b = on + kSampleRate / 10, e = on + kSampleRate * 3 / 10;
  EXPECT_GT(soundtest::Peak(both, b, e), soundtest::Peak(one, b, e) * 5 / 4);
  const auto f = soundtest::Fundamental(both, b, e, kSampleRate);
  if (f) {
    EXPECT_GT(std::abs(*f - 437.7), 5.0);
    EXPECT_GT(std::abs(*f - 291.9), 5.0);
  }
}

TEST_F(SoundTest, ConstantLevelAfterAResetIsTakenOff) {
  // The chip holds the level its operators had when the reset stopped them.
  const Note n = PlayNote(577, 400);
  delay(1000);
  const std::vector<int16_t> s = rendered();
  const std::size_t reset_done = n.off + kSampleRate / 100;
  ASSERT_GT(s.size(), reset_done + kSampleRate * 9 / 10);
  // It decays as through the card's output capacitor, within a few tenths of a second.
  const std::size_t late = reset_done + kSampleRate / 2;
  EXPECT_LT(soundtest::Peak(s, late, s.size()), 16);
  EXPECT_NEAR(soundtest::Mean(s, late, s.size()), 0.0, 2.0);
  // While the note sounded, it was centred too.
  EXPECT_NEAR(soundtest::Mean(s, n.on + kSampleRate / 10, n.off), 0.0, 40.0);
}

TEST_F(SoundTest, SilentChipRendersSilenceUpToTheClock) {
  delay(250);
  const std::vector<int16_t> s = rendered();
  EXPECT_EQ(s.size(), SampleAt(platform::now_ns()));
  EXPECT_EQ(soundtest::Peak(s, 0, s.size()), 0);
}

std::vector<int16_t> PlayPhrase() {
  platform::headless::reset();
  for (int16_t f : {577, 385, 686}) PlayNote(f, 150);
  delay(100);
  return rendered();
}

TEST_F(SoundTest, RenderingIsDeterministic) {
  const std::vector<int16_t> a = PlayPhrase();
  const std::vector<int16_t> b = PlayPhrase();
  ASSERT_GT(a.size(), std::size_t(kSampleRate / 2));
  EXPECT_EQ(a, b);
  EXPECT_GT(soundtest::Peak(a, 0, a.size()), 1000) << "something was played";
}

// The chip's sound and registers do not depend on whether the sound was
// started before or after the machine's reset.
TEST_F(SoundTest, StartAndResetGiveTheSameMachineInEitherOrder) {
  struct Order {
    const char* name;
    bool start_first;
  };
  std::vector<int16_t> heard[2];
  uint8_t status[2] = {};
  for (const Order& o : {Order{"reset, then start", false}, Order{"start, then reset", true}}) {
    SCOPED_TRACE(o.name);
    platform::sound::stop();
    std::string error;
    delay(123);   // a clock a reset must take back to 0
    if (o.start_first) {
      ASSERT_TRUE(platform::sound::start({}, error)) << error;
    }
    platform::reset_machine();
    if (!o.start_first) {
      ASSERT_TRUE(platform::sound::start({}, error)) << error;
    }
    EXPECT_EQ(platform::now_ns(), 0u);
    status[o.start_first] = inportb(0x388);
    PlayNote(577, 100);
    delay(50);
    heard[o.start_first] = rendered();
    EXPECT_EQ(platform::sound::chip_register(0x01), 0x20) << "the chip is on the bus";
    outportb(0x3C7, 1);
    EXPECT_EQ(inportb(0x3C9), 0) << "and so is the colour table";
    EXPECT_EQ(inportb(0x3C9), 0);
    EXPECT_EQ(inportb(0x3C9), 42);
  }
  EXPECT_NE(status[1], 0xFF) << "the chip answers the status port";
  EXPECT_EQ(status[0], status[1]);
  ASSERT_GT(soundtest::Peak(heard[0], 0, heard[0].size()), 1000);
  EXPECT_EQ(heard[0], heard[1]) << "the same samples from sample 0";
}

void ExpectWellFormed(const Wav& w) {
  EXPECT_EQ(w.riff, "RIFF");
  EXPECT_EQ(w.wave, "WAVE");
  EXPECT_EQ(w.fmt, "fmt ");
  EXPECT_EQ(w.fmt_size, 16u);
  EXPECT_EQ(w.format, 1) << "PCM";
  EXPECT_EQ(w.channels, 1);
  EXPECT_EQ(w.rate, uint32_t(kSampleRate));
  EXPECT_EQ(w.byte_rate, uint32_t(kSampleRate) * 2);
  EXPECT_EQ(w.block_align, 2);
  EXPECT_EQ(w.bits, 16);
  EXPECT_EQ(w.data, "data");
  EXPECT_EQ(w.data_size, w.file_size - 44) << "the data size covers the file";
  EXPECT_EQ(w.riff_size, w.file_size - 8);
}

class RecordingTest : public SoundTest {
 protected:
  // In this process's own scratch folder: the same test of another build
  // may run at the same time.
  std::string Path(const char* name) { return testkit::TempPath(std::string("sound_test_") + name + ".wav"); }
  void Record(const std::string& path) {
    platform::sound::stop();
    std::string error;
    ASSERT_TRUE(platform::sound::start({false, path}, error)) << error;
  }
  void TearDown() override { platform::sound::stop(); }
};

TEST_F(RecordingTest, HoldsExactlyWhatWasRendered) {
  const std::string path = Path("whole");
  Record(path);
  for (int16_t f : {577, 385}) PlayNote(f, 300);
  delay(200);
  const std::vector<int16_t> played = rendered();
  platform::sound::stop();
  const Wav w = ReadWav(path);
  ExpectWellFormed(w);
  EXPECT_EQ(w.samples, played);
}

TEST_F(RecordingTest, FileOnDiskIsValidWhileStillRecording) {
  const std::string path = Path("running");
  Record(path);
  PlayNote(577, 1500);
  PlayNote(611, 100);   // a write after more than a second: the render reaches the disk
  const Wav w = ReadWav(path);
  ExpectWellFormed(w);
  EXPECT_GE(w.samples.size(), std::size_t(kSampleRate)) << "at most the last second is missing";
  const std::vector<int16_t> played = rendered();
  ASSERT_LE(w.samples.size(), played.size());
  EXPECT_TRUE(std::equal(w.samples.begin(), w.samples.end(), played.begin()));
}

TEST_F(RecordingTest, RecordingThatCannotBeWrittenFailsTheStart) {
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {testkit::TempPath("no_such_dir/x.wav"), "No such file"},
      {"/dev/full", "No space left"},   // opens, but the header does not fit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    platform::sound::stop();
    std::string error;
    EXPECT_FALSE(platform::sound::start({false, c.path}, error));
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST_F(RecordingTest, AResetGoesOnRecordingInTheSameFile) {
  const std::string path = Path("reset");
  Record(path);
  PlayNote(577, 100);
  std::vector<int16_t> played = rendered();
  platform::reset_machine();
  PlayNote(385, 100);
  const std::vector<int16_t> after = rendered();
  played.insert(played.end(), after.begin(), after.end());
  platform::sound::stop();
  EXPECT_EQ(ReadWav(path).samples, played) << "both runs, one after the other";
}

}   // namespace
