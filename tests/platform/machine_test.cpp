// SPDX-License-Identifier: GPL-2.0-or-later
// The machine clock, polling points and window close, the mouse driver, the
// port bus with the VGA colour table, and the run-time services.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "bgi.h"
#include "console.h"
#include "dosrt.h"
#include "mousedrv.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "platform/program.h"
#include "ports.h"

namespace hl = platform::headless;
using platform::now_ns;

namespace {

// Drives the simulated machine from both sides: host input and scripted events go in, then the
// calls a DOS program would make read the result. Time is a counter in nanoseconds that service
// calls, delays and waits push forward, so expectations can name exact times. Due events are taken
// at polling points such as kbhit, getch, delay and int33, where a window close is thrown too. The
// clock, input queue, palette, screen and port trace are shared by the whole process, so the reset
// before each test is what lets its times count from zero.
class Machine : public ::testing::Test {
 protected:
  void SetUp() override { hl::reset(); }
};

// Loads the function number and two arguments, calls the driver and hands back the registers it
// filled in. BX keeps its MouseRegs default, so tests of functions that take a button there build
// the registers themselves. Each call charges kDriverCallNs and is a polling point, so it can take
// an event or throw WindowClosed.
dos::MouseRegs Mouse(uint16_t fn, uint16_t cx = 0, uint16_t dx = 0) {
  dos::MouseRegs r;
  r.ax = fn;
  r.cx = cx;
  r.dx = dx;
  dos::int33(r);
  return r;
}

// ---- Clock --------------------------------------------------------------

TEST_F(Machine, DelayAdvancesExactlyItsMillisecondsWithoutSleeping) {
  const auto wall = std::chrono::steady_clock::now();
  delay(20000);
  const auto spent = std::chrono::steady_clock::now() - wall;
  EXPECT_EQ(now_ns(), 20'000'000'000u);
  // A delay that slept would take the 20 s it charges; one that does not
  // takes microseconds, however busy the machine.
  EXPECT_LT(spent, std::chrono::seconds(10));
}

TEST_F(Machine, EveryServiceCallChargesItsCost) {
  struct Case {
    const char* name;
    void (*call)();
    uint64_t cost;
  };
  // The clock moves by fixed charges and not by the work done: filling the whole screen costs
  // nothing, while a single port access costs kPortAccessNs. The lambdas capture nothing, which
  // lets them convert to the plain function pointers in Case.
  const Case cases[] = {
      {"kbhit", [] { kbhit(); }, platform::kDriverCallNs},
      {"int33", [] { Mouse(3); }, platform::kDriverCallNs},
      {"outportb", [] { outportb(0x300, 1); }, platform::kPortAccessNs},
      {"inportb", [] { inportb(0x300); }, platform::kPortAccessNs},
      {"delay(0)", [] { delay(0); }, 0},
      {"delay(7)", [] { delay(7); }, 7'000'000},
      {"drawing", [] { bar(0, 0, 639, 479); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The clock runs on from case to case, so the cost is taken as a difference.
    const uint64_t before = now_ns();
    c.call();
    EXPECT_EQ(now_ns() - before, c.cost);
  }
}

TEST_F(Machine, DelayPollsAtLeastEveryFiveMilliseconds) {
  std::vector<uint64_t> polls;
  // Notes the machine time at which each poll happens during the delay.
  hl::on_poll([&] { polls.push_back(now_ns()); });
  delay(23);
  ASSERT_FALSE(polls.empty());
  // Starting from 0 puts the first poll under the same limit as the gaps between polls. With gaps
  // of at most 5 ms, 23 ms takes five polls or more, for example at 5, 10, 15, 20 and 23.
  uint64_t last = 0;
  for (uint64_t t : polls) {
    EXPECT_LE(t - last, 5'000'000u);
    last = t;
  }
  // The shorter last step has to poll as well, at the very end of the wait and not just at 20 ms.
  EXPECT_EQ(polls.back(), 23'000'000u);
}

TEST_F(Machine, ClockTicksEighteenPointTwoTimesASecond) {
  struct Case {
    uint64_t ms;
    int32_t ticks;
  };
  // Ticks are the elapsed time times 18.2, rounded down: 54 ms gives 0.98 and so 0, 55 ms gives
  // 1.001 and so 1. The hour pins the rate, as 3600 * 18.2 is exactly 65520 and a slightly
  // different rate would show there.
  const Case cases[] = {{0, 0}, {54, 0}, {55, 1}, {1000, 18}, {5000, 91}, {3'600'000, 65520}};
  uint64_t at = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ms << " ms");
    // Charges just the step from the previous case, so the cases must stay in rising order: a
    // smaller time would wrap the unsigned subtraction into a huge charge.
    platform::charge_ns(c.ms * 1'000'000 - at);
    at = c.ms * 1'000'000;
    EXPECT_EQ(dos::clock(), c.ticks);
  }
}

TEST_F(Machine, TimeCountsMachineSecondsFromAFixedBase) {
  // Starts at -1 so that the 0 found afterwards proves the call wrote through the pointer.
  int32_t stored = -1;
  EXPECT_EQ(dos::time(&stored), 0);
  EXPECT_EQ(stored, 0);
  // Two and a half seconds read as 2, since part seconds are dropped. A null pointer is accepted
  // and just the return value is given.
  platform::charge_ns(2'500'000'000);
  EXPECT_EQ(dos::time(nullptr), 2);
}

TEST_F(Machine, AdvanceToOnlyMovesForward) {
  platform::advance_to_ns(1000);
  EXPECT_EQ(now_ns(), 1000u);
  // A time already passed is ignored. If it set the clock back, differences between unsigned times
  // would wrap.
  platform::advance_to_ns(500);
  EXPECT_EQ(now_ns(), 1000u);
}

TEST_F(Machine, RandIsAFifteenBitGeneratorThatRepeatsFromItsSeed) {
  dos::srand(1234);
  std::vector<int> first;
  bool high_bit_seen = false;
  for (int i = 0; i < 1000; ++i) {
    const int r = dos::rand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
    // Remembers whether the top one of the 15 bits was ever set; the range checks alone would also
    // pass for a generator that stays below 16384.
    high_bit_seen |= r >= 16384;
    first.push_back(r);
  }
  EXPECT_TRUE(high_bit_seen);
  dos::srand(1234);
  // The same seed has to bring back the whole run of 1000 values in order, not just the first of
  // them.
  for (int expected : first) ASSERT_EQ(dos::rand(), expected);
  dos::srand(1235);
  EXPECT_NE(dos::rand(), first[0]);
}

TEST_F(Machine, ExitUnwindsWithItsCode) {
  try {
    // The exit is an exception that unwinds the program's stack, so the test process lives on and
    // the code can be read from what was caught. Getting past the try block means the call came
    // back, which is a failure.
    dos::exit(3);
  } catch (const dos::ProgramExit& e) {
    EXPECT_EQ(e.code, 3);
    return;
  }
  ADD_FAILURE() << "dos::exit returned";
}

// ---- Window close -------------------------------------------------------

TEST_F(Machine, CloseIsThrownOnceFromAWaitingGetchThenWaitsEndAtOnce) {
  // The close is due at 2 ms of machine time. No key is queued, so getch moves the clock on until
  // the close falls due and throws from inside the wait.
  hl::close_window(2'000'000);
  EXPECT_THROW(getch(), platform::WindowClosed);
  EXPECT_GE(now_ns(), 2'000'000u);
  // Once the close has been thrown, getch gives 27 (Esc) without waiting and kbhit reports a key,
  // so a program's loops that wait for a key come to an end while it shuts down.
  EXPECT_EQ(getch(), 27);
  EXPECT_NE(kbhit(), 0);
  const uint64_t t = now_ns();
  delay(1000);
  EXPECT_EQ(now_ns(), t) << "delay after the close charges nothing";
  EXPECT_NO_THROW(Mouse(3));
  EXPECT_NO_THROW(getch());
}

TEST_F(Machine, CloseReachesEveryKindOfPollingPoint) {
  struct Case {
    const char* name;
    void (*wait)();
  };
  const Case cases[] = {
      {"kbhit", [] { kbhit(); }},
      {"int33", [] { Mouse(0x0B); }},
      {"delay", [] { delay(50); }},
      {"getch", [] { getch(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A close is thrown once per machine, so each kind of wait needs a fresh one. The first call
    // must throw and the second must return normally.
    hl::reset();
    platform::host_close();
    EXPECT_THROW(c.wait(), platform::WindowClosed);
    EXPECT_NO_THROW(c.wait());
  }
}

TEST_F(Machine, IdleLimitClosesAProgramThatWaitsForever) {
  hl::key('a');
  // The queued key is delivered as usual; it is the second getch, with nothing left to come, that
  // runs into the limit.
  hl::set_idle_limit(10'000'000);
  EXPECT_EQ(getch(), 'a');
  EXPECT_THROW(getch(), platform::WindowClosed);
  EXPECT_GT(now_ns(), 10'000'000u);
  // The wait may overshoot the limit by less than two driver calls, so it must move the clock in
  // small steps.
  EXPECT_LT(now_ns(), 10'000'000u + 2 * platform::kDriverCallNs);
}

// ---- Scripted input -----------------------------------------------------

TEST_F(Machine, ScriptedEventsApplyOnePerPollingPointInOrder) {
  hl::key('a');
  hl::idle(2);
  hl::key('b');
  hl::key('c', 0, 1'000'000);
  // Two keys, two idle polls and the timed key make five events, because idle(2) counts as two.
  EXPECT_EQ(hl::pending_events(), 5u);
  // Each kbhit takes one event: 'a', the two idles, then 'b'. The fifth call leaves 'c' in the
  // queue, as its 1 ms has not come yet.
  for (size_t left : {4u, 3u, 2u, 1u, 1u}) {
    kbhit();
    EXPECT_EQ(hl::pending_events(), left);
  }
  EXPECT_LT(now_ns(), 1'000'000u);
  std::string keys;
  // While events are pending the condition stops at its first half, and the kbhit in the body does
  // the polling that moves the clock towards 'c'. Once the queue is empty, the second half keeps
  // the loop going until the last key is read.
  while (hl::pending_events() || kbhit())
    if (kbhit()) keys += char(getch());
  EXPECT_EQ(keys, "abc");
  EXPECT_GE(now_ns(), 1'000'000u);
}

TEST_F(Machine, TimedEventsWaitBehindEarlierOnes) {
  hl::key('x', 0, 5'000'000);
  hl::key('y');   // untimed, but queued after the timed one
  delay(4);
  // At about 4 ms neither key is there: 'x' is not due and 'y' may not overtake it. The next 2 ms
  // pass the 5 ms mark and release both in order.
  EXPECT_EQ(kbhit(), 0);
  delay(2);
  EXPECT_EQ(getch(), 'x');
  EXPECT_EQ(getch(), 'y');
}

TEST_F(Machine, TextIsOneKeyEventPerCharacter) {
  // Two letters are four bytes in UTF-8 but make two key events, each carrying the letter's code
  // page 866 byte, 0x84 and 0xAE.
  hl::text("До");
  EXPECT_EQ(hl::pending_events(), 2u);
  EXPECT_EQ(getch(), 0x84);
  EXPECT_EQ(getch(), 0xAE);
}

TEST_F(Machine, PollHookRunsAfterTheDueEventAndMayQueueMore) {
  int polls = 0;
  hl::mouse_to(30, 40);
  hl::on_poll([&] {
    ++polls;
    if (polls == 1) {
      EXPECT_EQ(platform::driver_mouse_x(), 30) << "the event came first";
      hl::key('q');
    }
    kbhit();   // polls from the hook do not run it again, but do take events
  });
  EXPECT_EQ(getch(), 'q');
  EXPECT_EQ(polls, 1) << "the hook's own kbhit took the key it queued";
}

// ---- Mouse driver -------------------------------------------------------

TEST_F(Machine, MouseMotionCountsAreTheMovementSinceTheLastRead) {
  struct Step {
    int x, y;         // host pointer moves here
    int16_t cx, dx;   // then function 0x0B reads
  };
  // Each expected pair is the new position less the previous one: from 10,5 to 3,100 gives -7 and
  // 95. Staying in place gives 0,0, since a read uses up the motion.
  const Step steps[] = {{0, 0, 0, 0}, {10, 5, 10, 5}, {10, 5, 0, 0}, {3, 100, -7, 95}, {639, 479, 636, 379}};
  for (const auto& s : steps) {
    SCOPED_TRACE(::testing::Message() << "to " << s.x << "," << s.y);
    platform::host_mouse_position(s.x, s.y);
    const auto r = Mouse(0x0B);
    // The registers are unsigned, so a move to the left comes back as a large number, -7 as
    // 0xFFF9; the cast restores the sign.
    EXPECT_EQ(int16_t(r.cx), s.cx);
    EXPECT_EQ(int16_t(r.dx), s.dx);
  }
}

TEST_F(Machine, MouseButtonsAndPosition) {
  struct Case {
    int button;
    bool down;
    uint16_t bits;
  };
  // Buttons 0, 1 and 2 stand for bits 1, 2 and 4. The held state carries over from row to row, so
  // order matters: 1, then 1+2 = 3, then 2 once button 0 is up, then 2+4 = 6.
  const Case cases[] = {{0, true, 1}, {1, true, 3}, {0, false, 2}, {2, true, 6}, {1, false, 4}, {2, false, 0}};
  platform::host_mouse_position(123, 456);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "button " << c.button << (c.down ? " down" : " up"));
    hl::mouse_button(c.button, c.down);
    const auto r = Mouse(3);
    EXPECT_EQ(r.bx, c.bits);
    EXPECT_EQ(r.cx, 123);
    EXPECT_EQ(r.dx, 456);
  }
}

// A tap (press and release between two driver calls of a polling loop) must
// still be seen as held once, or a touchpad click on a button is lost.
TEST_F(Machine, AQuickTapIsReportedHeldOnceThenReleased) {
  // Without this call the tap below would be dropped, because a tap is kept just for a program
  // that is already polling the buttons.
  Mouse(3);   // the program polls the buttons
  platform::host_mouse_button(0, true);
  platform::host_mouse_button(0, false);
  EXPECT_EQ(Mouse(3).bx, 1);
  EXPECT_EQ(Mouse(3).bx, 0);

  // A press that was already reported releases at once.
  platform::host_mouse_button(1, true);
  EXPECT_EQ(Mouse(3).bx, 2);
  platform::host_mouse_button(1, false);
  EXPECT_EQ(Mouse(3).bx, 0);

  // Press, release and press again before a call: still held afterwards.
  platform::host_mouse_button(0, true);
  platform::host_mouse_button(0, false);
  platform::host_mouse_button(0, true);
  // The last press is a real hold, so reading it once must not turn it into a release.
  EXPECT_EQ(Mouse(3).bx, 1);
  EXPECT_EQ(Mouse(3).bx, 1);
}

// Functions 5 and 6 count each button's presses and releases since their
// last call and keep where the last one was, whatever function 3 reported.
TEST_F(Machine, PressAndReleaseDataCountAndKeepTheLastPlace) {
  struct Host {
    int x, y, button;
    bool down;
  };
  // The left button goes down at 10,20 and 30,40 and up at 10,20 and 50,60, and the repeated
  // release changes nothing. The right button goes down once, at 30,41, and stays down.
  const Host host[] = {{10, 20, 0, true}, {10, 20, 0, false}, {30, 40, 0, true},
                       {30, 41, 1, true}, {50, 60, 0, false}, {50, 60, 0, false}};
  Mouse(3);
  for (const Host& h : host) {
    platform::host_mouse_position(h.x, h.y);
    platform::host_mouse_button(h.button, h.down);
  }
  struct Ask {
    uint16_t fn, button;
    uint16_t count, x, y;
  };
  // Asking clears the count of that button for that function alone, so the order of the rows
  // matters: the last row asks again for left presses and gets 0 with the old place. A button
  // never released reports place 0,0.
  const Ask asks[] = {
      {5, 0, 2, 30, 40}, {6, 0, 2, 50, 60},                      // a repeated release is no second release
      {5, 1, 1, 30, 41}, {6, 1, 0, 0, 0},   {5, 0, 0, 30, 40},   // counted since the last call; the place stays
  };
  for (const Ask& a : asks) {
    SCOPED_TRACE(::testing::Message() << "function " << a.fn << ", button " << a.button);
    dos::MouseRegs r;
    r.ax = a.fn;
    r.bx = a.button;
    dos::int33(r);
    // Bit 2 is the right button still held and bit 1 the left tap not yet reported. The sum stays
    // 3 through all five calls, so functions 5 and 6 do not use up the tap.
    EXPECT_EQ(r.ax, 3) << "button bits: the quick tap of the left one is still owed to function 3";
    EXPECT_EQ(r.bx, a.count);
    EXPECT_EQ(r.cx, a.x);
    EXPECT_EQ(r.dx, a.y);
  }
}

// A tap made while the program reads no buttons (notes playing, the check
// window's key wait) is gone by the time it polls again, as on DOS: kept, it
// would replay the click afterwards (a second exercise, the check window
// opened again). A press still held by then is seen.
TEST_F(Machine, ATapWhileTheProgramIsBusyIsNotReplayed) {
  struct Case {
    const char* name;
    void (*before)();         // what the program did since its last look at the buttons
    bool release;             // the button is let go before the next function 3
    uint16_t first, second;   // what the next two function-3 calls report
  };
  // A delay or a kbhit after the last function 3 marks the program as busy and the tap is dropped;
  // reading motion with 0x0B does not. Reading motion is no substitute for polling the buttons
  // either, as the fourth case shows.
  const Case cases[] = {
      {"tap in a polling loop",
       [] {
         Mouse(3);
         Mouse(0x0B);
       },
       true, 1, 0},
      {"tap during a note",
       [] {
         Mouse(3);
         delay(400);
       },
       true, 0, 0},
      {"tap during a key wait",
       [] {
         Mouse(3);
         kbhit();
       },
       true, 0, 0},
      {"tap before the buttons were ever polled", [] { Mouse(0x0B); }, true, 0, 0},
      {"press held through a note",
       [] {
         Mouse(3);
         delay(400);
       },
       false, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hl::reset();
    c.before();
    platform::host_mouse_button(0, true);
    if (c.release) platform::host_mouse_button(0, false);
    EXPECT_EQ(Mouse(3).bx, c.first);
    // The second read tells a kept tap, which gives 1 and then 0, from a button still held, which
    // gives 1 both times.
    EXPECT_EQ(Mouse(3).bx, c.second);
  }
}

// Stands in for the host's window and keeps the last place the driver moved the pointer to; -1
// means it was never told.
class WarpRecorder : public platform::Backend {
 public:
  int x = -1, y = -1;
  void mouse_warped(int wx, int wy) override {
    x = wx;
    y = wy;
  }
};

TEST_F(Machine, SetPositionMovesThePointerWithoutCountingMotion) {
  WarpRecorder rec;
  platform::set_backend(&rec);
  platform::host_mouse_position(50, 60);
  Mouse(4, 200, 100);
  EXPECT_EQ(rec.x, 200);
  EXPECT_EQ(rec.y, 100);
  EXPECT_EQ(platform::driver_mouse_x(), 200);
  auto r = Mouse(3);
  EXPECT_EQ(r.cx, 200);
  EXPECT_EQ(r.dx, 100);
  r = Mouse(0x0B);
  EXPECT_EQ(int16_t(r.cx), 50) << "motion made before the move is still owed";
  EXPECT_EQ(int16_t(r.dx), 60);
  // Motion is now measured from the place set by function 4: 205 - 200 = 5 and 98 - 100 = -2.
  // Measured from the old 50,60 it would be 155 and 38.
  platform::host_mouse_position(205, 98);
  r = Mouse(0x0B);
  EXPECT_EQ(int16_t(r.cx), 5);
  EXPECT_EQ(int16_t(r.dx), -2);
  // The machine holds a pointer to a local object, so it has to be taken back before rec goes out
  // of scope. The checks above are EXPECTs, which do not leave the test early.
  platform::set_backend(nullptr);
}

TEST_F(Machine, UnknownMouseFunctionsLeaveTheRegisters) {
  dos::MouseRegs r;
  r.ax = 0x21;
  r.bx = 1;
  r.cx = 2;
  r.dx = 3;
  dos::int33(r);
  EXPECT_EQ(r.ax, 0x21);
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.cx, 2);
  EXPECT_EQ(r.dx, 3);
}

// ---- Ports --------------------------------------------------------------

class Latch : public dos::PortDevice {
 public:
  uint8_t value = 0x42;
  uint8_t read(uint16_t) override { return value; }
  void write(uint16_t, uint8_t v) override { value = v; }
};

TEST_F(Machine, PortBusRoutesToAttachedDevicesAndTracesEveryAccess) {
  Latch latch;
  // The range includes both ends. The handle is declared after the device and so is destroyed
  // first, giving up the ports while the device still exists.
  dos::PortHandle handle(0x300, 0x301, &latch);
  hl::trace_ports(true);
  EXPECT_EQ(inportb(0x2FF), 0xFF) << "unconnected";
  outportb(0x2FF, 9);
  outportb(0x301, 7);
  EXPECT_EQ(inportb(0x300), 7);
  handle.uninstall();
  EXPECT_EQ(inportb(0x300), 0xFF);
  const auto& t = hl::port_trace();
  ASSERT_EQ(t.size(), 5u);
  // An access is stamped after its own 600 ns are charged, so the first stands at 600 and the
  // fifth at 3000. Accesses to unconnected ports are charged and traced like the others.
  const hl::PortAccess expected[] = {{0x2FF, 0xFF, false, 600},
                                     {0x2FF, 9, true, 1200},
                                     {0x301, 7, true, 1800},
                                     {0x300, 7, false, 2400},
                                     {0x300, 0xFF, false, 3000}};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(::testing::Message() << "access " << i);
    EXPECT_EQ(t[i].port, expected[i].port);
    EXPECT_EQ(t[i].value, expected[i].value);
    EXPECT_EQ(t[i].write, expected[i].write);
    EXPECT_EQ(t[i].t_ns, expected[i].t_ns);
  }
  hl::clear_port_trace();
  EXPECT_TRUE(hl::port_trace().empty());
  hl::trace_ports(false);
  inportb(0x300);
  EXPECT_TRUE(hl::port_trace().empty());
}

TEST_F(Machine, PortHandleGivesBackItsPortsWhenItGoes) {
  Latch first, second;
  first.value = 1;
  second.value = 2;
  {
    dos::PortHandle a(0x300, 0x302, &first);
    {
      // A later handle takes the ports it covers; the first keeps the rest.
      dos::PortHandle b(0x301, 0x301, &second);
      EXPECT_EQ(inportb(0x300), 1);
      EXPECT_EQ(inportb(0x301), 2);
      EXPECT_EQ(inportb(0x302), 1);
    }
    EXPECT_EQ(inportb(0x301), 0xFF) << "gone with the handle that held it";
    EXPECT_EQ(inportb(0x300), 1) << "the first handle's own ports stay";
    // Installed again elsewhere: off the old ports.
    a.install(0x310, 0x310, &first);
    EXPECT_EQ(inportb(0x300), 0xFF);
    EXPECT_EQ(inportb(0x310), 1);
  }
  EXPECT_EQ(inportb(0x310), 0xFF);
}

TEST_F(Machine, ColourTableReadsBackThroughTheDac) {
  struct Case {
    int index;
    std::array<uint8_t, 3> rgb;
  };
  // Components run from 0 to 63. The entries picked above 15 repeat the first sixteen: 16 is as 0,
  // 22 as 6 and 255 as 15.
  const Case standard[] = {{0, {0, 0, 0}},    {1, {0, 0, 42}},   {6, {42, 21, 0}},   {7, {42, 42, 42}},
                           {8, {21, 21, 21}}, {9, {21, 21, 63}}, {14, {63, 63, 21}}, {15, {63, 63, 63}},
                           {16, {0, 0, 0}},   {22, {42, 21, 0}}, {255, {63, 63, 63}}};
  outportb(dos::kDacPixelMask, 0xFF);
  for (const auto& c : standard) {
    SCOPED_TRACE(::testing::Message() << "entry " << c.index);
    outportb(dos::kDacReadIndex, uint8_t(c.index));
    // Reading this port gives the state of the DAC, not the index: 3 after a read index was set, 0
    // after a write index.
    EXPECT_EQ(inportb(dos::kDacReadIndex), 3);
    // Three reads give red, green and blue in turn. A braced list is evaluated from left to right,
    // which keeps them in order; as function arguments they could be read in any order.
    const std::array<uint8_t, 3> got{inportb(dos::kDacData), inportb(dos::kDacData), inportb(dos::kDacData)};
    EXPECT_EQ(got, c.rgb);
    EXPECT_EQ(hl::palette_entry(c.index), c.rgb);
  }
  EXPECT_EQ(inportb(dos::kDacPixelMask), 0xFF);
}

TEST_F(Machine, DacWritesAndSetrgbpaletteShareOneTable) {
  outportb(dos::kDacWriteIndex, 4);
  EXPECT_EQ(inportb(dos::kDacReadIndex), 0) << "write state";
  // After three bytes the index moves on by itself, so six fill two entries. Just the low six bits
  // of a byte count: 0xC3 is stored as 3.
  for (uint8_t v : {1, 2, 0xC3, 4, 5, 6}) outportb(dos::kDacData, v);   // entries 4 and 5
  EXPECT_EQ(hl::palette_entry(4), (std::array<uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(hl::palette_entry(5), (std::array<uint8_t, 3>{4, 5, 6}));
  setrgbpalette(200, 7, 8, 9);
  outportb(dos::kDacReadIndex, 199);
  std::vector<uint8_t> got;
  for (int i = 0; i < 6; ++i) got.push_back(inportb(dos::kDacData));
  EXPECT_EQ(got, (std::vector<uint8_t>{42, 42, 42, 7, 8, 9})) << "the read index moves on to 200";
}

TEST_F(Machine, ScreenGenerationCountsChangesOnly) {
  struct Case {
    const char* name;
    void (*act)();
    bool changes;
  };
  const Case cases[] = {
      {"putpixel", [] { putpixel(1, 1, 3); }, true},
      {"getpixel", [] { getpixel(1, 1); }, false},
      {"setrgbpalette", [] { setrgbpalette(1, 2, 3, 4); }, true},
      {"DAC data write", [] { outportb(dos::kDacData, 5); }, true},
      {"cprintf", [] { cprintf("x"); }, true},
      {"gotoxy", [] { gotoxy(3, 3); }, true},
      {"cursor type", [] { _setcursortype(0); }, true},
      {"kbhit", [] { kbhit(); }, false},
      {"setcolor", [] { setcolor(3); }, false},
      {"fully clipped line", [] { line(-5, -5, -1, -1); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t before = platform::screen_generation();
    c.act();
    // Compares for a difference and not for a step of one, so a single call may raise the count
    // more than once.
    EXPECT_EQ(platform::screen_generation() != before, c.changes);
  }
}

TEST_F(Machine, ResetGivesAFreshMachine) {
  // From here to the reset, each kind of state is made different from its start value, so that
  // anything the reset misses shows in a check below.
  int gd = 0, gm = 0;
  initgraph(&gd, &gm, "");
  putpixel(5, 5, 4);
  setrgbpalette(3, 1, 1, 1);
  platform::host_key('a', 0);
  platform::host_mouse_position(9, 9);
  platform::host_mouse_button(0, true);
  hl::trace_ports(true);
  inportb(0x200);
  dos::printf("x");
  delay(10);
  hl::reset();
  EXPECT_FALSE(hl::graphics_active());
  EXPECT_EQ(hl::pixel(5, 5), 0);
  EXPECT_EQ(hl::palette_entry(3), (std::array<uint8_t, 3>{0, 42, 42}));
  EXPECT_EQ(kbhit(), 0);
  EXPECT_EQ(Mouse(3).bx, 0);
  EXPECT_EQ(Mouse(3).cx, 0);
  EXPECT_TRUE(hl::port_trace().empty());
  EXPECT_TRUE(hl::stdout_text().empty());
  EXPECT_EQ(hl::text_attr(0, 0), 0x07);
  // The three driver calls are the kbhit and the two Mouse(3) calls made since the reset. Another
  // service call added above would change this sum.
  EXPECT_EQ(now_ns(), 2 * platform::kDriverCallNs + platform::kDriverCallNs);
}

}   // namespace

namespace {

TEST_F(Machine, PollHookMayReplaceOrClearItself) {
  int first = 0, second = 0;
  std::function<void()> replacement = [&] { ++second; };
  hl::on_poll([&, n = 0]() mutable {
    ++first;
    // The hook is swapped while its own closure is still running. Polls 1 to 3 belong to it and
    // polls 4 and 5 to the replacement.
    if (++n == 3) hl::on_poll(replacement);   // state kept between calls, then swapped out
  });
  for (int i = 0; i < 5; ++i) kbhit();
  EXPECT_EQ(first, 3);
  EXPECT_EQ(second, 2);
  hl::on_poll([&] {
    ++first;
    // Clears itself on the first kbhit, so the second runs no hook and the count goes from 3 to 4
    // and no further.
    hl::on_poll(nullptr);
  });
  kbhit();
  kbhit();
  EXPECT_EQ(first, 4);
}

}   // namespace
