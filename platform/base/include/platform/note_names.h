// SPDX-License-Identifier: GPL-2.0-or-later
// How notes are named to the user, by the keys and by the statistics alike:
// solfège (До … Си, or the catalog's spelling) or letters (C … B).
// Default: what the language's catalog says.
#pragma once

namespace platform {

enum class NoteNames { FromCatalog, Solfege, Letters };
void use_note_names(NoteNames names);
NoteNames note_names_in_use();   // Solfege or Letters

}   // namespace platform
