/*
 * Builds the play range, as the settings want it, into the one buffer its play session reads.
 * Play, Resume, a settings change and a repeat all go through StartAt, which stops, rebuilds and
 * plays. Positions travel the other way: the engine's tick is mapped through Line to a song
 * position, which Pause keeps in PausedAt.
 */
#include "session/practice/practice_play.h"

#include "session/song_buffer.h"

namespace ql {

TPracticePlay::TPracticePlay(TMidiManager& manager, const TPracticeSource& source,
                             const TQLNotifySink& sink, TPlayObserver* observer)
    : TPracticePlay(manager, sink, observer) {
  SetSource(&source);
}

// Session is given *Events, so Events must stay declared before it in the class: members are built
// in that order.
TPracticePlay::TPracticePlay(TMidiManager& manager, const TQLNotifySink& sink,
                             TPlayObserver* observer)
    : Manager(manager),
      Events(NewSongBuffer()),
      Session(manager, *Events, sink, observer),
      Time(std::span<const TMidiEvent>{}) {}

void TPracticePlay::SetSource(const TPracticeSource* source) {
  if (Session.Playing()) Session.Stop();
  PausedAt.reset();
  Song = source;
  Events->Reset();
  Line = {};
  Time = TSongTime(source ? std::span<const TMidiEvent>(source->Events)
                          : std::span<const TMidiEvent>{});
}

TPlayStart TPracticePlay::StartAt(const TPracticeStart& start) {
  if (!Song) return TPlayStart::NothingToPlay;
  // The session plays the buffer it was given from its start: the buffer is refilled only
  // once the performance of its old content has ended.
  if (Session.Playing()) Session.Stop();
  Events->Reset();
  Endless = Current.Passes == 0;
  Line = BuildPractice(*Song, Current, start, *Events);
  PausedAt.reset();
  return Session.Play();
}

TPlayStart TPracticePlay::Play(std::optional<int> fromTicks) {
  return StartAt({.Ticks = fromTicks, .Passes = std::nullopt, .CountIn = true});
}

TPracticePlay::TPosition TPracticePlay::PlayingPosition() {
  if (PausedAt) return *PausedAt;
  if (!Playing()) return {Line.RangeStart, Current.Passes};
  const auto ticks = static_cast<int>(Manager.SongPosition());
  const int pass = Line.PassAt(ticks);
  const int built = static_cast<int>(Line.Passes.size());
  // The current pass is counted: with 3 built and pass 1 playing, 2 are left. An endless
  // performance gives 0, the settings' own value for it, since its buffer holds only a batch.
  return {Line.SourceTicks(ticks), Endless ? 0 : built - pass};
}

void TPracticePlay::SetSettings(const TPracticeSettings& settings) {
  if (!Playing()) {
    Current = settings;
    return;
  }
  const TPosition at = PlayingPosition();
  // The passes left carry over only while the range and the pass count stay the same; otherwise
  // the new settings' count applies.
  const bool rangeSame = settings.FromBar == Current.FromBar && settings.ToBar == Current.ToBar &&
                         settings.Passes == Current.Passes;
  Current = settings;
  if (rangeSame)
    StartAt({.Ticks = at.Ticks, .Passes = at.PassesLeft, .CountIn = false});
  else
    StartAt({.Ticks = at.Ticks, .Passes = std::nullopt, .CountIn = false});
}

void TPracticePlay::Pause() {
  if (!Playing()) return;
  // Read before the stop: once nothing plays, PlayingPosition gives the range's start.
  const TPosition at = PlayingPosition();
  Session.Stop();
  PausedAt = at;
}

TPlayStart TPracticePlay::Resume() {
  if (!PausedAt) return Play();
  const TPosition at = *PausedAt;
  return StartAt({.Ticks = at.Ticks, .Passes = at.PassesLeft, .CountIn = false});
}

void TPracticePlay::Stop() {
  PausedAt.reset();
  Session.Stop();
}

void TPracticePlay::StopAndSilence() {
  PausedAt.reset();
  Session.StopAndSilence();
}

void TPracticePlay::OnNotice(uint32_t code) {
  // The session does not get this end notice, so it still counts as playing when StartAt stops and
  // refills it. Endless batches follow on without a count-in; a repeat asks for one.
  if (code == kQLMidiSeqEnded && (Endless || Repeat) && Playing()) {
    StartAt({.Ticks = Line.RangeStart, .Passes = std::nullopt, .CountIn = Repeat && !Endless});
    return;
  }
  Session.OnNotice(code);
}

int TPracticePlay::SongTicks() {
  return PlayingPosition().Ticks;
}

int64_t TPracticePlay::ElapsedMicroseconds() {
  return MicrosecondsAt(SongTicks());
}

int64_t TPracticePlay::MicrosecondsAt(int ticks) const {
  // Slower practice takes longer: 10 seconds of song at 50 percent are 20. Checked settings keep
  // the divisor at 25 or more.
  return Time.MicrosecondsAt(ticks) * 100 / Current.TempoPercent;
}

int64_t TPracticePlay::TotalMicroseconds() const {
  if (!Song) return 0;
  return Time.MicrosecondsAt(Song->Bars.SongLength()) * 100 / Current.TempoPercent;
}

}  // namespace ql
