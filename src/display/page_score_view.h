#pragma once

#include <array>
#include <string_view>

#include "display/page_layout.h"
#include "display/score_layout.h"
#include "display/score_view_state.h"
#include "perform/score_player.h"

namespace ql {

class TScoreMidiPlayer;
class TStaffColorHandles;

// The wrapped form of the upper view: the group's systems justified to the view's width and
// stacked down, scrolled vertically, zoomed in the line's steps, the item being played
// highlighted and its system kept in sight. The window maps its events onto it.
class TPageScoreView {
 public:
  static constexpr int kPlayingColor = kColorPlayHighlight;

  TPageScoreView(TMusicScore& score, const TStaffColorHandles& colors);

  void SetScore(TMusicScore& score);
  // Shows a group, the first staff's when none of the staffs belongs to it; back at the top.
  void ShowGroup(std::string_view name);
  // The line's zoom steps, 2..50; the score keeps the value as the line's zoom does.
  void SetZoom(int space);
  int Zoom() const;
  // A new size: the systems are laid out again for the width, measured on measure.
  void Resize(int width, int height);
  // Lays the systems out again; the window's trimmer narrows their boxes to their ink.
  void Relayout();
  TInkTrimmer Trim;

  int ContentHeight() const { return Systems.Height; }
  int ScrollTop() const { return Top; }
  int ScrollRange() const;
  void ScrollTo(int top);

  // The systems that reach into the rows top..bottom of the view, and the highlight.
  void Paint(TDrawContext& draw, int top, int bottom);
  // Takes the performer's positions; true when the highlight or the scroll changed. The
  // system of the item played on the first staff is brought into sight.
  bool Follow(const TScoreMidiPlayer& performer);
  void ForgetHighlight();
  // The system that holds the ticks, by index; -1 when there are no systems.
  int SystemAt(int ticks) const;

  TScoreViewState State;
  TPagedScore Systems;

 private:
  int Width = 0;
  int Height = 0;
  int Top = 0;
  std::array<TPlayPosition, TScoreDrawInfo::kMaxShownStaffs> Playing;
  // The system each staff's item stands in; -1 for none.
  std::array<int, TScoreDrawInfo::kMaxShownStaffs> PlayingSystem;
};

}  // namespace ql
