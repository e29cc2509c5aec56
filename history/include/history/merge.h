// SPDX-License-Identifier: GPL-2.0-or-later
// One history brought into another: a history carried from another machine
// or browser joins the one kept here, no exercise twice.
#pragma once

#include <string>

namespace history {

struct Merged {
  int added = 0;     // exercises new here
  int already = 0;   // exercises this history held already
};

// Adds to the history at `into` (created when there is none) every exercise
// of the history at `from` that it does not hold yet: the same time, kind,
// count, note length, mode and positions. false with one line in error when
// `from` is not a Tonmera history or cannot be read; `into` is then left as
// it was. An exercise that cannot be written stops the merge there: what was
// added before it stays, each exercise whole.
bool Merge(const std::string& from, const std::string& into, Merged& merged, std::string& error);

}   // namespace history
