#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "session/play_session.h"
#include "session/practice/practice_build.h"
#include "session/practice/song_time.h"

namespace ql {

// A song played for practice: the play session over the practice buffer, which is built
// again from the song position that plays whenever a setting changes, so that the change is
// heard at once; pause and resume go on at the song position where it paused. The engine
// ends every note of a performance it stops, so neither leaves a note sounding. Driven from
// one thread as TPlaySession is.
class TPracticePlay {
 public:
  TPracticePlay(TMidiManager& manager, const TPracticeSource& source, const TQLNotifySink& sink,
                TPlayObserver* observer = nullptr);
  // Without a song until SetSource: a window opens songs one after another.
  TPracticePlay(TMidiManager& manager, const TQLNotifySink& sink, TPlayObserver* observer);

  // Another song, or none: what plays stops first. The source must outlive its use here.
  void SetSource(const TPracticeSource* source);
  const TPracticeSource* Source() const { return Song; }
  // At the end, start again from the range's start, as Auto Repeat asks.
  void SetRepeat(bool repeat) { Repeat = repeat; }

  // The settings must have passed their checks, their range too (PracticeRange). While it
  // plays, the performance goes on from where it is with them.
  void SetSettings(const TPracticeSettings& settings);
  const TPracticeSettings& Settings() const { return Current; }

  // Plays from a song position (the play cursor) or the range's start, count-in included.
  TPlayStart Play(std::optional<int> fromTicks = std::nullopt);
  void Pause();
  TPlayStart Resume();
  void Stop();
  void StopAndSilence();
  void OnNotice(uint32_t code);

  bool Playing() const { return Session.Playing(); }
  bool Paused() const { return PausedAt.has_value(); }
  const std::string& Failure() const { return Session.Failure(); }

  // The song position playing now (where it paused, while paused).
  int SongTicks();
  int Bar() { return Song ? Song->Bars.BarAt(SongTicks()) : 1; }
  int LastBar() const { return Song ? Song->Bars.LastBar() : 1; }
  // The song's time at the position playing and at its end, at the practice tempo.
  int64_t ElapsedMicroseconds();
  int64_t TotalMicroseconds() const;
  // The song's time at a song position, at the practice tempo.
  int64_t MicrosecondsAt(int ticks) const;

  const TMidiSongEventBuf& Buffer() const { return *Events; }
  const TPracticeTimeline& Timeline() const { return Line; }

 private:
  struct TPosition {
    int Ticks = 0;
    int PassesLeft = 1;
  };
  TPosition PlayingPosition();
  TPlayStart StartAt(const TPracticeStart& start);

  TMidiManager& Manager;
  const TPracticeSource* Song = nullptr;
  std::unique_ptr<TMidiSongEventBuf> Events;
  TPlaySession Session;
  TPracticeSettings Current;
  TPracticeTimeline Line;
  TSongTime Time;
  std::optional<TPosition> PausedAt;
  bool Endless = false;
  bool Repeat = false;
};

}  // namespace ql
