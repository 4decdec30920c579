#pragma once

#include "session/output_choice.h"

namespace ql {

class TSysInfo;

// The options of the Options dialog, read when the program starts and written when it
// ends.
struct TPlayerOptions {
  bool AutoPlay = false;
  bool AutoRepeat = false;
  // MIDI files open in the readable notation instead of the exact one.
  bool ReadableMidi = false;
  // The output device and SoundFont; empty: the defaults.
  TOutputSettings Output;

  void Read(TSysInfo& settings);
  void Write(TSysInfo& settings) const;
};

// The heights in pixels of the song's header lines, from the height of the screen.
struct THeaderHeights {
  int Title = 24;
  int Author = 14;
  int Copyright = 10;
};
THeaderHeights HeaderHeightsFor(int screenHeight);

}  // namespace ql
