// SPDX-License-Identifier: GPL-2.0-or-later
// The catalog reader on good and damaged .mo files, the language chosen from
// the environment and --lang, the catalog found for it, and the lookup.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cp866.h"
#include "platform/i18n.h"
#include "platform/mo_catalog.h"
#include "support/files.h"
#include "support/mo_file.h"

namespace fs = std::filesystem;
using platform::MoCatalog;

namespace {

// Follows a translation from the bytes of a .mo file to the text shown: reading the catalog,
// working out the wanted languages, finding a catalog file for them, and looking texts up. Mo
// builds catalogs in memory, little-endian and in UTF-8 unless told otherwise, and Parse hands
// them to the reader, which gives its reason for a refusal in error. Environments are passed in as
// lookup functions, so the tests do not depend on the real one. i18n::setup and i18n::use change a
// catalog shared by the whole process, so tests that look texts up set it first.
std::vector<uint8_t> Mo(std::vector<std::pair<std::string, std::string>> messages, bool big_endian = false,
                        const std::string& charset = "UTF-8") {
  return testkit::MoFile(std::move(messages), big_endian, charset);
}

// Gives no catalog when the bytes are refused; error then holds the reason.
std::optional<MoCatalog> Parse(const std::vector<uint8_t>& bytes, std::string& error) {
  return MoCatalog::parse(bytes.data(), bytes.size(), error);
}

TEST(MoCatalog, ReadsMessagesContextsAndFirstPluralForms) {
  // The same messages in both byte orders: the reader has to tell the order from the magic number.
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    std::string error;
    // The bytes are a temporary gone after this statement, so the finds below rely on the catalog
    // keeping its own texts. "\x04" separates context from message, and the literal is split after
    // it because B would be read as another hex digit. The plural entry needs its length, 3 + 1 +
    // 4 = 8, since a zero byte separates the forms.
    const auto c = Parse(Mo({{"Ноты", "Notes"},
                             {"note letter\x04"
                              "B",
                              "H"},
                             {std::string("one\0many", 8), std::string("one\0many", 8)},
                             {"untranslated", ""},
                             {"%d-я нота", "Note %d"},
                             {"%d и %s", "%s and %d"}},
                            big),
                         error);
    ASSERT_TRUE(c) << error;
    ASSERT_NE(c->find("Ноты"), nullptr);
    EXPECT_EQ(*c->find("Ноты"), "Notes");
    ASSERT_NE(c->find("note letter", "B"), nullptr);
    EXPECT_EQ(*c->find("note letter", "B"), "H");
    EXPECT_EQ(c->find("B"), nullptr) << "a context is part of the key";
    ASSERT_NE(c->find("one"), nullptr);
    EXPECT_EQ(*c->find("one"), "one");
    EXPECT_EQ(c->find("untranslated"), nullptr) << "an empty translation is none";
    ASSERT_NE(c->find("%d-я нота"), nullptr);
    EXPECT_EQ(c->find("%d и %s"), nullptr) << "conversions in another order would misread the arguments";
    EXPECT_EQ(c->find(""), nullptr) << "the header is no message";
  }
}

TEST(MoCatalog, RefusesDamagedFilesSayingWhy) {
  // Holds two messages: the header entry, which is message 0, and the word itself, which is
  // message 1.
  const std::vector<uint8_t> good = Mo({{"Ноты", "Notes"}});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  // Overwrites four bytes of a copy of the good catalog, lowest byte first to match its byte
  // order. Writing 2 << 16 at 4 puts the 2 in the upper half of the revision, where the major
  // number is.
  auto patched = [&good](std::size_t at, uint32_t v) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> 8 * i);
    return b;
  };
  // The header is 28 bytes: magic at 0, revision at 4, message count at 8, offset of the table of
  // originals at 12. That table starts at 28 with 8 bytes per message, length before offset, so 28
  // + 8 + 4 is the offset of message 1. A count of 0x40000000 times 8 would wrap to 0 in 32 bits,
  // so it must be refused before any such product is used.
  const Case cases[] = {
      {"empty", {}, "not a gettext catalog (.mo file)"},
      {"another magic", patched(0, 0x12345678), "not a gettext catalog (.mo file)"},
      {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 12), "the catalog's header is cut short"},
      {"revision 2", patched(4, 2u << 16), "a catalog of an unknown revision 2"},
      {"a count past the file", patched(8, 0x40000000),
       "the catalog claims 1073741824 messages, more than its size allows"},
      {"a table past the end", patched(12, 0xFFFFFFF0), "message 0 lies outside the catalog"},
      {"a string past the end", patched(28 + 8 + 4, uint32_t(good.size())), "message 1 lies outside the catalog"},
      {"a string longer than the file", patched(28, 0xFFFFFFFF), "message 0 lies outside the catalog"},
      {"cut inside the texts", std::vector<uint8_t>(good.begin(), good.end() - 3),
       "message 1 lies outside the catalog"},
      {"another charset", Mo({{"Ноты", "Notes"}}, false, "KOI8-R"), "the catalog is in koi8-r, not UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(Parse(c.bytes, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(MoCatalog, LoadsAFileAndNamesOneItCannotRead) {
  const testkit::ScratchFolder dir("mo");
  const std::string path = (dir.Path() / "x.mo").string();
  const std::vector<uint8_t> bytes = Mo({{"Выход", "Exit"}});
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // it is loaded.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  std::string error;
  const auto c = MoCatalog::load(path, error);
  ASSERT_TRUE(c) << error;
  // The header entry is not counted.
  EXPECT_EQ(c->size(), 1u);
  EXPECT_FALSE(MoCatalog::load((dir.Path() / "none.mo").string(), error));
  EXPECT_EQ(error, "cannot read " + (dir.Path() / "none.mo").string() + ": No such file or directory");
  // On Linux a folder can be opened for reading and fails only when read, so checking the open
  // alone would not be enough.
  EXPECT_FALSE(MoCatalog::load(dir.Path().string(), error)) << "a folder";
  // Replaces the good catalog. A file that was read but refused is named in front of the parser's
  // own reason, without "cannot read".
  std::ofstream(path, std::ios::binary) << "not a catalog";
  EXPECT_FALSE(MoCatalog::load(path, error));
  EXPECT_EQ(error, path + ": not a gettext catalog (.mo file)");
}

TEST(PrintfConversions, ListsTheConversionsInOrder) {
  // One letter per conversion: flags, width, precision and length are dropped, so "%-5.2f and %lu"
  // gives "fu". "%%" prints a percent sign and takes no argument, so it is left out; a "%" with
  // nothing after it gives "?".
  const std::pair<const char*, const char*> cases[] = {
      {"plain", ""}, {"%d-я нота", "d"}, {"100%% %s", "s"}, {"%-5.2f and %lu", "fu"}, {"ends in %", "?"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(platform::printf_conversions(text), want) << text;
}

struct LanguageCase {
  const char* what;
  // A variable missing from the map is unset, while one with an empty value is set but empty; the
  // two must lead to the same result.
  std::map<std::string, std::string> env;
  // The value of --lang, or "" when it is not given.
  const char* lang;
  std::vector<std::string> want;
};

TEST(RequestedLanguages, AsGettextReadsTheEnvironmentAndLangWins) {
  // The first of LC_ALL, LC_MESSAGES and LANG that is not empty gives the locale. LANGUAGE then
  // replaces it with a list, but not when the locale is C or POSIX: LANGUAGE=en with LANG=C asks
  // for nothing. --lang comes before all of these, and "C" there also asks for nothing.
  const LanguageCase cases[] = {
      {"nothing set", {}, "", {}},
      {"LANG", {{"LANG", "en_GB.UTF-8"}}, "", {"en_GB.UTF-8"}},
      {"LC_MESSAGES over LANG", {{"LC_MESSAGES", "de_DE.UTF-8"}, {"LANG", "en_GB.UTF-8"}}, "", {"de_DE.UTF-8"}},
      {"LC_ALL over LC_MESSAGES",
       {{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}, {"LANG", "en_GB.UTF-8"}},
       "",
       {"fr_FR.UTF-8"}},
      {"LANGUAGE over all", {{"LANGUAGE", "en:de"}, {"LC_ALL", "fr_FR.UTF-8"}}, "", {"en", "de"}},
      {"LANGUAGE with empty entries", {{"LANGUAGE", ":en::"}, {"LANG", "ru_RU.UTF-8"}}, "", {"en"}},
      {"an empty LC_ALL counts as unset", {{"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}}, "", {"en_US.UTF-8"}},
      {"C locale ignores LANGUAGE", {{"LANGUAGE", "en"}, {"LANG", "C"}}, "", {}},
      {"POSIX", {{"LC_ALL", "POSIX"}, {"LANG", "en_US.UTF-8"}}, "", {}},
      {"C.UTF-8", {{"LANG", "C.UTF-8"}}, "", {}},
      {"--lang over everything", {{"LANGUAGE", "de"}, {"LANG", "C"}}, "en", {"en"}},
      {"--lang C", {{"LANG", "en_US.UTF-8"}}, "C", {}},
  };
  for (const LanguageCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Stands in for the C library's function, with a null pointer for an unset variable. The
    // pointers lead into c.env, which outlives the call.
    const auto getenv = [&c](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(i18n::requested_languages(c.lang, getenv), c.want);
  }
}

TEST(CatalogNames, MostSpecificFirstAndNeverAPath) {
  // The charset is dropped, while territory and modifier are tried together before either is given
  // up: sr_RS@latin, sr_RS, sr@latin, sr. Names that are paths give nothing, so a language setting
  // cannot lead the search out of the locale folders.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"en", {"en"}},
      {"en_GB", {"en_GB", "en"}},
      {"en_GB.UTF-8", {"en_GB", "en"}},
      {"sr_RS.UTF-8@latin", {"sr_RS@latin", "sr_RS", "sr@latin", "sr"}},
      {"../../etc", {}},
      {"..", {}},
      {"", {}},
  };
  for (const auto& [language, want] : cases) EXPECT_EQ(i18n::catalog_names(language), want) << language;
}

// A locale folder with catalogs for these names.
struct LocaleTree {
  testkit::ScratchFolder dir{"locale"};
  explicit LocaleTree(const std::vector<std::string>& names) {
    for (const std::string& n : names) {
      fs::create_directories(dir.Path() / n / "LC_MESSAGES");
      // Not a real catalog: choose goes by the file being there and leaves reading it to later
      // steps.
      std::ofstream(dir.Path() / n / "LC_MESSAGES" / "tonmera.mo") << "x";
    }
  }
  std::string Folder() const { return dir.Path().string(); }
};

TEST(Choose, TheFirstLanguageWithACatalogAndTheSourceLanguageStops) {
  // There is "de_AT" but no "de", so de_DE finds nothing: a language does not fall back to another
  // territory's catalog.
  const LocaleTree tree({"en", "de_AT"});
  struct Case {
    std::vector<std::string> languages;
    const char* want;
  };
  // The source texts are Russian, so "ru" needs no catalog and ends the search, even with "en"
  // after it. An empty result means the original texts.
  const Case cases[] = {
      {{"en_GB.UTF-8"}, "en"},   // a locale the system has not generated still finds its catalog
      {{"en_US"}, "en"},
      {{"de_AT.UTF-8"}, "de_AT"},
      {{"de_DE.UTF-8"}, ""},
      {{"xx", "en"}, "en"},
      {{"ru_RU.UTF-8", "en"}, ""},   // the original comes first
      {{"ru", "en"}, ""},
      {{}, ""},
      {{"../en"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.languages));
    // The missing folder comes first to show that it is passed over rather than ending the search.
    const i18n::Choice choice = i18n::choose(c.languages, {"/nonexistent", tree.Folder()});
    EXPECT_EQ(choice.language, c.want);
    if (*c.want != '\0') {
      EXPECT_EQ(choice.path, tree.Folder() + "/" + c.want + "/LC_MESSAGES/tonmera.mo");
    }
  }
}

TEST(Setup, LoadsTheChosenCatalogAndKeepsTheOriginalWhenItIsDamaged) {
  const testkit::ScratchFolder dir("setup");
  const std::vector<uint8_t> good = Mo({{"Выход", "Exit"}});
  for (const char* name : {"en", "de"}) fs::create_directories(dir.Path() / name / "LC_MESSAGES");
  std::ofstream(dir.Path() / "en/LC_MESSAGES/tonmera.mo", std::ios::binary)
      .write(reinterpret_cast<const char*>(good.data()), std::streamsize(good.size()));
  std::ofstream(dir.Path() / "de/LC_MESSAGES/tonmera.mo", std::ios::binary) << "damaged";
  const std::map<std::string, std::string> env = {{"LANG", "de_DE.UTF-8"}};
  const auto getenv = [&env](const char* name) -> const char* {
    const auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  const std::vector<std::string> folders = {dir.Path().string()};
  std::string error;
  // --lang wins over the LANG of de_DE, so the damaged German catalog is not touched.
  ASSERT_TRUE(i18n::setup("en", getenv, folders, error)) << error;
  EXPECT_EQ(i18n::language(), "en");
  EXPECT_STREQ(i18n::tr("Выход"), "Exit");

  // Without --lang the environment leads to "de", whose file is refused. English was loaded just
  // before, so the checks below also show that a failed setup drops the earlier catalog.
  EXPECT_FALSE(i18n::setup("", getenv, folders, error));
  EXPECT_EQ(error, (dir.Path() / "de/LC_MESSAGES/tonmera.mo").string() + ": not a gettext catalog (.mo file)");
  EXPECT_EQ(i18n::language(), "") << "a catalog that cannot be read leaves the original";
  EXPECT_STREQ(i18n::tr("Выход"), "Выход"_cp866);

  error.clear();
  // Asking for the source language is a success without a catalog, so no error is reported.
  EXPECT_TRUE(i18n::setup("ru", getenv, folders, error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(i18n::language(), "");
}

TEST(Lookup, OriginalWithoutACatalogAndTheTranslationWithOne) {
  // The catalog is shared by the whole process, so one left by an earlier test has to be dropped
  // first.
  i18n::use(std::nullopt);
  EXPECT_STREQ(i18n::tr("Прослушать"), "Прослушать"_cp866);
  EXPECT_STREQ(i18n::tr_utf8("Прослушать"), "Прослушать");
  // Without a catalog the text comes back alone, without its context.
  EXPECT_STREQ(i18n::trc("note letter", "B"), "B");
  EXPECT_EQ(i18n::language(), "");
  // Kept across the change of catalog below, to check that the pointer still leads to the old
  // text.
  const char* original = i18n::tr("Выход");

  std::string error;
  // The translation uses letters outside ASCII that CP866 also has, so tr and tr_utf8 must return
  // different bytes for it.
  const std::vector<uint8_t> bytes = Mo({{"Выход", "Ёлка №1"},
                                         {"note letter\x04"
                                          "B",
                                          "H"}});
  i18n::use(MoCatalog::parse(bytes.data(), bytes.size(), error), "xx");
  EXPECT_EQ(i18n::language(), "xx");
  EXPECT_STREQ(i18n::tr("Выход"), "Ёлка №1"_cp866) << "turned into the screen's code page";
  EXPECT_STREQ(i18n::tr_utf8("Выход"), "Ёлка №1");
  EXPECT_STREQ(i18n::trc("note letter", "B"), "H");
  EXPECT_STREQ(i18n::tr("Ноты"), "Ноты"_cp866) << "a text the catalog lacks stays the original";
  // Gives UTF-8, like tr_utf8, not the screen's code page.
  EXPECT_EQ(i18n::translate("Выход"), "Ёлка №1");
  EXPECT_STREQ(original, "Выход"_cp866) << "a text handed out earlier stays valid";
  i18n::use(std::nullopt);
  EXPECT_STREQ(i18n::tr("Выход"), "Выход"_cp866);
}

TEST(Lookup, TheBuiltEnglishCatalogLoads) {
  // Searches the program's own locale folders instead of a scratch tree, so this test needs the
  // built catalog in place.
  const i18n::Choice c = i18n::choose({"en_US.UTF-8"}, i18n::locale_folders());
  ASSERT_EQ(c.language, "en") << "the build puts locale/en/LC_MESSAGES/tonmera.mo beside the tests";
  std::string error;
  const auto catalog = MoCatalog::load(c.path, error);
  ASSERT_TRUE(catalog) << error;
  ASSERT_NE(catalog->find("Прослушать"), nullptr);
  EXPECT_EQ(*catalog->find("Прослушать"), "Listen");
  ASSERT_NE(catalog->find("note names", "solfege"), nullptr);
  EXPECT_EQ(*catalog->find("note names", "solfege"), "letters");
}

TEST(UndrawableCharacter, OnlyWhatTheCp866FontsHold) {
  // The result names the first character that cannot be drawn, as U+ and four hex digits, and is
  // empty when there is none. Tab and line feed pass although they have no glyph to show; other
  // control characters such as bell and escape are reported.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"Plain ASCII? yes.", std::nullopt},
      {"Ёлка №1 ░▒▓ °", std::nullopt},
      {"two\nlines", std::nullopt},
      {"café", "U+00E9"},
      {"a – b", "U+2013"},
      {"tab\tand line\n", std::nullopt},
      {"bell\a", "U+0007"},
      {"escape\x1b", "U+001B"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(i18n::undrawable_character(text), want) << text;
}

}   // namespace
