// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/note_names.h"

#include <string_view>

#include "platform/i18n.h"

namespace platform {
namespace {

NoteNames names_chosen = NoteNames::FromCatalog;

}   // namespace

void use_note_names(NoteNames names) { names_chosen = names; }

NoteNames note_names_in_use() {
  if (names_chosen != NoteNames::FromCatalog) return names_chosen;
  // TRANSLATORS: "letters" to label the keys C, C#, D ... B; "solfege" for До, Ре, Ми ...
  return std::string_view(i18n::trc_utf8("note names", "solfege")) == "letters" ? NoteNames::Letters
                                                                                : NoteNames::Solfege;
}

}   // namespace platform
