// SPDX-License-Identifier: GPL-2.0-or-later
#include "history/learning.h"

#include <cstdio>

#include "history/recorder.h"
#include "history/stats.h"
#include "history/store.h"
#include "learn/notation.h"
#include "platform/i18n.h"

namespace history {
namespace {

// Picks recent answers out of the history for learning mode and prints the weights made from such
// answers. AnswersOfLastDays flattens the exercises of a time window into one entry per position,
// and ReadLearningAnswers does so for two windows after reading the store. The formatters show
// each weight as a multiple of its share in the plain draw, in text columns or CSV rows.
constexpr int64_t kDay = 24 * 60 * 60;

// Characters, not bytes, of a UTF-8 text.
int Width(const std::string& s) {
  int n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "До" is four bytes but 2
  // wide.
  for (const unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// A share of 0.25 against a plain 0.125 gives "2.00"; a plain share of 0 gives "0.00" instead of a
// division by zero.
std::string Multiple(double share, double plain) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", plain > 0 ? share / plain : 0.0);
  return text;
}

// Names and multiples, six to a line, in columns of ten.
void Row(std::string& out, const char* label, const std::vector<std::pair<std::string, std::string>>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i % 6 == 0) {
      if (i > 0) out += "\n";
      std::string head = i == 0 ? std::string("  ") + label : "";
      // Later lines have an empty head and get all 13 spaces, which lines them up under the first.
      // A label may have 11 characters at most, or the padding count turns negative.
      out += head + std::string(13 - Width(head), ' ');
    }
    std::string cell = items[i].first + " " + items[i].second;
    // "До 1.50" is 7 wide and gets 4 spaces. The last cell of a line gets none, so no line ends in
    // blanks.
    if (i % 6 != 5 && i + 1 < items.size()) cell += std::string(11 - Width(cell), ' ');
    out += cell;
  }
  out += "\n";
}

}   // namespace

std::vector<learn::Answered> AnswersOfLastDays(const std::vector<Exercise>& history, int64_t now, int days) {
  std::vector<learn::Answered> out;
  for (const Exercise& e : history) {
    // The start is excluded and now included: for 7 days, an exercise exactly 7 * 24 hours old is
    // out and one a second younger is in.
    if (e.checked_at > now || e.checked_at <= now - days * kDay) continue;
    for (const Position& p : e.positions) {
      learn::Answered a;
      a.intervals = e.kind == Kind::Intervals;
      a.played = p.played;
      a.played2 = p.played2;
      a.answered = p.answered;
      a.answered2 = p.answered2;
      out.push_back(a);
    }
  }
  return out;
}

std::string FormatWeightsText(const learn::Weights& w) {
  std::string out = i18n::tr_utf8("What learning mode practises next (times the plain draw's share):\n");
  std::vector<std::pair<std::string, std::string>> notes, sizes;
  for (int n = 0; n < kNotes; ++n) notes.emplace_back(NoteName(n), Multiple(w.note[n], 1.0 / kNotes));
  for (int s = 1; s < learn::kSizes; ++s)
    sizes.emplace_back(i18n::trc_utf8("interval name", learn::IntervalName(s)),
                       Multiple(w.size[s], learn::UniformSize(s)));
  Row(out, i18n::tr_utf8("notes"), notes);
  Row(out, i18n::tr_utf8("intervals"), sizes);
  return out;
}

// Has no header row, as RunStats appends these to FormatCsv's table. The empty fields are
// answered, exercises, positions and right; the share column holds the multiple, which can exceed
// 1.
std::string FormatWeightsCsv(const learn::Weights& w) {
  std::string out;
  for (int n = 0; n < kNotes; ++n)
    out += std::string("learning,notes,") + NoteName(n) + ",,,,," + Multiple(w.note[n], 1.0 / kNotes) + "\n";
  for (int s = 1; s < learn::kSizes; ++s)
    out += std::string("learning,intervals,") + i18n::trc_utf8("interval name", learn::IntervalName(s)) + ",,,,," +
           Multiple(w.size[s], learn::UniformSize(s)) + "\n";
  return out;
}

LearningAnswers ReadLearningAnswers(const Options& options, int64_t now, std::FILE* messages) {
  std::vector<Exercise> exercises;
  const std::string path = options.path.empty() ? DefaultPath() : options.path;
  if (!options.off && !path.empty()) {
    Store::Opened o = Store::OpenForReading(path);
    int skipped = 0;
    std::string error;
    if (o.status == Store::Status::Ok && !o.store->ReadAll(exercises, skipped, error)) {
      // Drops whatever was read before the failure, so the draw never rests on part of a history;
      // the changed status leads to the message below.
      exercises.clear();
      o.message = error;
      o.status = Store::Status::CannotOpen;
    }
    // A missing file is normal before the first record and stays silent, as does everything when
    // messages is null.
    if (o.status != Store::Status::Ok && o.status != Store::Status::Missing && messages) {
      std::fprintf(messages, i18n::tr_utf8("tonmera: history %s: %s; learning mode draws as without it\n"),
                   path.c_str(), o.message.c_str());
      std::fflush(messages);
    }
  }
  return {AnswersOfLastDays(exercises, now, kLearningDays), AnswersOfLastDays(exercises, now, kWeekDays)};
}

}   // namespace history
