#include "session/practice/practice_play.h"

#include "session/song_buffer.h"

namespace ql {

TPracticePlay::TPracticePlay(TMidiManager& manager, const TPracticeSource& source,
                             const TQLNotifySink& sink, TPlayObserver* observer)
    : Manager(manager),
      Source(source),
      Events(NewSongBuffer()),
      Session(manager, *Events, sink, observer),
      Time(source.Events) {}

TPlayStart TPracticePlay::StartAt(const TPracticeStart& start) {
  // The session plays the buffer it was given from its start: the buffer is refilled only
  // once the performance of its old content has ended.
  Session.Stop();
  Events->Reset();
  Endless = Current.Passes == 0;
  Line = BuildPractice(Source, Current, start, *Events);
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
  return {Line.SourceTicks(ticks), Endless ? 0 : built - pass};
}

void TPracticePlay::SetSettings(const TPracticeSettings& settings) {
  if (!Playing()) {
    Current = settings;
    return;
  }
  const TPosition at = PlayingPosition();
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
  if (code == kQLMidiSeqEnded && Endless && Playing()) {
    StartAt({.Ticks = Line.RangeStart, .Passes = std::nullopt, .CountIn = false});
    return;
  }
  Session.OnNotice(code);
}

int TPracticePlay::SongTicks() {
  return PlayingPosition().Ticks;
}

int64_t TPracticePlay::ElapsedMicroseconds() {
  return Time.MicrosecondsAt(SongTicks()) * 100 / Current.TempoPercent;
}

int64_t TPracticePlay::TotalMicroseconds() const {
  return Time.MicrosecondsAt(Source.Bars.SongLength()) * 100 / Current.TempoPercent;
}

}  // namespace ql
