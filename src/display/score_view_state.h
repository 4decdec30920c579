#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "display/score_layout.h"
#include "notation/cursors.h"

namespace ql {

class TDrawContext;
class TMusicFonts;
class TMusicScore;
class TStaffColorHandles;

// What a score view shows and from where: one staff group of a song at one zoom, laid out
// as one line of music from the left edge of the visible music, and how that is painted
// onto any draw context. The window, the command-line render, the fuzz targets and the
// benchmarks all show a song through this.
class TScoreViewState {
 public:
  // Stacks of staffs taller than this stop growing.
  static constexpr int kGroupHeightLimit = 25000;
  // Group names are stored in at most this many characters.
  static constexpr std::size_t kMaxGroupName = 10;
  // The labels of a later line's courtesy header are at most the view's width divided by this.
  static constexpr int kHeaderLabelShare = 6;

  TScoreViewState(TMusicScore& score, const TStaffColorHandles& colors, int width, int height);
  TScoreViewState(const TScoreViewState&) = delete;
  TScoreViewState& operator=(const TScoreViewState&) = delete;
  virtual ~TScoreViewState();

  // Forgets the group and the position; a new painter at the score's zoom and a new layout.
  void Initialize(TMusicScore& score);
  // Shows the staffs of the group (at most kMaxGroupName characters of it are kept) with the
  // left edge at the start of the song; false, showing nothing, when no staff belongs to it.
  bool FillGroup(std::string_view name);
  // The name of the group of the score's first staff; empty when the score has no staffs.
  std::string FirstStaffGroup() const;
  // Moves the left edge of the visible music to the first item at or after ticks, or on to
  // a note when that is a mark between notes; false when it stays where it is.
  bool MoveLeftEdge(int ticks);
  // The line laid out and aligned from the left edge, and the x where it starts.
  void Relayout();
  // The visible line, and the staff names when they are shown, drawn for the clip.
  void Paint(TDrawContext& draw, TClip clip);

  // The item drawn at device x on the first shown staff, as the staff's score index and the
  // item's position in the staff's own order of items (a click names a bar or a note by
  // it); none left of the line's first item, or without staffs.
  struct TStaffTicks {
    int Staff = 0;
    int Ticks = 0;
  };
  std::optional<TStaffTicks> ItemTicksAtX(int x) const;

  // The device x where the first shown staff's music stands at fromTicks and at toTicks of
  // the staff's own order of items, cut to the laid-out line; none when the range is not on
  // it.
  std::optional<std::pair<int, int>> XRangeOfItemTicks(int fromTicks, int toTicks) const;

  bool ShowsStaffNames() const;
  int ShownStaffCount() const { return DrawInfo->ShownStaffCount; }
  // The largest vertical scroll: how far the stack reaches below the view, or where it is
  // scrolled to when that is further.
  int VerticalRange() const;

  TMusicScore* Score;
  const TStaffColorHandles* Colors;
  std::unique_ptr<TMusicFonts> Painter;
  std::string GroupName;
  TRelNtnIdx LeftCursor;
  std::unique_ptr<TScoreDrawInfo> DrawInfo;
  int XOffset = 0;
  int YOffset = 0;  // 0 or negative
  bool StaffLabels = false;
  int ViewWidth;
  int ViewHeight;
  int Margin = 0;
};

}  // namespace ql
