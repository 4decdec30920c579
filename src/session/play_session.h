#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mididev/midi_manager.h"
#include "perform/midi_buffer.h"

namespace ql {

// What the front end does as a performance starts and ends: the elapsed-time display, the
// status text, the views' play notifications. Called on the thread that drives the session.
class TPlayObserver {
 public:
  virtual ~TPlayObserver() = default;
  // Before the engine is handed the song: notices of an earlier performance are stale now.
  virtual void PlayStarting() {}
  virtual void PlayStopped() {}
};

// The MIDI manager as the player starts it: the engine library loaded, or the person told
// that it cannot be ("Unable to load the MIDI utility library DLL!...").
std::unique_ptr<TMidiManager> StartMidiManager(const std::string& libraryPath = "");

// InUse: another program plays; NotPossible: the engine cannot tell whether one does.
enum class TPlayStart { Started, NothingToPlay, InUse, NotPossible, Failed };

// The player client's play and stop: the song buffer handed to the engine through the
// manager, its notices answered, a song repeated when asked. It keeps no thread and never
// waits: its owner calls it from one thread (the command-line tool from its loop, the
// window from its posted events), passing on every notice the engine posted to the sink.
class TPlaySession {
 public:
  TPlaySession(TMidiManager& manager, const TMidiSongEventBuf& song, const TQLNotifySink& sink,
               TPlayObserver* observer = nullptr);
  TPlaySession(const TPlaySession&) = delete;
  TPlaySession& operator=(const TPlaySession&) = delete;

  bool Playing() const { return IsPlaying; }
  // Why the last performance stopped before its end (its sound server went away); empty
  // when it did not.
  const std::string& Failure() const { return FailureText; }
  // At the end of the song, start it again from the beginning.
  void SetRepeat(bool repeat) { Repeat = repeat; }

  // Play: from the beginning, ending a running performance first. A song buffer without a
  // performance does nothing; the engine in use by another program, a play lock it cannot
  // take, or a start that fails, is shown to the person.
  TPlayStart Play();
  // Stop: ends the performance; when none runs, silences every port instead.
  void Stop();
  // Ends the performance, then silences every port: an interrupt leaves no note sounding.
  void StopAndSilence();
  // A "QLCMidiSeq" code: the engine asks for the next block, or the song has ended.
  void OnNotice(uint32_t code);

 private:
  void StopPlay();
  void SilencePorts();

  TMidiManager& Manager;
  const TMidiSongEventBuf& Song;
  TQLNotifySink Sink;
  TPlayObserver* Observer;
  bool IsPlaying = false;
  bool Repeat = false;
  std::string FailureText;
};

}  // namespace ql
