// SPDX-License-Identifier: GPL-2.0-or-later
// Translations. Every text the program shows or prints is written in the
// source in its original language (the screens' Russian, the terminal's
// English) inside one of these calls, which xgettext collects into
// po/tonmera.pot (the msgid is that text, so that with no catalog the
// original is what is shown, byte for byte):
//
//     new GButton(r, tr("Прослушать"));          // drawn: CP866 for the fonts
//     std::fputs(tr_utf8("show this help"), f);   // printed: UTF-8
//     trc("note names", "solfege")                 // the same with a context
//     {"scale", "N", N_("window scale")}           // a table entry, translated
//                                                  // where it is used
//
// After marking a new text, rebuild the template (cmake --build BUILD
// --target pot) and add its translation to every po/LANG.po; the test
// po_template_current fails until the template is rebuilt.
//
// A catalog is a gettext .mo file, LANG/LC_MESSAGES/tonmera.mo in the first
// folder of locale_folders() that holds one for a language the user asked for
// (--lang, else LANGUAGE, LC_ALL, LC_MESSAGES, LANG, as gettext reads them).
// Russian, the screens' own language, and the C/POSIX locale give the
// original. The returned texts have static storage: widgets keep them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mo_catalog.h"

// Mark a text for the template without translating it here; NC_ with the
// context that trc will be given.
#define N_(text) text
#define NC_(context, text) text

namespace i18n {

// format_arg: a translated format is checked against its arguments as the
// msgid is (a catalog's translation with other conversions is not used).
const char* tr(const char* msgid) __attribute__((format_arg(1)));                              // CP866
const char* tr_utf8(const char* msgid) __attribute__((format_arg(1)));                         // UTF-8
const char* trc(const char* context, const char* msgid) __attribute__((format_arg(2)));        // CP866
const char* trc_utf8(const char* context, const char* msgid) __attribute__((format_arg(2)));   // UTF-8
// The translation of a text that is not a literal (a table's N_ entry), UTF-8.
std::string translate(std::string_view msgid);
// printf into a string, for a translated format:
//     i18n::format(i18n::tr_utf8("invalid scale '%s'"), value.c_str())
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The language of the screens' texts in the source.
inline constexpr std::string_view kSourceLanguage = "ru";

using Getenv = std::function<const char*(const char*)>;
// The languages asked for, first choice first; empty for the original: the
// C or POSIX locale, or nothing set. `lang_option` (--lang) wins over the
// environment; LANGUAGE (a ':' list) counts only in a locale other than C.
std::vector<std::string> requested_languages(std::string_view lang_option, const Getenv& getenv);
// The catalog names tried for one language, most specific first:
// "en_GB.UTF-8@x" -> en_GB@x, en_GB, en@x, en.
std::vector<std::string> catalog_names(std::string_view language);
// <executable's folder>/locale (a build folder), then
// <executable's folder>/../share/locale (an installed tree under any prefix).
std::vector<std::string> locale_folders();

struct Choice {
  std::string language;   // the catalog's name ("en"); "" for the original
  std::string path;       // its .mo file
};
// The first catalog found for the languages in the folders; the original
// when the source language comes first or no language has a catalog.
Choice choose(const std::vector<std::string>& languages, const std::vector<std::string>& folders);

// Chooses for this process (--lang's value, the real environment and
// folders) and loads the catalog. False with `error` set when the chosen
// catalog cannot be read; the program then stays in the original.
bool setup(std::string_view lang_option, std::string& error);
// The same with the environment and the folders given.
bool setup(std::string_view lang_option, const Getenv& getenv, const std::vector<std::string>& folders,
           std::string& error);
// The value of --lang on a command line ("--lang X" or "--lang=X" before
// "--"), or "" when it is not given.
std::string lang_option(int argc, const char* const* argv);

// Makes `catalog` the one used from now on (texts handed out before stay
// valid); nothing: the original.
void use(std::optional<platform::MoCatalog> catalog, std::string language = {});
// The language in use, "" for the original.
const std::string& language();

// Whether every character of a UTF-8 text can be drawn with the compiled-in
// CP866 fonts (line breaks and tabs allowed); otherwise the first one that
// cannot, as U+XXXX.
std::optional<std::string> undrawable_character(std::string_view utf8);

}   // namespace i18n
