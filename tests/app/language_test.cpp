// SPDX-License-Identifier: GPL-2.0-or-later
// Every screen in every language: the original pixel for pixel wherever no
// catalog applies, each shipped catalog drawn through the same widgets with
// every text inside its widget and clear of the others.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "cp866.h"
#include "keyboards.h"
#include "learn/mode.h"
#include "learning_hook.h"
#include "mouse_1.h"
#include "platform/headless.h"
#include "platform/i18n.h"
#include "popups.h"
#include "quiz.h"
#include "support/files.h"
#include "support/scripted_run.h"
#include "tonquiz.h"

namespace hl = platform::headless;
namespace tq = tonquiz;
using testkit::Rect;
using testkit::Screen;
using testkit::ScriptedRun;
using namespace testkit::main_screen;

namespace {

bool PointerHidden() { return M != nullptr && M->mouse_state == 0; }

void Retype(const Rect& field, const std::string& text) {
  testkit::MoveTo(field.x + 30, field.Cy());
  testkit::Press();
  testkit::Release();
  testkit::Type(std::string("\b\b\b\b") + text + "\r");
  testkit::Park();
}

// A widget a text may be drawn in, named for the failure message.
struct Box {
  Rect r;
  const char* what;
};

// One screen of the tour: its picture, the texts drawn for it and the
// widgets they belong in.
struct Shot {
  std::string name;
  Screen screen;
  std::vector<hl::DrawnText> texts;
  std::vector<Box> boxes;
};

std::vector<Box> MainBoxes() {
  std::vector<Box> b = {{kPlay, "Play"},
                        {kPlay2, "Play2"},
                        {kExit, "Exit"},
                        {kCheck, "Check"},
                        {kKam, "Kam"},
                        {kRepeat, "Repeat"},
                        {kFirSec, "FirSec"},
                        {kLeft, "<<"},
                        {kRight, ">>"},
                        {kList, "count"},
                        {kDelay, "length"},
                        {{510, 47, 569, 70}, "indicator"},
                        {{450, 10, 630, 470}, "notes window"},
                        {{10, 400, 350, 470}, "play panel"}};
  static const char* const names[2][12] = {{"key 1.1", "key 1.2", "key 1.3", "key 1.4", "key 1.5", "key 1.6", "key 1.7",
                                            "key 1.8", "key 1.9", "key 1.10", "key 1.11", "key 1.12"},
                                           {"key 2.1", "key 2.2", "key 2.3", "key 2.4", "key 2.5", "key 2.6", "key 2.7",
                                            "key 2.8", "key 2.9", "key 2.10", "key 2.11", "key 2.12"}};
  for (int kb = 1; kb <= 2; ++kb)
    for (int k = 1; k <= 12; ++k) b.push_back({Key(kb, k), names[kb - 1][k - 1]});
  return b;
}

// The main screen's widgets and a window over them: buttons are drawn
// pressed and released as a window opens.
std::vector<Box> With(std::vector<Box> boxes, Box window) {
  boxes.push_back(window);
  return boxes;
}

std::string Describe(const hl::DrawnText& t) {
  std::ostringstream o;
  o << '"' << cp866::to_utf8(t.text) << "\" at (" << t.x << ", " << t.y << ")-(" << t.x1 << ", " << t.y1 << ")";
  return o.str();
}

// Where a shot's texts leave their widgets or run into each other; "" if nowhere.
std::string LayoutFaults(const Shot& s) {
  std::string faults;
  auto inside = [](const hl::DrawnText& t, const Rect& r) {
    return t.x >= r.x && t.x1 <= r.x1 && t.y >= r.y && t.y1 <= r.y1;
  };
  auto apart = [](int x, int y, int x1, int y1, const Rect& r) { return x1 < r.x || x > r.x1 || y1 < r.y || y > r.y1; };
  for (const hl::DrawnText& t : s.texts) {
    bool in_some = false;
    for (const Box& b : s.boxes) {
      if (inside(t, b.r)) {
        in_some = true;
      } else if (!apart(t.x, t.y, t.x1, t.y1, b.r)) {
        faults += Describe(t) + " crosses the edge of " + b.what + "\n";
      }
    }
    if (!in_some) faults += Describe(t) + " lies in no widget\n";
  }
  // A text drawn again at the same place replaces the one there, and a
  // button's caption moves by a pixel while it is held.
  for (std::size_t i = 0; i < s.texts.size(); ++i)
    for (std::size_t j = i + 1; j < s.texts.size(); ++j) {
      const hl::DrawnText &a = s.texts[i], &b = s.texts[j];
      if ((a.x == b.x && a.y == b.y) || a.text == b.text) continue;
      if (!apart(a.x, a.y, a.x1, a.y1, Rect{b.x, b.y, b.x1, b.y1}))
        faults += Describe(a) + " overlaps " + Describe(b) + "\n";
    }
  return faults;
}

// The whole tour: title screen, main screen, a count field in edit, both
// playing windows, check windows of both kinds at 1 and 18 positions, the
// credits. The same seed every time, so that runs compare pixel for pixel.
struct Tour {
  std::vector<Shot> shots;
  std::string title_row;     // row 20 of the text screen
  std::string below_title;   // row 21, where a prompt too long would go on
  std::string credits;       // what the program printed
  int code = -1;
};

Tour Take() {
  Tour tour;
  ScriptedRun s;
  tq::UseSeed(1234);
  auto shot = [&tour](const char* name, std::vector<Box> boxes) {
    return [&tour, name, boxes] { tour.shots.push_back({name, testkit::ScreenNow(), hl::drawn_texts(), boxes}); };
  };
  auto start = [](std::function<void()> input) {
    return [input] {
      hl::record_texts(true);
      input();
    };
  };
  const std::vector<Box> main = MainBoxes();
  s.Then(
      [&tour] {
        for (int c = 0; c < 80; ++c) tour.title_row += hl::text_char(c, 19);
        for (int c = 0; c < 80; ++c) tour.below_title += hl::text_char(c, 20);
        hl::record_texts(true);
        testkit::PastTitle();
      },
      shot("main screen", main));
  s.Then(start([] {
           testkit::MoveTo(kList.x + 30, kList.Cy());
           testkit::Press();
           testkit::Release();
           testkit::Type("\b\b");
         }),
         shot("count field in edit", main), [] { return hl::pending_events() == 0; });
  s.Then([] {
    testkit::Type("1\r");
    testkit::Park();
  });
  s.Then(start([] { ClickOn(kPlay); }),
         shot("note playing window", With(main, {{100, 100, 250, 180}, "playing window"})), PointerHidden);
  s.Then(nullptr);
  s.Then(start([] { ClickOn(kCheck); }), shot("note check, 1 position", With(main, {{5, 5, 445, 395}, "check window"})),
         PointerHidden);
  s.Then([] { hl::key(27); });
  s.Then(start([] { ClickOn(kPlay2); }),
         shot("interval playing window", With(main, {{200, 100, 400, 200}, "playing window"})), PointerHidden);
  s.Then(nullptr);
  s.Then(start([] { ClickOn(kCheck); }),
         shot("interval check, 1 position", With(main, {{5, 5, 445, 395}, "check window"})), PointerHidden);
  s.Then([] { hl::key(27); });
  s.Then([] { Retype(kList, "18"); });
  s.Then([] { ClickOn(kPlay); }, nullptr, PointerHidden);
  s.Then(nullptr);
  s.Then(start([] { ClickOn(kCheck); }),
         shot("note check, 18 positions", With(main, {{5, 5, 445, 395}, "check window"})), PointerHidden);
  s.Then([] { hl::key(27); });
  s.Then([] { ClickOn(kPlay2); }, nullptr, PointerHidden);
  s.Then(nullptr);
  s.Then(start([] { ClickOn(kCheck); }),
         shot("interval check, 18 positions", With(main, {{5, 5, 445, 395}, "check window"})), PointerHidden);
  s.Then([] { hl::key(27); });
  s.Then(start([] { ClickOn(kExit); }), nullptr, [] { return false; });
  tour.code = s.Run(false);
  hl::record_texts(false);
  tour.credits = hl::stdout_text();
  return tour;
}

// The learning mode's screens: the main screen with its status line, and
// the check windows of both kinds at 1 and 18 positions, every position
// answered wrong from the keyboard so that each line says what sounded.
// The window covers the screen; only its own texts are kept (those drawn
// before it, the Check button's, lie under it).
std::vector<Shot> TakeLearning() {
  std::vector<Shot> shots;
  learn::LearningMode mode({}, {});
  tq::SetLearningHook(&mode);
  ScriptedRun s;
  tq::UseSeed(1234);
  const Rect frame{tq::kLearningFrame.x, tq::kLearningFrame.y, tq::kLearningFrame.x1, tq::kLearningFrame.y1};
  auto check = [&shots, frame](const char* name) {
    return [&shots, frame, name] {
      std::vector<hl::DrawnText> texts = hl::drawn_texts();
      // The window's own texts start with its title, the first drawn in its title bar.
      std::size_t first = 0;
      while (first < texts.size() && texts[first].y > frame.y + 12) ++first;
      texts.erase(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(first));
      shots.push_back({name, testkit::ScreenNow(), texts, {{frame, "learning check window"}}});
    };
  };
  auto wrong_answers = [] {
    static constexpr char kPiano[] = "zsxdcvgbhnjm";
    std::string keys;
    for (int i = 0; i < tq::num_lists; ++i) {
      if (tq::last == 0) {
        keys += kPiano[(tq::note[i] + 2) % 12];
      } else {
        keys += kPiano[tq::note[i]];
        keys += kPiano[(tq::note2[i] + 1) % 12];   // one semitone off, whatever the wrap
      }
    }
    for (char c : keys) {
      hl::key(static_cast<uint8_t>(c));
      hl::idle(40);
    }
  };
  auto open_check = [] {
    hl::record_texts(true);
    ClickOn(kCheck);
  };
  s.Then(
      [] {
        hl::record_texts(true);
        testkit::PastTitle();
      },
      [&shots] {
        shots.push_back({"learning main screen", testkit::ScreenNow(), hl::drawn_texts(), MainBoxes()});
      });
  for (const char* count : {"1", "18"}) {
    const bool one = count[0] == '1' && count[1] == '\0';
    s.Then([count] { Retype(kList, count); });
    s.Then([] { ClickOn(kPlay); });
    s.Then(wrong_answers);
    s.Then(open_check, check(one ? "learning note check, 1 position" : "learning note check, 18 positions"),
           PointerHidden);
    s.Then([] { hl::key(27); });
    s.Then([] { ClickOn(kPlay2); });
    s.Then(wrong_answers);
    s.Then(open_check, check(one ? "learning interval check, 1 position" : "learning interval check, 18 positions"),
           PointerHidden);
    s.Then([] { hl::key(27); });
  }
  s.Then([] { ClickOn(kExit); }, nullptr, [] { return false; });
  s.Run(false);
  hl::record_texts(false);
  tq::SetLearningHook(nullptr);
  return shots;
}

// The catalog of `language` from the build folder, as the program loads it.
void UseCatalog(const std::string& language) {
  const i18n::Choice c = i18n::choose({language}, i18n::locale_folders());
  ASSERT_EQ(c.language, language) << "no catalog built for " << language;
  std::string error;
  auto catalog = platform::MoCatalog::load(c.path, error);
  ASSERT_TRUE(catalog) << error;
  i18n::use(std::move(catalog), language);
}

// The languages the build ships (po/LINGUAS).
std::vector<std::string> Shipped() {
  std::vector<std::string> out;
  std::ifstream in(TONMERA_LINGUAS);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') out.push_back(line);
  return out;
}

// Restores the environment and the original texts after each test.
class Languages : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      const char* v = std::getenv(name);
      saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    i18n::use(std::nullopt);
    tq::UseNoteNames(tq::NoteNames::FromCatalog);
  }
  static void ClearLocale() {
    for (const char* name : kVariables) unsetenv(name);
  }
  static constexpr const char* kVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

void ExpectSameTour(const Tour& want, const Tour& got) {
  ASSERT_EQ(got.shots.size(), want.shots.size());
  for (std::size_t i = 0; i < want.shots.size(); ++i) {
    SCOPED_TRACE(want.shots[i].name);
    EXPECT_EQ(testkit::Diff(want.shots[i].screen, got.shots[i].screen), "");
  }
  EXPECT_EQ(got.title_row, want.title_row);
  EXPECT_EQ(got.below_title, want.below_title);
  EXPECT_EQ(got.credits, want.credits);
  EXPECT_EQ(got.code, want.code);
}

TEST_F(Languages, TheOriginalWhereverNoCatalogApplies) {
  i18n::use(std::nullopt);
  const Tour original = Take();
  ASSERT_EQ(original.code, 0);
  ASSERT_EQ(original.shots.size(), 8u);
  // The original texts as the source has them, so that the tour compares
  // against the program as it was, not only against itself.
  EXPECT_NE(original.credits.find(cp866::from_utf8("Программисты: ")), std::string::npos);
  EXPECT_NE(original.title_row.find("Press any to continue"), std::string::npos);

  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> env;
    const char* lang;
    bool no_catalogs;
  };
  const Case cases[] = {
      {"LANG=C", {{"LANG", "C"}}, "", false},
      {"LC_ALL=POSIX over LANG=en_US.UTF-8", {{"LC_ALL", "POSIX"}, {"LANG", "en_US.UTF-8"}}, "", false},
      {"C locale ignores LANGUAGE=en", {{"LANGUAGE", "en"}, {"LANG", "C.UTF-8"}}, "", false},
      {"LANG=ru_RU.UTF-8", {{"LANG", "ru_RU.UTF-8"}}, "", false},
      {"LANGUAGE=ru:en", {{"LANGUAGE", "ru:en"}, {"LANG", "en_US.UTF-8"}}, "", false},
      {"--lang ru over LANG=en_US.UTF-8", {{"LANG", "en_US.UTF-8"}}, "ru", false},
      {"--lang xx (no such catalog)", {{"LANG", "en_US.UTF-8"}}, "xx", false},
      {"LANG=de_DE.UTF-8 (no such catalog)", {{"LANG", "de_DE.UTF-8"}}, "", false},
      {"LANG=en_US.UTF-8, no catalogs installed", {{"LANG", "en_US.UTF-8"}}, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearLocale();
    for (const auto& [name, value] : c.env) setenv(name, value, 1);
    if (c.no_catalogs) {
      const testkit::ScratchFolder empty("no_catalogs");
      const i18n::Choice choice = i18n::choose(
          i18n::requested_languages(c.lang, [](const char* n) { return std::getenv(n); }), {empty.Path().string()});
      EXPECT_EQ(choice.language, "");
      i18n::use(std::nullopt);
    } else {
      std::string error;
      EXPECT_TRUE(i18n::setup(c.lang, error)) << error;
    }
    EXPECT_EQ(i18n::language(), "");
    ExpectSameTour(original, Take());
  }
}

TEST_F(Languages, EveryShippedCatalogFitsEveryScreen) {
  const std::vector<std::string> languages = Shipped();
  ASSERT_FALSE(languages.empty());
  i18n::use(std::nullopt);
  const Tour original = Take();
  {
    SCOPED_TRACE("the original");
    for (const Shot& s : original.shots) EXPECT_EQ(LayoutFaults(s), "") << s.name;
  }
  for (const std::string& language : languages) {
    for (const tq::NoteNames names : {tq::NoteNames::FromCatalog, tq::NoteNames::Solfege, tq::NoteNames::Letters}) {
      SCOPED_TRACE(language + " with note names " + std::to_string(int(names)));
      UseCatalog(language);
      tq::UseNoteNames(names);
      const Tour tour = Take();
      ASSERT_EQ(tour.code, 0);
      ASSERT_EQ(tour.shots.size(), original.shots.size());
      for (std::size_t i = 0; i < tour.shots.size(); ++i) {
        const Shot& s = tour.shots[i];
        EXPECT_EQ(LayoutFaults(s), "") << s.name;
        // The same widgets: every text of the original has a translated one
        // at its line, none is lost or added.
        EXPECT_EQ(s.texts.size(), original.shots[i].texts.size()) << s.name;
      }
      std::istringstream lines(tour.credits);
      for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << cp866::to_utf8(line);
      EXPECT_EQ(tour.below_title, original.below_title) << "the title screen's prompt runs on";
      EXPECT_EQ(tour.title_row.substr(0, 28), original.title_row.substr(0, 28)) << "the prompt starts where it did";
    }
  }
}

TEST_F(Languages, EveryShippedCatalogFitsTheLearningMode) {
  std::vector<std::pair<std::string, tq::NoteNames>> settings = {{"", tq::NoteNames::FromCatalog}};
  for (const std::string& language : Shipped())
    for (const tq::NoteNames names : {tq::NoteNames::FromCatalog, tq::NoteNames::Solfege, tq::NoteNames::Letters})
      settings.emplace_back(language, names);
  std::size_t original_texts[5] = {};
  for (const auto& [language, names] : settings) {
    SCOPED_TRACE((language.empty() ? std::string("the original") : language) + " with note names " +
                 std::to_string(int(names)));
    if (language.empty())
      i18n::use(std::nullopt);
    else
      UseCatalog(language);
    tq::UseNoteNames(names);
    const std::vector<Shot> shots = TakeLearning();
    ASSERT_EQ(shots.size(), 5u);
    for (std::size_t i = 0; i < shots.size(); ++i) {
      const Shot& s = shots[i];
      EXPECT_EQ(LayoutFaults(s), "") << s.name;
      if (i > 0) {
        ASSERT_FALSE(s.texts.empty()) << s.name;
        EXPECT_EQ(s.texts[0].text, i18n::tr("Проверка")) << s.name << ": the window's title first";
      }
      if (language.empty()) {
        original_texts[i] = s.texts.size();
      } else {
        EXPECT_EQ(s.texts.size(), original_texts[i]) << s.name;
      }
    }
    // Every line of the 18 positions says what sounded.
    const Shot& notes = shots[3];
    int played = 0;
    const std::string prefix = i18n::format(i18n::tr("звучала %s"), "");
    for (const hl::DrawnText& t : notes.texts) played += t.text.rfind(prefix, 0) == 0;
    EXPECT_EQ(played, 18) << notes.name;
  }
}

// The drawn texts of a shot, as UTF-8, one per element.
std::vector<std::string> Texts(const Shot& s) {
  std::vector<std::string> out;
  for (const hl::DrawnText& t : s.texts) out.push_back(cp866::to_utf8(t.text));
  return out;
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(Languages, EnglishShowsEnglishTextsAndLetterNames) {
  i18n::use(std::nullopt);
  const Tour original = Take();
  UseCatalog("en");
  const Tour english = Take();
  ASSERT_EQ(english.shots.size(), original.shots.size());
  const std::vector<std::string> main = Texts(english.shots[0]);
  for (const char* label : {"Listen", "Interval", "Exit", "Check", "Tuning fork", "Repeat", "Repeat separately",
                            "Notes", "Choose a note", "C", "C#", "D", "A#", "B"})
    EXPECT_TRUE(Has(main, label)) << label;
  for (const char* russian : {"Прослушать", "До", "Си", "Ноты"}) EXPECT_FALSE(Has(main, russian)) << russian;
  EXPECT_TRUE(Has(Texts(english.shots[2]), "Playing"));
  EXPECT_TRUE(Has(Texts(english.shots[3]), "Note 1 guessed right") ||
              Has(Texts(english.shots[3]), "Note 1 guessed wrong"));
  const std::vector<std::string> intervals = Texts(english.shots[7]);
  EXPECT_TRUE(Has(intervals, "} Interval right") || Has(intervals, "} Interval wrong"));
  EXPECT_TRUE(Has(intervals, "Note 18(2) guessed right") || Has(intervals, "Note 18(2) guessed wrong"));
  EXPECT_NE(english.credits.find("Programmers: "), std::string::npos);
  EXPECT_NE(english.title_row.find("Press any key to continue"), std::string::npos);
  // Everything but the texts is the original's: the frames, keys and icons.
  for (std::size_t i = 0; i < english.shots.size(); ++i) {
    SCOPED_TRACE(english.shots[i].name);
    EXPECT_NE(testkit::Diff(original.shots[i].screen, english.shots[i].screen), "");
  }

  // Solfège kept with English labels: the catalog's spelling.
  tq::UseNoteNames(tq::NoteNames::Solfege);
  const std::vector<std::string> solfege = Texts(Take().shots[0]);
  for (const char* label : {"Do", "Do #", "Sol #", "Si", "Listen"}) EXPECT_TRUE(Has(solfege, label)) << label;
  // Letters in the original.
  i18n::use(std::nullopt);
  tq::UseNoteNames(tq::NoteNames::Letters);
  const std::vector<std::string> letters = Texts(Take().shots[0]);
  for (const char* label : {"C", "B", "Прослушать"}) EXPECT_TRUE(Has(letters, label)) << label;
}

TEST_F(Languages, LangAndNoteNamesOnTheCommandLine) {
  struct Case {
    std::vector<const char*> args;
    tq::NoteNames names;
    const char* error;   // "" when the line is accepted
  };
  const Case cases[] = {
      {{"tonmera", "--lang", "en"}, tq::NoteNames::FromCatalog, ""},
      {{"tonmera", "--lang=ru", "--note-names=letters"}, tq::NoteNames::Letters, ""},
      {{"tonmera", "--note-names", "solfege"}, tq::NoteNames::Solfege, ""},
      {{"tonmera", "--note-names=Do"}, tq::NoteNames::FromCatalog, "invalid note names 'Do' (solfege or letters)"},
      {{"tonmera", "--lang"}, tq::NoteNames::FromCatalog, "option '--lang' requires an argument"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const char* a : c.args) line += std::string(a) + " ";
    SCOPED_TRACE(line);
    const tonmera::CommandLine parsed = tonmera::ParseCommandLine(int(c.args.size()), c.args.data());
    EXPECT_EQ(parsed.error, c.error);
    if (*c.error == '\0') {
      EXPECT_EQ(parsed.note_names, c.names);
    }
  }
  const std::string help = platform::cli::help_text(tonmera::ProgramDescription());
  EXPECT_NE(help.find("--lang CODE"), std::string::npos);
  EXPECT_NE(help.find("--note-names NAMES"), std::string::npos);
  EXPECT_NE(help.find("(Выход or the window closed)"), std::string::npos);
  UseCatalog("en");
  const std::string english = platform::cli::help_text(tonmera::ProgramDescription());
  EXPECT_NE(english.find("(Exit or the window closed)"), std::string::npos);
  EXPECT_NE(english.find("solfege (Do, Re, Mi ...)"), std::string::npos);
}

}   // namespace
