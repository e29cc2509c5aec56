// SPDX-License-Identifier: GPL-2.0-or-later
#include "learn/mode.h"

#include <string_view>
#include <utility>

#include "dosrt.h"
#include "keyboards.h"
#include "learn/keys.h"
#include "learn/notation.h"
#include "platform/i18n.h"
#include "quiz.h"

namespace learn {

bool PositionRight(const Answered& a) {
  if (!a.intervals) return a.answered == a.played;
  // As the check window's verdict: both keys, in the keyboards' order.
  if (a.answered < 0 || a.answered2 < 0 || a.answered >= a.answered2) return false;
  return SoundingDistance(a.answered, a.answered2) == SoundingDistance(a.played, a.played2);
}

std::vector<Answered> AnswersOf(const tonquiz::CheckedExercise& e) {
  auto note = [](int16_t key) { return static_cast<int8_t>(key >= 1 && key <= kNotes ? key - 1 : -1); };
  std::vector<Answered> out;
  for (int i = 0; i < e.count && i < tonquiz::kMaxNotes; ++i) {
    Answered a;
    a.intervals = e.intervals;
    a.played = static_cast<int8_t>(e.note[i]);
    a.answered = note(e.sn[i]);
    if (e.intervals) {
      a.played2 = static_cast<int8_t>(e.note2[i]);
      a.answered2 = note(e.ss[i]);
    }
    out.push_back(a);
  }
  return out;
}

LearningMode::LearningMode(std::vector<Answered> last_30_days, const std::vector<Answered>& last_7_days)
    : answers_(std::move(last_30_days)), weights_(WeightsFrom(answers_)) {
  for (const Answered& a : last_7_days) {
    ++week_positions_;
    week_right_ += PositionRight(a);
  }
}

const char* LearningMode::StatusLine() {
  // The literal here, for the template; the same as kKeysStatusLine.
  static_assert(std::string_view(kKeysStatusLine) == "ZSXDCVGBHNJM, пробел");
  return i18n::tr("ZSXDCVGBHNJM, пробел");
}

int16_t LearningMode::DrawNote() { return static_cast<int16_t>(learn::DrawNote(weights_, dos::rand())); }

void LearningMode::DrawInterval(int16_t& low, int16_t& high) {
  const int r1 = dos::rand();
  const int r2 = dos::rand();
  int a = 0, b = 0;
  learn::DrawInterval(weights_, r1, r2, a, b);
  low = static_cast<int16_t>(a);
  high = static_cast<int16_t>(b);
}

tonquiz::KeyAnswer LearningMode::MeaningOfKey(int byte, int scan) {
  const KeyMeaning m = learn::MeaningOfKey(byte, scan);
  using K = tonquiz::KeyAnswer;
  switch (m.kind) {
    case KeyMeaning::Note: return {K::Key, static_cast<int16_t>(m.note + 1)};
    case KeyMeaning::NoAnswer: return {K::NoAnswer, 0};
    case KeyMeaning::Back: return {K::Back, 0};
    case KeyMeaning::Forward: return {K::Forward, 0};
    case KeyMeaning::Nothing: break;
  }
  return {};
}

std::string LearningMode::PlayedNote(int16_t note) {
  if (note < 0 || note >= kNotes) return "";
  // TRANSLATORS: beside a wrong note in the check window; %s is the note played.
  return i18n::format(i18n::tr("звучала %s"), tonquiz::KeyLabel(note + 1));
}

std::string LearningMode::PlayedInterval(int16_t note, int16_t note2) {
  const int d = SoundingDistance(note, note2);
  if (d < 0) return "";
  // The lower as it sounds first: До, at the top, comes last.
  const bool swap = SoundingPitch(note) > SoundingPitch(note2);
  const int16_t lower = swap ? note2 : note, upper = swap ? note : note2;
  // TRANSLATORS: beside a wrong interval: the lower note, the upper one, the interval's name.
  return i18n::format(i18n::tr("%s и %s: %s"), tonquiz::KeyLabel(lower + 1), tonquiz::KeyLabel(upper + 1),
                      i18n::trc("interval name", IntervalName(d)));
}

std::string LearningMode::Checked(const tonquiz::CheckedExercise& e) {
  const std::vector<Answered> now = AnswersOf(e);
  int right = 0;
  for (const Answered& a : now) right += PositionRight(a);
  // Checked again, it is scored but not counted twice, as the history keeps it once.
  if (e.first) {
    answers_.insert(answers_.end(), now.begin(), now.end());
    weights_ = WeightsFrom(answers_);
    week_right_ += right;
    week_positions_ += static_cast<int64_t>(now.size());
  }
  const int64_t percent = week_positions_ > 0 ? (week_right_ * 100 + week_positions_ / 2) / week_positions_ : 0;
  // TRANSLATORS: the check window's score: right positions, all positions, the week's share right.
  return i18n::format(i18n::tr("Верно %d из %d, за неделю верно %d%%"), right, static_cast<int>(now.size()),
                      static_cast<int>(percent));
}

}   // namespace learn
