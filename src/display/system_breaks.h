#pragma once

#include <vector>

namespace ql {

class TScoreViewState;

// Where one system of a page starts and ends on the shown staffs. A system normally runs
// from just after a bar line to a later bar line; a song without bar lines is cut before
// a note instead.
struct TSystemSpan {
  int StartTicks = 0;
  // Whether the bar line at StartTicks belongs to the system before, which it closes.
  bool AfterBarLine = false;
  int EndTicks = 0;
  bool EndsAtBarLine = true;
  // The piece's last system keeps its natural spacing instead of filling the width.
  bool LastOfPiece = false;
  // The staff space the system is drawn at: smaller than the view's when one bar alone is
  // wider than the page would allow.
  int Space = 0;
  // The number shown for the first bar, or none (the first system, or bars not counted).
  int FirstBar = 0;
  bool ShowsFirstBar = false;
};

// The staff space the view's song asks for, as the painter draws it: the one systems are
// drawn at unless one bar alone needs a smaller one.
int OwnSpace(const TScoreViewState& view);
// Puts the view back at that space (ShowSystem may have left it at a system's smaller one).
void UseOwnSpace(TScoreViewState& view);

// Lays the view out as the system and fits it to the width: the items outside the span are
// left off the line, and the spacing after the first note is stretched (or, for a bar too
// wide to fit at any staff space, pressed) so that the closing bar line ends at the width.
// The view's XOffset is where the line starts for a system whose left edge is at 0.
void ShowSystem(TScoreViewState& view, const TSystemSpan& span, int width);

// The view's staffs cut into systems of whole bars no wider than width, in order, from the
// start of the song to its end, at the staff space given (0: the view's own). The view is
// left at its own staff space.
std::vector<TSystemSpan> BreakIntoSystems(TScoreViewState& view, int width, int space = 0);

}  // namespace ql
