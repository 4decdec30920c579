#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "display/bounds_draw_context.h"
#include "display/draw_context.h"
#include "display/music_fonts.h"
#include "display/score_view_state.h"
#include "notation/item.h"
#include "perform/score_player.h"

namespace ql {

class TScoreMidiPlayer;

// What a score view needs of the window it lives in. Every call has a do-nothing default,
// so a view without a window (a test, a benchmark) needs none of them.
class TScoreViewHost {
 public:
  virtual ~TScoreViewHost() = default;
  // The whole view is out of date; now: it must be drawn before the call returns, since
  // the view is about to draw into what is shown.
  virtual void InvalidateAll(bool /*now*/) {}
  // What is shown moved by dy pixels vertically; nothing else changed.
  virtual void ScrollContents(int /*dy*/) {}
  // The view's position or ranges changed: the scroll bars read them again.
  virtual void UpdateScrollBars() {}
  virtual void ShowHorizontalScrollBar(bool /*shown*/) {}
  virtual void TakeFocus() {}
  // A context drawing onto what is shown, outside a paint; none when there is nothing to
  // draw onto (the next paint shows the change then).
  virtual TDrawContext* BeginDirectDraw() { return nullptr; }
  // Within a direct drawing: puts back in the boxes what the line alone shows there (no
  // highlight), and keeps the drawing that follows inside them.
  virtual void RestoreLine(const std::vector<TRect>& /*boxes*/) {}
  // The boxes the direct drawing changed, for the window to update.
  virtual void EndDirectDraw(const std::vector<TRect>& /*changed*/) {}
};

// Scroll-bar actions, as the window's scroll bars report them.
enum class TScrollAction { LineBack, LineForward, PageBack, PageForward, Thumb };

// The keys the view answers.
enum class TViewKey { PageUp, PageDown, End, Home, Left, Right, Up, Down };

// The read-only score view: one staff group of a song as one continuous line of music,
// scrolled by keys and scroll bars, zoomed in steps, following the music while it plays.
// Everything but the window's mechanics is here; the window maps its events onto it.
class TStaticScoreView : public TScoreViewState {
 public:
  // The colour of the item that was played last, and of the one being played.
  static constexpr int kPlayedColor = kColorInactiveStaff;
  static constexpr int kPlayingColor = kColorPlayHighlight;

  TStaticScoreView(TMusicScore& score, const TStaffColorHandles& colors, int screenWidth,
                   int screenHeight, TScoreViewHost* host = nullptr);

  // The window exists: the group of the score's first staff is shown.
  void Create();
  // Shows another song (not owned); the old one may be gone once this returns.
  void SetScore(TMusicScore& score);
  // Shows a group, falling back to the first staff's group when none of the staffs
  // belongs to it. Back at the start of the song.
  void ShowGroup(std::string_view name);
  void ShowGroup() { ShowGroup(std::string(GroupName)); }
  void Reselect() { ShowGroup(); }
  void SetStaffLabels(bool on);
  // Zoom to a staff space, kept within 2..50 (drawn even); the score keeps the value asked.
  void SetZoom(int space);
  void ZoomBy(int step) { SetZoom(Painter->Space + step); }
  void ShowHorizontalScrollBar(bool shown);
  void Refresh();
  void ScrollToTicks(int ticks);
  void ScrollVertically(int delta);
  // Follows the performer: the item played before goes back to the played colour, the one
  // being played takes the highlight, on every staff whose position changed.
  void RefreshHighlight(const TScoreMidiPlayer& performer);
  // The performance is over: the highlights kept for repaints go, so the next paint shows
  // the song as it stands, as a repaint after a stop always has.
  void ForgetHighlights();
  // Brings the bar of the item at ticks on the first staff to the margin when the item or
  // the bar line after it is out of sight; true when the view moved.
  bool EnsureVisible(int ticks);

  // The window's events. A paint is the line, then the highlights over it.
  void Paint(TDrawContext& draw, TClip clip);
  void PaintLine(TDrawContext& draw, TClip clip) { TScoreViewState::Paint(draw, clip); }
  void PaintHighlights(TDrawContext& draw);
  void Resize(int width, int height);
  // False for a key the view does not answer.
  bool KeyDown(TViewKey key, bool ctrl, int repeat = 1);
  void HorizontalScroll(TScrollAction action, int position = 0);
  void VerticalScroll(TScrollAction action, int position = 0);

  // What the scroll bars show: the range runs from 0 to the maximum.
  int HorizontalMaximum() const;
  int HorizontalPosition() const { return LeftCursor.Index; }
  int VerticalMaximum() const { return VerticalRange(); }
  int VerticalPosition() const { return -YOffset; }

  // What the view shows as played on a shown staff: none is {-1, 0}.
  struct THighlight {
    TPlayPosition Playing{-1, 0};
    TPlayPosition Played{-1, 0};
    // Where they were drawn over the line; empty when not drawn.
    TRect PlayingBox;
    TRect PlayedBox;
  };
  const THighlight& HighlightOf(int viewIndex) const {
    return Highlights[static_cast<std::size_t>(viewIndex)];
  }

  TScoreViewHost* Host;
  bool Created = false;
  bool HScrollShown = true;
  bool VScrollShown = true;

 private:
  void ClearHighlights();
  // Draws a staff's highlights over the line and keeps their boxes; with a measuring
  // context only the boxes.
  void DrawHighlights(int viewIndex, TBoundsDrawContext& bounds);
  // Whether the played colour looks different from how the line draws the item.
  bool PlayedColorShows(const TStaffDrawInfo& staff, int itemIndex) const;
  // Moves the left edge and shows the line from there; false when it did not move.
  bool MoveTo(int ticks);

  TScoreViewHost NoHost;
  std::array<THighlight, TScoreDrawInfo::kMaxShownStaffs> Highlights;
};

}  // namespace ql
