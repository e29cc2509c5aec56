// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/i18n.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include "cp866.h"

namespace i18n {

namespace fs = std::filesystem;

namespace {

// The catalog in use and the texts handed out for it. A catalog replaced
// is kept with its texts, since widgets may still hold them.
struct State {
  // Held by lookup and use, so that a text is never looked up while the catalog and its caches are
  // being exchanged.
  std::mutex lock;
  // The last entry is the one in use. It starts with an empty entry, so back() is valid before any
  // setup and means the original.
  std::deque<std::optional<platform::MoCatalog>> catalogs{std::nullopt};
  std::string language;
  std::map<std::string, std::string, std::less<>> screen, printed;   // by key, for the catalog in use
  // Caches of earlier catalogs. They are never read again, only kept so that the pointers into
  // them stay valid.
  std::deque<std::map<std::string, std::string, std::less<>>> retired;
};

State& current() {
  static State* s = new State;   // texts outlive every static that may hold one
  return *s;
}

// The context is part of the key, so the same msgid under two contexts has two separate
// translations. The separator is the one gettext puts in its .mo files.
std::string catalog_key(const char* context, const char* msgid) {
  return context == nullptr ? std::string(msgid) : std::string(context) + '\x04' + msgid;
}

// Looks in the cache first, then in the catalog, and falls back to the msgid. The two caches are
// separate because the same key gives CP866 bytes for the screen and UTF-8 for printing.
const char* lookup(const char* context, const char* msgid, bool for_screen) {
  State& s = current();
  const std::lock_guard<std::mutex> guard(s.lock);
  const std::string key = catalog_key(context, msgid);
  auto& cache = for_screen ? s.screen : s.printed;
  if (const auto it = cache.find(key); it != cache.end()) return it->second.c_str();
  const std::string* found = s.catalogs.back() ? s.catalogs.back()->find(key) : nullptr;
  // This hands back the caller's own pointer, which lasts only as long as the caller's text does;
  // translate depends on knowing that.
  if (found == nullptr && !for_screen) return msgid;
  const std::string_view text = found != nullptr ? std::string_view(*found) : std::string_view(msgid);
  // The original is converted and cached for the screen as well, since the source text is UTF-8.
  // Map nodes do not move when others are added, so the returned pointer stays good.
  return cache.emplace(key, for_screen ? cp866::from_utf8(text) : std::string(text)).first->second.c_str();
}

bool is_c_locale(std::string_view locale) {
  return locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.");
}

}   // namespace

const char* tr(const char* msgid) { return lookup(nullptr, msgid, true); }
const char* tr_utf8(const char* msgid) { return lookup(nullptr, msgid, false); }
const char* trc(const char* context, const char* msgid) { return lookup(context, msgid, true); }
const char* trc_utf8(const char* context, const char* msgid) { return lookup(context, msgid, false); }

std::string translate(std::string_view msgid) {
  const std::string id(msgid);
  // The result may point into id itself, so it is copied into the returned string before id goes
  // away.
  return tr_utf8(id.c_str());
}

std::string format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so the second pass over the arguments needs its own copy,
  // taken beforehand.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out(static_cast<std::size_t>(std::max(length, 0)), '\0');
  std::vsnprintf(out.data(), out.size() + 1, format, again);
  va_end(again);
  return out;
}

std::vector<std::string> requested_languages(std::string_view lang_option, const Getenv& getenv) {
  auto split = [](std::string_view list) {
    std::vector<std::string> out;
    while (!list.empty()) {
      const std::size_t colon = list.find(':');
      // Empty entries are skipped: "en::de" gives en and de.
      if (colon != 0) out.emplace_back(list.substr(0, colon));
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
    return out;
  };
  // The option may be a list too, such as "en:de". With "C" it asks for the original, and the
  // environment is not consulted.
  if (!lang_option.empty()) return is_c_locale(lang_option) ? std::vector<std::string>{} : split(lang_option);
  std::string locale;
  // The first variable that is set and not empty decides alone; an empty LC_ALL lets LC_MESSAGES
  // have its say.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = getenv(name);
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  // Must come before LANGUAGE is read, which would otherwise bring translations into a C locale.
  if (is_c_locale(locale)) return {};
  const char* list = getenv("LANGUAGE");
  if (list != nullptr && *list != '\0') {
    auto languages = split(list);
    // A LANGUAGE of nothing but colons names no language, and the locale is used instead.
    if (!languages.empty()) return languages;
  }
  return {locale};
}

std::vector<std::string> catalog_names(std::string_view language) {
  std::string_view modifier, rest = language;
  if (const std::size_t at = rest.find('@'); at != std::string_view::npos) {
    // The modifier keeps its '@', so it can be appended as it is. For "en_GB.UTF-8@x" it is "@x",
    // and rest becomes "en_GB" once the codeset is cut off below.
    modifier = rest.substr(at);
    rest = rest.substr(0, at);
  }
  rest = rest.substr(0, rest.find('.'));
  const std::string_view bare = rest.substr(0, rest.find('_'));
  std::vector<std::string> names;
  auto add = [&names](std::string name) {
    // A name is one folder: nothing that could climb out of the locale folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return;
    for (const std::string& n : names)
      if (n == name) return;
    names.push_back(std::move(name));
  };
  if (!modifier.empty()) add(std::string(rest) + std::string(modifier));
  add(std::string(rest));
  if (!modifier.empty()) add(std::string(bare) + std::string(modifier));
  // The bare language goes last, and choose reads it from there. For plain "en" it equals rest and
  // is dropped as a duplicate.
  add(std::string(bare));
  return names;
}

std::vector<std::string> locale_folders() {
#ifdef __EMSCRIPTEN__
  return {"/locale"};   // the page preloads its catalogs there
#endif
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return {};
  const fs::path dir = exe.parent_path();
  return {(dir / "locale").string(), (dir.parent_path() / "share" / "locale").string()};
}

Choice choose(const std::vector<std::string>& languages, const std::vector<std::string>& folders) {
  for (const std::string& language : languages) {
    const std::vector<std::string> names = catalog_names(language);
    // The source language ends the search, since its texts need no catalog: "ru:en" gives the
    // original even where an English catalog exists, and so does "ru_RU".
    if (!names.empty() && names.back() == kSourceLanguage) return {};
    // Names are the outer loop, so en_GB in the second folder is preferred to en in the first.
    for (const std::string& name : names)
      for (const std::string& folder : folders) {
        const fs::path path = fs::path(folder) / name / "LC_MESSAGES" / "tonmera.mo";
        std::error_code ec;
        if (fs::is_regular_file(path, ec)) return {name, path.string()};
      }
  }
  return {};
}

bool setup(std::string_view option, std::string& error) {
  return setup(
      option, [](const char* name) { return std::getenv(name); }, locale_folders(), error);
}

bool setup(std::string_view option, const Getenv& getenv, const std::vector<std::string>& folders, std::string& error) {
  const Choice c = choose(requested_languages(option, getenv), folders);
  // Finding no catalog is not an error: the original is used and error is left alone.
  if (c.path.empty()) {
    use(std::nullopt);
    return true;
  }
  auto catalog = platform::MoCatalog::load(c.path, error);
  if (!catalog) {
    // Drops any catalog set earlier, so a failed load does not leave the previous language in
    // place.
    use(std::nullopt);
    return false;
  }
  use(std::move(catalog), c.language);
  return true;
}

// Scans the raw arguments without the option table and reports nothing. A later --lang overrides
// an earlier one, and one at the very end without a value is ignored.
std::string lang_option(int argc, const char* const* argv) {
  std::string value;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--") break;
    if (a == "--lang" && i + 1 < argc)
      value = argv[++i];
    else if (a.starts_with("--lang="))
      value = std::string(a.substr(7));
  }
  return value;
}

void use(std::optional<platform::MoCatalog> catalog, std::string language) {
  State& s = current();
  const std::lock_guard<std::mutex> guard(s.lock);
  s.catalogs.push_back(std::move(catalog));
  // The language is kept only together with a catalog, so an empty name always goes with the
  // original.
  s.language = s.catalogs.back() ? std::move(language) : std::string();
  // Moving a map keeps its nodes where they are, so the pointers handed out earlier still lead to
  // their texts.
  s.retired.push_back(std::move(s.screen));
  s.retired.push_back(std::move(s.printed));
  // A moved-from map need not be empty. Entries left in it would be served as translations of the
  // new catalog.
  s.screen.clear();
  s.printed.clear();
}

const std::string& language() { return current().language; }

std::optional<std::string> undrawable_character(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    // Moves i past the character it decodes, which is why the loop has no step of its own.
    const char32_t cp = cp866::decode_utf8(utf8, i);
    // Control characters other than the line break and the tab (which the
    // text window turns into blanks) draw as the font's symbols.
    const bool control = cp < 0x20 && cp != '\n' && cp != '\t';
    // from_unicode answers '?' for a character the code page lacks, so a real question mark has to
    // be let through first. A bell character, for example, is returned as "U+0007".
    if (control || cp == 0x7F || (cp != '?' && cp866::from_unicode(cp) == '?')) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
      return std::string(name);
    }
  }
  return std::nullopt;
}

}   // namespace i18n
