#pragma once

#include <string>
#include <vector>

#include "display/draw_context.h"
#include "display/music_fonts.h"

namespace ql {

// A box of the sheet that must hold ink (or must stay blank) when the music font puts
// every symbol where it belongs: what a person checks by eye, for tests to check too.
struct TInkProbe {
  std::string What;
  TRect Box;
  bool Ink;
};

// Every glyph role of the music font on staff lines at its usual positions, and the
// composite marks of the painter (stems and flags, grace notes, beams, tuplets, ties,
// slurs, bar lines, tempo marks, bar numbers, brace and bracket), once per staff space.
// The layout is measured on the installed draw device when the sheet is made.
class TContactSheet {
 public:
  TContactSheet(std::vector<int> spaces, int width);

  int Width() const { return SheetWidth; }
  int Height() const { return SheetHeight; }

  // Draws the sheet on a white device of Width() by Height() and lists its probes.
  void Draw(TDrawContext& draw);
  std::vector<TInkProbe> Probes;

 private:
  int Run(TDrawContext* draw);

  std::vector<int> Spaces;
  int SheetWidth;
  int SheetHeight = 0;
};

}  // namespace ql
