// SPDX-License-Identifier: GPL-2.0-or-later
// pocheck CATALOG.mo: a build step. Refuses a compiled catalog with a
// translation the program could not show: a character outside the code page
// of its compiled-in fonts (CP866), named with the message it is in.
#include <cstdio>
#include <string>

#include "cp866.h"
#include "platform/i18n.h"
#include "platform/mo_catalog.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pocheck CATALOG.mo\n");
    return 2;
  }
  std::string error;
  const auto catalog = platform::MoCatalog::load(argv[1], error);
  if (!catalog) {
    std::fprintf(stderr, "pocheck: %s\n", error.c_str());
    return 1;
  }
  int bad = 0;
  for (const auto& [key, text] : catalog->messages()) {
    if (const auto character = i18n::undrawable_character(text)) {
      std::string id = key;
      if (const std::size_t at = id.find('\x04'); at != std::string::npos) id[at] = '|';
      std::fprintf(stderr, "%s: the translation of \"%s\", \"%s\", has %s, which the fonts cannot show\n", argv[1],
                   id.c_str(), text.c_str(), character->c_str());
      ++bad;
    }
  }
  return bad == 0 ? 0 : 1;
}
