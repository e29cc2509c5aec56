// SPDX-License-Identifier: GPL-2.0-or-later
// GNU-style command lines: the parser, the help and version texts.
#include "platform/command_line.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/i18n.h"

#ifndef TONMERA_VERSION
#error "TONMERA_VERSION comes from the build (the project's version)"
#endif
#ifndef TONMERA_CONTACT
#error "TONMERA_CONTACT comes from the build"
#endif

namespace platform::cli {
namespace {

constexpr std::string_view kPackage = "tonmera";

// The pointer leads into the program's own option table, so it stays valid only as long as that
// table does. Names match whole: an abbreviation such as "--rec" for "--record" is not found.
const Option* find(const Program& p, std::string_view name) {
  for (const Option& o : p.options)
    if (o.name == name) return &o;
  return nullptr;
}

// Appended piece by piece: GCC 12 at -O3 takes "'" + std::string for an
// overlapping copy (-Wrestrict).
std::string quoted(std::string_view s) {
  std::string q(1, '\'');
  q.append(s).push_back('\'');
  return q;
}

// An argument that reads as an option rather than as a value.
bool looks_like_option(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

}   // namespace

// Searches from the back, so that of "--scale 2 --scale 3" the 3 is found first. An option that
// takes no value gives an empty string, not nullopt, and has() relies on that difference.
std::optional<std::string> Parsed::last(std::string_view name) const {
  for (auto it = options.rbegin(); it != options.rend(); ++it)
    if (it->name == name) return it->value;
  return std::nullopt;
}

// One pass from left to right that stops at the first error. Given::name views the option table
// rather than argv, so the table behind program.options must outlive the result.
Parsed parse(const Program& program, int argc, const char* const* argv) {
  Parsed r;
  // Returns a copy of r, so the options and operands read before the error are still in the
  // result; callers must look at action first.
  auto refuse = [&r](std::string error) {
    r.action = Parsed::Action::UsageError;
    r.error = std::move(error);
    return r;
  };
  // Help and version are only noted during the pass. Acting on them at once would hide an error
  // further along the line.
  bool help = false, version = false, options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i] ? argv[i] : "";
    // A lone "-" and an empty argument are operands, since neither reads as an option. After "--"
    // even "-x" is one.
    if (options_end || !looks_like_option(arg)) {
      r.operands.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg[1] != '-') {   // short options, possibly grouped: -hV
      // Every letter of the group is checked, so "-hx" is refused for its x although h was already
      // noted.
      for (char c : arg.substr(1)) {
        if (c == 'h')
          help = true;
        else if (c == 'V')
          version = true;
        else
          return refuse(i18n::format(i18n::tr_utf8("invalid option -- %s"), quoted(std::string_view(&c, 1)).c_str()));
      }
      continue;
    }
    const std::string_view body = arg.substr(2);
    // Only the first '=' separates: "--record=a=b.wav" gives the name "record" and the value
    // "a=b.wav". Without one, eq is npos and substr takes the whole body as the name.
    const std::size_t eq = body.find('=');
    const std::string_view name = body.substr(0, eq);
    const bool inline_value = eq != std::string_view::npos;
    // Tested before the table is searched, so these two names work in every program without an
    // entry, and an entry of the same name would never be reached.
    if (name == "help" || name == "version") {
      if (inline_value)
        return refuse(i18n::format(i18n::tr_utf8("option %s doesn't allow an argument"),
                                   quoted("--" + std::string(name)).c_str()));
      (name == "help" ? help : version) = true;
      continue;
    }
    const Option* o = find(program, name);
    if (!o)
      return refuse(i18n::format(i18n::tr_utf8("unrecognized option %s"),
                                 quoted(inline_value ? "--" + std::string(name) : arg).c_str()));
    const std::string dashed = "--" + std::string(o->name);
    if (o->value.empty()) {
      if (inline_value)
        return refuse(i18n::format(i18n::tr_utf8("option %s doesn't allow an argument"), quoted(dashed).c_str()));
      r.options.push_back({o->name, {}});
      continue;
    }
    std::string value;
    if (inline_value) {
      value = std::string(body.substr(eq + 1));
    } else if (i + 1 >= argc || !argv[i + 1]) {
      return refuse(i18n::format(i18n::tr_utf8("option %s requires an argument"), quoted(dashed).c_str()));
    } else if (looks_like_option(argv[i + 1])) {
      return refuse(i18n::format(i18n::tr_utf8("option %s requires an argument, not the option %s"),
                                 quoted(dashed).c_str(), quoted(argv[i + 1]).c_str()));
    } else {
      // Advancing i consumes the value; otherwise the loop would read it again as an operand.
      value = argv[++i];
    }
    // Catches both spellings of an empty value, "--name=" and "--name" followed by an empty
    // argument.
    if (value.empty())
      return refuse(i18n::format(i18n::tr_utf8("option %s requires a non-empty argument"), quoted(dashed).c_str()));
    r.options.push_back({o->name, std::move(value)});
  }
  // Reached only when the whole line is free of errors. Help is tested first, so "-V --help" shows
  // the help.
  if (help)
    r.action = Parsed::Action::Help;
  else if (version)
    r.action = Parsed::Action::Version;
  return r;
}

// The rows are collected before anything is written, because the help column depends on the
// longest left part of them all.
std::string help_text(const Program& p) {
  struct Row {
    std::string left;
    std::string help;
  };
  std::vector<Row> rows;
  for (const Option& o : p.options) {
    std::string left = "      --" + std::string(o.name);
    if (!o.value.empty()) left += " " + std::string(o.value);
    rows.push_back({std::move(left), i18n::translate(o.help)});
  }
  rows.push_back({"  -h, --help", i18n::tr_utf8("show this help and exit")});
  rows.push_back({"  -V, --version", i18n::tr_utf8("show the version, copyright and licence, and exit")});
  std::size_t column = 0;
  for (const Row& r : rows) column = std::max(column, r.left.size());
  // Two blanks follow the longest left part. If that is "  -V, --version" with its 15 characters,
  // the help starts after 17, and the padding below can never be negative.
  column += 2;

  std::string out = i18n::tr_utf8("Usage: ") + std::string(p.name) + " " + std::string(p.synopsis) + "\n";
  out += i18n::translate(p.summary) + "\n\n" + i18n::tr_utf8("Options:") + "\n";
  for (const Row& r : rows) {
    out += r.left + std::string(column - r.left.size(), ' ');
    std::string_view help = r.help;
    for (;;) {
      const std::size_t nl = help.find('\n');
      out += std::string(help.substr(0, nl)) + "\n";
      // Must leave before the prefix is removed: npos + 1 wraps to 0, which would remove nothing
      // and repeat the last line forever.
      if (nl == std::string_view::npos) break;
      help.remove_prefix(nl + 1);
      out += std::string(column, ' ');
    }
  }
  if (!p.epilogue.empty()) out += "\n" + i18n::translate(p.epilogue) + "\n";
  out += "\n" + std::string(i18n::tr_utf8("Report faults to: ")) + std::string(report_address()) + "\n";
  return out;
}

std::string version_text(std::string_view name) {
  std::string out(name);
  // The package is named in brackets only for the tools: "tonmera 1.0.0", but "tonmera-gallery
  // (tonmera) 1.0.0".
  if (name != kPackage) out.append(" (").append(kPackage).append(")");
  out.append(" ").append(version()).append("\n");
  out += i18n::tr_utf8(
      "Copyright (C) 2026 the Tonmera authors\n"
      "License GPL-2.0-or-later: GNU GPL version 2 or later <https://gnu.org/licenses/gpl.html>.\n"
      "This is free software: you are free to change and redistribute it.\n"
      "There is NO WARRANTY, to the extent permitted by law.\n");
  return out;
}

std::string usage_error_line(std::string_view name, std::string_view error) {
  // TRANSLATORS: the first %s is the program's name, the second what is wrong.
  const std::string n(name), e(error);
  // The first call only measures; the second one below writes. Both need the same format and
  // arguments, or the length would not fit. A negative result, a formatting error, becomes an
  // empty line.
  const int length = std::snprintf(nullptr, 0, i18n::tr_utf8("%s: %s. Try '%s --help' for more information.\n"),
                                   n.c_str(), e.c_str(), n.c_str());
  std::string line(static_cast<std::size_t>(std::max(length, 0)), '\0');
  // The size includes the terminating null, which lands on the one that std::string keeps behind
  // its last character.
  std::snprintf(line.data(), line.size() + 1, i18n::tr_utf8("%s: %s. Try '%s --help' for more information.\n"),
                n.c_str(), e.c_str(), n.c_str());
  return line;
}

int usage_error(std::string_view name, std::string_view error) {
  std::fputs(usage_error_line(name, error).c_str(), stderr);
  return kExitUsage;
}

// A write that fails (a full disk, a closed pipe) is a failure, not a
// silent success.
int print_output(std::string_view name, const std::string& text, std::FILE* out, std::FILE* err) {
  // Cleared so that an errno left by some earlier call is not reported as the reason.
  errno = 0;
  // The flush is part of the test because buffered text may meet a full disk only there. ferror
  // also catches a failure left on the stream by an earlier write; errno may then be 0, and the
  // message goes without a reason.
  if (std::fputs(text.c_str(), out) < 0 || std::fflush(out) != 0 || std::ferror(out)) {
    const int e = errno;
    if (e)
      std::fprintf(err, i18n::tr_utf8("%s: write error: %s\n"), std::string(name).c_str(), std::strerror(e));
    else
      std::fprintf(err, i18n::tr_utf8("%s: write error\n"), std::string(name).c_str());
    return kExitFailure;
  }
  return 0;
}

namespace {

int print(std::string_view name, const std::string& text) { return print_output(name, text); }

}   // namespace

// An empty result tells the caller to carry on with its work; a number is the exit status to end
// with.
std::optional<int> answer(const Program& p, const Parsed& parsed) {
  switch (parsed.action) {
    case Parsed::Action::Run: return std::nullopt;
    case Parsed::Action::Help: return print(p.name, help_text(p));
    case Parsed::Action::Version: return print(p.name, version_text(p.name));
    case Parsed::Action::UsageError: return usage_error(p.name, parsed.error);
  }
  return kExitUsage;
}

std::optional<int64_t> whole_number(std::string_view text, int64_t lo, int64_t hi) {
  int64_t n = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  // Empty text is turned away before its first character is looked at.
  if (text.empty() || text[0] == '+') return std::nullopt;
  const auto [end, ec] = std::from_chars(first, last, n);
  // With "12x" the end stops before last, and a number too large for int64_t sets ec, so both are
  // refused. A leading '-' is read, and the range then decides.
  if (ec != std::errc() || end != last || n < lo || n > hi) return std::nullopt;
  return n;
}

std::string_view version() { return TONMERA_VERSION; }
std::string_view report_address() { return TONMERA_CONTACT; }

}   // namespace platform::cli
