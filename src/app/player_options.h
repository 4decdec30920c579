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

// The four header lines' rows: each 1.3 times its line's height, and a pixel between the
// two copyright lines.
int HeaderRowsHeight(const THeaderHeights& heights);
// The heights for a client area this tall: those of the screen while the lines take at
// most a third of it, else shrunk in proportion (never below a readable size), so that a
// small window keeps most of its height for the music.
THeaderHeights HeaderHeightsForWindow(const THeaderHeights& screenHeights, int clientHeight);

// The pixel size a line of text is drawn at to fit a width: its own when it fits, else
// smaller in proportion, but not below seven tenths of its own; what still does not fit
// is cut with an ellipsis.
int FittedPixelSize(int pixelSize, int textWidth, int availableWidth);

}  // namespace ql
