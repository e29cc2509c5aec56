// SPDX-License-Identifier: GPL-2.0-or-later
#include "history/merge.h"

#include <set>
#include <tuple>
#include <vector>

#include "history/store.h"
#include "platform/i18n.h"

namespace history {
namespace {

using Key = std::tuple<int64_t, int, int, int, bool, std::vector<int>>;

// Copies the exercises of one history into another and leaves out those the target already holds.
// Both are read into memory first; then each incoming exercise is reduced to a key of its values,
// and one set of keys decides whether it is appended or counted as a duplicate. The key lists four
// note numbers per position, so two exercises that differ in a single answer stay apart.
Key KeyOf(const Exercise& e) {
  std::vector<int> notes;
  notes.reserve(e.positions.size() * 4);
  for (const Position& p : e.positions) notes.insert(notes.end(), {p.played, p.played2, p.answered, p.answered2});
  return {e.checked_at, static_cast<int>(e.kind), e.count, e.length_ms, e.learning, std::move(notes)};
}

}   // namespace

bool Merge(const std::string& from, const std::string& into, Merged& merged, std::string& error) {
  merged = {};
  std::vector<Exercise> incoming;
  {
    // Lives in this block only, so the source is closed before the target is opened for writing.
    Store::Opened o = Store::OpenForReading(from);
    if (o.status != Store::Status::Ok) {
      error = i18n::format(i18n::tr_utf8("%s is not a Tonmera history (%s); nothing imported"), from.c_str(),
                           o.message.c_str());
      return false;
    }
    int skipped = 0;
    if (!o.store->ReadAll(incoming, skipped, error)) {
      error = i18n::format(i18n::tr_utf8("%s cannot be read (%s); nothing imported"), from.c_str(), error.c_str());
      return false;
    }
  }
  Store::Opened o = Store::OpenForWriting(into);
  if (o.status != Store::Status::Ok) {
    error = i18n::format(i18n::tr_utf8("history %s: %s"), into.c_str(), o.message.c_str());
    return false;
  }
  std::vector<Exercise> held;
  int skipped = 0;
  if (!o.store->ReadAll(held, skipped, error)) {
    error = i18n::format(i18n::tr_utf8("history %s: %s"), into.c_str(), error.c_str());
    return false;
  }
  std::set<Key> known;
  for (const Exercise& e : held) known.insert(KeyOf(e));
  for (const Exercise& e : incoming) {
    // The insert tests and remembers in one step, so an exercise repeated within the source is
    // appended once and then counted as already there.
    if (!known.insert(KeyOf(e)).second) {
      ++merged.already;
      continue;
    }
    std::string why;
    // Append commits each exercise by itself: after a failure the earlier ones stay in the target,
    // and merged.added tells how many.
    if (!o.store->Append(e, why)) {
      error = i18n::format(i18n::tr_utf8("history %s: %s"), into.c_str(), why.c_str());
      return false;
    }
    ++merged.added;
  }
  return true;
}

}   // namespace history
