// SPDX-License-Identifier: GPL-2.0-or-later
// The font library loaded without a word of its own on stderr.
#pragma once

namespace history {

// Loads fontconfig's configuration and fonts (and writes its cache, where it
// has none yet) with stderr closed to it, once a process. Fontconfig prints
// its own failures there (perror when its cache cannot be written: a file
// size limit, a full disk, a read-only home) and offers no handler to turn
// that off; cairo then finds the library loaded and asks it nothing more that
// prints.
void QuietFontLibrary();

}   // namespace history
