// Cutting the line into systems: each system is the line laid out from a bar's start, cut
// after the last bar line that fits the width and spread so that this bar line ends at the
// width, with the courtesy header the line shows when it starts later.
#include "display/system_breaks.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

#include "display/courtesy_header.h"
#include "display/layout_entries.h"
#include "display/layout_steps.h"
#include "display/music_fonts.h"
#include "display/score_layout.h"
#include "display/score_view_state.h"
#include "notation/bar_line.h"
#include "notation/expressions.h"
#include "notation/score.h"
#include "notation/staff.h"

namespace ql {

namespace {

bool IsBarLine(const TNotatedItem* item) {
  return item && item->GetItemType() == kBarLineItem;
}

// A mark placed at the next note: before a bar line it stands after that bar line, at the
// start of the next bar, and so belongs to the system that bar opens.
bool AnchoredAhead(const TNotatedItem* item) {
  return item && item->IsExpression() &&
         static_cast<const TNtnGeneralExpression*>(item)->Placement == kPlaceAtNextNote;
}

TLayoutEntry* EntryOfItem(TStaffDrawInfo& staff, int itemIndex) {
  for (int e = 0; e < staff.EntryCount; ++e) {
    TLayoutEntry& entry = staff.Entries[static_cast<std::size_t>(e)];
    if (!entry.LineStart && entry.ItemIndex == itemIndex) return &entry;
  }
  return nullptr;
}

// The ticks each entry of a staff starts at.
std::vector<int> EntryTicks(const TStaffDrawInfo& staff) {
  std::vector<int> ticks(static_cast<std::size_t>(staff.EntryCount), 0);
  int at = 0;
  for (int e = 0; e < staff.EntryCount; ++e) {
    const TLayoutEntry& entry = staff.Entries[static_cast<std::size_t>(e)];
    if (entry.LineStart) {
      ticks[static_cast<std::size_t>(e)] = at = entry.Duration;
      continue;
    }
    ticks[static_cast<std::size_t>(e)] = at;
    at += entry.Duration;
  }
  return ticks;
}

// Shows the group again at another staff space: the stack's heights follow the space.
void UseSpace(TScoreViewState& view, int space) {
  if (view.Painter->Space == space) return;
  view.Painter->SetStaffSpace(space);
  view.FillGroup(view.GroupName);
}

// The line laid out and aligned from the span's start, with the bar line that closed the
// system before under the header rather than opening this one.
void LayOutFrom(TScoreViewState& view, const TSystemSpan& span, int width) {
  TScoreDrawInfo& info = *view.DrawInfo;
  view.ViewWidth = width;
  info.HeaderLabelRoom = view.ShowsStaffNames() ? width / TScoreViewState::kHeaderLabelShare : 0;
  view.Painter->AcquireMeasureDC();
  info.LayoutLine(span.StartTicks, width);
  // Per staff, the first mark placed at the next note that stands before the bar line at the
  // start, and that bar line: such marks open this system, the bar line stays unseen.
  std::vector<std::pair<int, int>> carried;
  if (span.AfterBarLine) {
    for (int s = 0; s < info.ShownStaffCount; ++s) {
      TStaffDrawInfo& staff = info.Shown(s);
      if (!staff.Staff) continue;
      // The marks at the end of the bar before stand with that bar, before its bar line.
      int anchored = -1;
      for (int i = staff.LeadInEnd; i < staff.Staff->LastIndex(); ++i) {
        const TNotatedItem* item = staff.Staff->GetItem(i);
        if (!item || item->IsDurational() || staff.TicksOfItem(i) != span.StartTicks) break;
        if (AnchoredAhead(item) && anchored < 0) anchored = i;
        if (!IsBarLine(item)) continue;
        staff.LeadInEnd = i + 1;
        if (anchored >= 0) {
          carried.push_back({s, i});
          staff.LeadInEnd = anchored;
        }
        break;
      }
    }
    LayOutCourtesyHeader(info);
  }
  info.AlignStaffs();
  for (const auto& [s, bar] : carried) {
    TStaffDrawInfo& staff = info.Shown(s);
    // Every other mark up to the bar line showed at the end of the system before.
    for (int i = staff.LeadInEnd; i <= bar; ++i) {
      TLayoutEntry* entry = EntryOfItem(staff, i);
      if (entry && !AnchoredAhead(staff.Staff->GetItem(i))) entry->Hidden = true;
    }
  }
  // The unseen bar lines take no room on any staff, so that the marks carried over stand
  // where the bar's music starts, right of the header.
  if (!carried.empty()) {
    for (int s = 0; s < info.ShownStaffCount; ++s) {
      TStaffDrawInfo& staff = info.Shown(s);
      const std::vector<int> ticks = EntryTicks(staff);
      for (int e = 0; e < staff.EntryCount; ++e) {
        TLayoutEntry& entry = staff.Entries[static_cast<std::size_t>(e)];
        if (!entry.LineStart && ticks[static_cast<std::size_t>(e)] == span.StartTicks &&
            IsBarLine(ItemOfEntry(staff, entry))) {
          entry.Hidden = true;
          entry.Width = 0;
        }
      }
    }
  }
  view.Painter->ReleaseMeasureDC();
  TStaffDrawInfo& top = info.Shown(0);
  view.LeftCursor.MoveTo(top.LeadInEnd);
  const int x = top.ItemX(top.LeadInEnd);
  const bool onLine = x != TStaffDrawInfo::kFarLeft && x != TStaffDrawInfo::kFarRight;
  // The first system has its names in the margin; a later one labels its staffs in its header.
  const int left = info.CourtesyWidth > 0 ? info.CourtesyWidth : view.Margin;
  view.XOffset = onLine ? left - x : left;
}

// One entry of the top staff where a system may end.
struct TBreakPoint {
  int Entry = -1;
  int Ticks = 0;
  int X = 0;      // line x where the entry starts
  int Right = 0;  // line x where the system would end
  bool BarLine = true;
  bool Last = false;
};

// Whether the staff has a bar line besides the ones that open and close it.
bool HasInnerBarLines(const TMusicStaff& staff) {
  for (int i = 1; i < staff.LastIndex(); ++i)
    if (IsBarLine(staff.GetItem(i))) return true;
  return false;
}

// Where the laid-out line may end after its start: at each bar line and at the staff's end;
// on a staff without bar lines of its own, before each note too.
std::vector<TBreakPoint> BreakPoints(const TStaffDrawInfo& top, int startTicks) {
  std::vector<TBreakPoint> points;
  if (!top.Staff) return points;
  const int last = top.Staff->LastIndex();
  const bool beforeNotes = !HasInnerBarLines(*top.Staff);
  int x = 0;
  int ticks = 0;
  for (int e = 0; e < top.EntryCount; ++e) {
    const TLayoutEntry& entry = top.Entries[static_cast<std::size_t>(e)];
    if (entry.LineStart) {
      ticks = entry.Duration;
      x += entry.Width;
      continue;
    }
    const TNotatedItem* item = ItemOfEntry(top, entry);
    const bool visible = entry.ItemIndex >= top.LeadInEnd && item;
    const int width = visible && !entry.Hidden ? item->MeasureWidth(top, entry) : 0;
    if (visible && ticks > startTicks && IsBarLine(item)) {
      points.push_back({e, ticks, x, x + width, true, entry.ItemIndex >= last});
    } else if (visible && beforeNotes && ticks > startTicks && item->IsDurational()) {
      points.push_back({e, ticks, x, x, false, false});
    } else if (visible && entry.ItemIndex >= last) {
      // A staff that does not close with a bar line ends after its last item.
      points.push_back({e, ticks + entry.Duration, x, x + width, false, true});
    }
    ticks += entry.Duration;
    x += entry.Width;
  }
  return points;
}

// Leaves the entries after the span off the staff's line: those from its end on, but the
// bar line there that closes the system; that bar line keeps no room after it.
void CutAtEnd(TStaffDrawInfo& staff, const TSystemSpan& span) {
  const std::vector<int> ticks = EntryTicks(staff);
  for (int e = 1; e < staff.EntryCount; ++e) {
    TLayoutEntry& entry = staff.Entries[static_cast<std::size_t>(e)];
    const int at = ticks[static_cast<std::size_t>(e)];
    if (at < span.EndTicks || entry.ItemIndex < staff.LeadInEnd) continue;
    const TNotatedItem* item = ItemOfEntry(staff, entry);
    if (at == span.EndTicks && span.EndsAtBarLine && !IsBarLine(item) &&
        !(item && item->IsDurational()) && entry.Kind != kEntryClef && entry.Kind != kEntryKey &&
        entry.Kind != kEntryTime) {
      // A mark at the bar's end stays with its bar; one placed at the next note goes on.
      if (AnchoredAhead(item)) entry.Hidden = true;
      continue;
    }
    if (at == span.EndTicks && span.EndsAtBarLine && IsBarLine(item)) {
      if (!entry.Hidden) entry.Width = ClampWidth(item->MeasureWidth(staff, entry));
      entry.NoNumber = true;
      staff.EntryCount = e + 1;
      return;
    }
    staff.EntryCount = e;
    return;
  }
}

// Moves every x after from by the factor, the same on all staffs so that what was aligned
// stays aligned; the last entry of each staff keeps its own width.
void Spread(TStaffDrawInfo& staff, int from, double factor) {
  std::vector<long> x(static_cast<std::size_t>(staff.EntryCount) + 1, 0);
  for (int e = 0; e < staff.EntryCount; ++e)
    x[static_cast<std::size_t>(e) + 1] =
        x[static_cast<std::size_t>(e)] + staff.Entries[static_cast<std::size_t>(e)].Width;
  const auto moved = [&](long at) {
    return at <= from ? at : from + std::lround(static_cast<double>(at - from) * factor);
  };
  for (int e = 0; e + 1 < staff.EntryCount; ++e) {
    const auto i = static_cast<std::size_t>(e);
    staff.Entries[i].Width = ClampWidth(moved(x[i + 1]) - moved(x[i]));
  }
}

// The line x of the first note of the top staff in the system, where spreading starts.
std::optional<int> FirstNoteX(const TStaffDrawInfo& top) {
  int x = 0;
  for (int e = 0; e < top.EntryCount; ++e) {
    const TLayoutEntry& entry = top.Entries[static_cast<std::size_t>(e)];
    if (!entry.LineStart && entry.ItemIndex >= top.LeadInEnd &&
        (entry.Kind == kEntryNote || entry.Kind == kEntryGrace))
      return x;
    x += entry.Width;
  }
  return std::nullopt;
}

// The entry that ends the system on the top staff, and its x; none when it is not on the line.
std::optional<TBreakPoint> EndOf(const TStaffDrawInfo& top, const TSystemSpan& span) {
  for (const TBreakPoint& point : BreakPoints(top, span.StartTicks))
    if (point.Ticks == span.EndTicks && point.BarLine == span.EndsAtBarLine) return point;
  return std::nullopt;
}

}  // namespace

int OwnSpace(const TScoreViewState& view) {
  const int space =
      std::clamp(view.Score->ViewStaffSpace, TMusicFonts::kMinSpace, TMusicFonts::kMaxSpace);
  return space % 2 ? space + 1 : space;
}

void UseOwnSpace(TScoreViewState& view) {
  UseSpace(view, OwnSpace(view));
}

void ShowSystem(TScoreViewState& view, const TSystemSpan& span, int width) {
  if (span.Space > 0) UseSpace(view, span.Space);
  if (view.ShownStaffCount() == 0) return;
  LayOutFrom(view, span, width);
  TScoreDrawInfo& info = *view.DrawInfo;
  TStaffDrawInfo& top = info.Shown(0);
  const std::optional<TBreakPoint> end = EndOf(top, span);
  for (int s = 0; s < info.ShownStaffCount; ++s) CutAtEnd(info.Shown(s), span);
  const std::optional<int> first = FirstNoteX(top);
  if (!end || !first || end->X <= *first) return;
  const int room = width - view.XOffset - (end->Right - end->X);
  // The last system stays as it is, unless it is too wide.
  if (span.LastOfPiece && end->Right + view.XOffset <= width) return;
  const double factor = static_cast<double>(room - *first) / (end->X - *first);
  if (factor <= 0) return;
  for (int s = 0; s < info.ShownStaffCount; ++s) Spread(info.Shown(s), *first, factor);
}

std::vector<TSystemSpan> BreakIntoSystems(TScoreViewState& view, int width, int space) {
  std::vector<TSystemSpan> systems;
  const int ownSpace = space > 0 ? space : OwnSpace(view);
  if (view.ShownStaffCount() == 0) return systems;
  TSystemSpan next;
  next.Space = ownSpace;
  for (;;) {
    UseSpace(view, next.Space);
    LayOutFrom(view, next, width);
    const TStaffDrawInfo& top = view.DrawInfo->Shown(0);
    const std::vector<TBreakPoint> points = BreakPoints(top, next.StartTicks);
    if (points.empty()) break;
    const int limit = width - view.XOffset;
    const TBreakPoint* chosen = nullptr;
    for (const TBreakPoint& point : points) {
      if (point.Right > limit) break;
      chosen = &point;
      // A system drawn smaller holds only the bar that made it so.
      if (point.Last || next.Space < ownSpace) break;
    }
    if (!chosen) {
      // One bar alone is too wide: the system is drawn smaller until it fits.
      const TBreakPoint& only = points.front();
      if (next.Space > TMusicFonts::kMinSpace && only.Right > 0) {
        const int smaller = next.Space * std::max(limit, 1) / only.Right;
        next.Space = std::max(TMusicFonts::kMinSpace, std::min(next.Space - 2, smaller & ~1));
        continue;
      }
      chosen = &only;
    }
    TSystemSpan span = next;
    span.EndTicks = chosen->Ticks;
    span.EndsAtBarLine = chosen->BarLine;
    span.LastOfPiece = chosen->Last;
    systems.push_back(span);
    if (chosen->Last) break;
    const TLayoutEntry& closing = top.Entries[static_cast<std::size_t>(chosen->Entry)];
    next = TSystemSpan{};
    next.StartTicks = chosen->Ticks;
    next.AfterBarLine = chosen->BarLine;
    next.Space = ownSpace;
    if (chosen->BarLine && closing.Number > 0) {
      next.FirstBar = closing.Number + view.Score->MeasureStart;
      next.ShowsFirstBar = true;
    }
  }
  UseOwnSpace(view);
  return systems;
}

}  // namespace ql
