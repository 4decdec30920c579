#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "display/draw_context.h"
#include "display/system_breaks.h"

namespace ql {

class TScoreViewState;

// A sheet of paper in the layout's pixels (kPageDpi to the inch) and the margin kept on
// every side of it.
struct TPageSetup {
  static constexpr int kPageDpi = 96;
  int Width = 0;
  int Height = 0;
  int Margin = 0;
  int TextWidth() const { return Width - 2 * Margin; }
};

// "a4" or "letter" (any case), upright or turned; none for another name.
std::optional<TPageSetup> PageSetupFor(std::string_view paper, bool landscape);

// A system in its place: the page it is on (from 0) and the y of its origin there.
struct TPlacedSystem {
  TSystemSpan Span;
  int Page = 0;
  int Y = 0;
  // The box its marks cover, relative to its origin at x = the page's margin, y = 0.
  TRect Ink;
};

// The song's pages: its systems stacked from the top, page 1 under the title, author and
// copyright lines, the later ones under a running title, every one with its number.
struct TPagedScore {
  TPageSetup Setup;
  std::vector<TPlacedSystem> Systems;
  int PageCount = 1;
  // The number printed on the first page: 1, or more for pages that follow others'.
  int FirstNumber = 1;
  // How far the stack of systems reaches down its last page, with the margin below it.
  int Height = 0;
};

// What a system draws, onto any context.
using TSystemPaint = std::function<void(TDrawContext& draw)>;
// Narrows the box that a system's marks were measured to stay within to the box they really
// ink, for a measure that can only give a box that is safe (text by its cell).
using TInkTrimmer = std::function<TRect(const TRect& within, const TSystemPaint& paint)>;

// Lays out the view's staff group as pages; measure boxes what the systems draw, and the
// tighter its boxes (or the trimmer's) the closer the systems stand. Pages numbered from more
// than 1 follow another group's and have no header lines. The view stays at its own staff
// space, showing the last system laid out.
TPagedScore LayOutPages(TScoreViewState& view, const TPageSetup& setup, TDrawContext& measure,
                        const TInkTrimmer& trim = {}, int firstNumber = 1);

// The systems justified to width less a margin on each side and stacked down one endless
// page, with no header lines: the window's wrapped view.
TPagedScore LayOutWrapped(TScoreViewState& view, int width, int margin, TDrawContext& measure,
                          const TInkTrimmer& trim = {});

// Draws one placed system, dy below its place; the view is left laid out as that system.
void PaintPlacedSystem(TScoreViewState& view, const TPagedScore& pages, const TPlacedSystem& placed,
                       int dy, TDrawContext& draw);

// Draws page (from 0) onto draw, whose origin is the page's top left corner, on whatever
// background the target has.
void PaintPage(TScoreViewState& view, const TPagedScore& pages, int page, TDrawContext& draw);

// Lays the view out as the placed system shows, ready for the view's painting to draw it or
// an item of it at its place on its page.
void ShowPlacedSystem(TScoreViewState& view, const TPagedScore& pages, const TPlacedSystem& placed);

}  // namespace ql
