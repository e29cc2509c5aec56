// SPDX-License-Identifier: GPL-2.0-or-later
// The gallery on the headless machine: it starts, a click chooses a switch,
// a drag moves the frame, and closing the window ends it with code 0.
#include "gallery.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cp866.h"
#include "gswitch.h"
#include "mouse_1.h"
#include "platform/headless.h"
#include "platform/i18n.h"
#include "support/files.h"

namespace {

namespace hl = platform::headless;

// The mark of a switch item at (x, y) against one of the tables.
bool MarkIs(int x, int y, const uint8_t* mark) {
  for (int r = 0; r < 13; ++r)
    for (int c = 0; c < 13; ++c)
      if (hl::pixel(x + c, y + r) != mark[r * 13 + c]) return false;
  return true;
}

int CountInColumn(int x, int y, int y1, int color) {
  int n = 0;
  for (int py = y; py <= y1; ++py) n += hl::pixel(x, py) == color;
  return n;
}

constexpr int kParkX = 320, kParkY = 330;   // over the text window, away from every check

void ClickAt(int x, int y) {
  hl::mouse_to(x, y);
  hl::idle(3);
  hl::mouse_button(0, true);
  hl::idle(3);
  hl::mouse_button(0, false);
  hl::idle(3);
  hl::mouse_to(kParkX, kParkY);
  hl::idle(3);
}

TEST(Gallery, SwitchChoiceFrameDragAndClose) {
  hl::reset();
  // Each phase runs once the gallery has taken in all input of the one before.
  std::vector<std::function<void()>> phases = {
      [] {
        EXPECT_TRUE(MarkIs(444, 114, ClickedSwitchBitMap)) << "the third interval starts chosen";
        EXPECT_TRUE(MarkIs(444, 58, SwitchBitMap));
        ClickAt(450, 64);
      },
      [] {
        EXPECT_TRUE(MarkIs(444, 58, ClickedSwitchBitMap)) << "a click chooses the first interval";
        EXPECT_TRUE(MarkIs(444, 114, SwitchBitMap)) << "and the previous choice looks normal again";
        EXPECT_GT(CountInColumn(262, 188, 214, 4), 0) << "the frame's left edge is dotted red";
        hl::mouse_to(300, 200);   // inside the frame
        hl::idle(3);
        hl::mouse_button(0, true);
        hl::idle(3);
        hl::mouse_to(330, 202);
        hl::idle(3);
        hl::mouse_button(0, false);
        hl::idle(3);
        hl::mouse_to(kParkX, kParkY);
        hl::idle(3);
      },
      [] {
        EXPECT_EQ(CountInColumn(262, 188, 214, 4), 0) << "the old left edge shows the canvas again";
        EXPECT_GT(CountInColumn(292, 190, 216, 4), 0) << "the frame moved by (30, 2)";
        hl::close_window();
      },
  };
  std::size_t next = 0;
  int quiet = 0;
  hl::on_poll([&] {
    if (M == nullptr || M->mouse_state != 1 || next >= phases.size()) return;
    if (hl::pending_events() != 0) {
      quiet = 0;
      return;
    }
    if (++quiet < 5) return;
    quiet = 0;
    phases[next++]();
  });
  hl::set_idle_limit(600'000'000'000ULL);
  EXPECT_EQ(gallery::GalleryProgram(), 0);
  hl::on_poll(nullptr);
  EXPECT_EQ(next, phases.size());
  EXPECT_EQ(M, nullptr);
}

// The samples go to a folder made for the run, never to one of a name known
// in advance: there someone else's links would have taken them (here a
// folder of the old name, tonmera-gallery-UID, with a link planted for the
// text sample). Nothing of the run stays behind.
TEST(Gallery, TheSamplesGoToAFolderOfTheRunsOwn) {
  testkit::ScratchFolder tmp{"gallery-tmp"};
  const std::filesystem::path planted = tmp.Path() / ("tonmera-gallery-" + std::to_string(getuid()));
  std::filesystem::create_directory(planted);
  const std::string victim = (tmp.Path() / "victim").string();
  testkit::WriteFile(victim, "someone's file");
  std::filesystem::create_symlink(victim, planted / "readme.txt");
  const char* was = std::getenv("TMPDIR");
  const std::string before = was != nullptr ? was : "";
  setenv("TMPDIR", tmp.Path().c_str(), 1);
  hl::reset();
  int polls = 0;
  hl::on_poll([&] {
    if (M != nullptr && M->mouse_state == 1 && ++polls == 5) hl::close_window();
  });
  hl::set_idle_limit(600'000'000'000ULL);
  const int code = gallery::GalleryProgram();
  hl::on_poll(nullptr);
  if (was != nullptr) {
    setenv("TMPDIR", before.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(testkit::ReadFile(victim), "someone's file");
  EXPECT_TRUE(std::filesystem::is_symlink(planted / "readme.txt"));
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(tmp.Path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{planted.filename().string(), "victim"}));
}

// The texts the gallery draws before the first input, in the catalog given
// (nothing: the original).
std::vector<hl::DrawnText> FirstScreenTexts(std::optional<platform::MoCatalog> catalog) {
  hl::reset();
  i18n::use(std::move(catalog), "xx");
  hl::record_texts(true);
  std::vector<hl::DrawnText> texts;
  hl::on_poll([&] {
    if (M == nullptr || M->mouse_state != 1 || !texts.empty()) return;
    texts = hl::drawn_texts();
    hl::close_window();
  });
  hl::set_idle_limit(600'000'000'000ULL);
  EXPECT_EQ(gallery::GalleryProgram(), 0);
  hl::on_poll(nullptr);
  hl::record_texts(false);
  i18n::use(std::nullopt);
  return texts;
}

// The English gallery: every text inside the panel and the button it is
// drawn in, none running into another, none left in Russian.
TEST(Gallery, InEnglishEveryTextStaysInItsPanel) {
  const i18n::Choice c = i18n::choose({"en"}, i18n::locale_folders());
  ASSERT_EQ(c.language, "en");
  std::string error;
  auto catalog = platform::MoCatalog::load(c.path, error);
  ASSERT_TRUE(catalog) << error;
  const std::vector<hl::DrawnText> original = FirstScreenTexts(std::nullopt);
  const std::vector<hl::DrawnText> english = FirstScreenTexts(std::move(catalog));
  ASSERT_FALSE(english.empty());
  // Everything translated: no Cyrillic letter is left, where the original has many.
  auto cyrillic = [](const hl::DrawnText& t) {
    for (const unsigned char b : t.text)
      if ((b >= 0x80 && b <= 0xAF) || (b >= 0xE0 && b <= 0xF1)) return true;
    return false;
  };
  EXPECT_GT(std::count_if(original.begin(), original.end(), cyrillic), 20);
  for (const hl::DrawnText& t : english) EXPECT_FALSE(cyrillic(t)) << cp866::to_utf8(t.text);
  struct Box {
    int x, y, x1, y1;
  };
  const Box boxes[] = {{6, 24, 211, 238},  {216, 24, 421, 238},  {426, 24, 633, 238},
                       {6, 242, 211, 454}, {216, 242, 421, 454}, {426, 242, 633, 454},
                       {16, 54, 106, 76},  {112, 54, 202, 76},   {16, 84, 202, 106}};
  auto apart = [](const hl::DrawnText& t, const Box& b) {
    return t.x1 < b.x || t.x > b.x1 || t.y1 < b.y || t.y > b.y1;
  };
  auto inside = [](const hl::DrawnText& t, const Box& b) {
    return t.x >= b.x && t.x1 <= b.x1 && t.y >= b.y && t.y1 <= b.y1;
  };
  for (const hl::DrawnText& t : english) {
    SCOPED_TRACE(cp866::to_utf8(t.text));
    EXPECT_TRUE(t.x >= 0 && t.x1 < 640 && t.y >= 0 && t.y1 < 480);
    for (const Box& b : boxes)
      EXPECT_TRUE(inside(t, b) || apart(t, b))
          << "crosses the edge of (" << b.x << ", " << b.y << ")-(" << b.x1 << ", " << b.y1 << ")";
    for (const hl::DrawnText& u : english) {
      if (&u == &t || u.text == t.text || (u.x == t.x && u.y == t.y)) continue;
      EXPECT_TRUE(apart(t, Box{u.x, u.y, u.x1, u.y1})) << "overlaps " << cp866::to_utf8(u.text);
    }
  }
}

}   // namespace
