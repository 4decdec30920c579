/*
 * Keeps one staff group of a score laid out as a single line and turns a time in the music into a
 * horizontal offset for painting. Choosing a group resets the left cursor and the margin; moving
 * the left edge changes only that cursor. Relayout then lays the line out from the cursor's ticks
 * and derives XOffset, which painting and both conversions between x and ticks read. So Relayout
 * has to follow a change of group, position or view width before those results match the new
 * state.
 */
#include "display/score_view_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "display/music_fonts.h"
#include "display/staff_colors.h"
#include "notation/score.h"
#include "notation/staff.h"

namespace ql {

TScoreViewState::TScoreViewState(TMusicScore& score, const TStaffColorHandles& colors, int width,
                                 int height)
    : Score(&score), Colors(&colors), ViewWidth(width), ViewHeight(height) {
  Initialize(score);
}

// Defined here, where TMusicFonts is a complete type, as the unique_ptr to it needs. Members are
// destroyed in reverse order of declaration, so DrawInfo goes before the Painter it points to.
TScoreViewState::~TScoreViewState() = default;

void TScoreViewState::Initialize(TMusicScore& score) {
  // The layout refers to the painter: it goes first.
  DrawInfo.reset();
  Score = &score;
  LeftCursor = TRelNtnIdx(nullptr, 0);
  GroupName.clear();
  Painter = std::make_unique<TMusicFonts>(score.Fonts, score.ViewStaffSpace, *Colors);
  DrawInfo = std::make_unique<TScoreDrawInfo>(score, *Painter, 5);
  XOffset = YOffset = 0;
  Margin = 3 * Painter->Space;
}

std::string TScoreViewState::FirstStaffGroup() const {
  if (Score->StaffCount() == 0) return {};
  const TMusicStaff& first = *Score->Staffs[0];
  // The length is bounded by the array, so a name that fills it without a terminating zero is not
  // read past its end.
  return std::string(first.GroupName, strnlen(first.GroupName, sizeof first.GroupName));
}

bool TScoreViewState::FillGroup(std::string_view name) {
  GroupName = std::string(name.substr(0, kMaxGroupName));
  const bool shown = ql::FillGroup(*Score, *DrawInfo, GroupName, kGroupHeightLimit);
  // Without a shown staff the cursor has none either, which makes MoveLeftEdge return false at
  // once.
  LeftCursor = TRelNtnIdx(shown ? DrawInfo->Shown(0).Staff : nullptr, 0);
  Margin = 3 * Painter->Space;
  if (ShowsStaffNames()) {
    Painter->AcquireMeasureDC();
    Margin = DrawInfo->NameMargin();
    Painter->ReleaseMeasureDC();
  }
  return shown;
}

bool TScoreViewState::ShowsStaffNames() const {
  return StaffLabels && Score->ShowStaffNames && DrawInfo->ShownStaffCount > 0;
}

bool TScoreViewState::MoveLeftEdge(int ticks) {
  if (!LeftCursor.Staff) return false;
  const int startIndex = LeftCursor.Index;
  const int startTicks = LeftCursor.ElapsedTicks;
  const int direction = startTicks < ticks ? 1 : -1;
  LeftCursor.SeekTicks(ticks);
  const bool stayed = LeftCursor.Index == startIndex;
  if (stayed && ticks == startTicks) return false;
  const TNotatedItem* item = LeftCursor.Current;
  // A request that lands on the starting item again still looks for a durational item in the
  // direction asked, so a small step is not simply lost. Bar lines may stand at the left edge;
  // other marks may not.
  if (stayed || (item && !item->IsDurational() && item->GetItemType() != kBarLineItem))
    LeftCursor.SeekDurational(direction);
  return LeftCursor.Index != startIndex;
}

void TScoreViewState::Relayout() {
  if (DrawInfo->ShownStaffCount == 0) {
    XOffset = Margin;
    return;
  }
  // A later line's header labels the staffs as the margin does at the start, in names
  // short enough to leave the music most of the view.
  DrawInfo->HeaderLabelRoom = ShowsStaffNames() ? ViewWidth / kHeaderLabelShare : 0;
  Painter->AcquireMeasureDC();
  DrawInfo->LayoutLine(LeftCursor.ElapsedTicks, ViewWidth);
  DrawInfo->AlignStaffs();
  Painter->ReleaseMeasureDC();
  const int x = DrawInfo->Shown(0).ItemX(LeftCursor.Index);
  const bool onLine = x != TStaffDrawInfo::kFarLeft && x != TStaffDrawInfo::kFarRight;
  // A courtesy header wider than the margin gets room of its own, and the number of a bar
  // line right after it room to show whole.
  const int header = DrawInfo->CourtesyWidth + DrawInfo->CourtesyNumberReach;
  // ItemX counts from the line's start, so subtracting it puts the cursor's item right of the
  // margin or header. With Margin 24, header 60 and x 140 the line starts at -80 and the item
  // lands at 60.
  XOffset = onLine ? std::max(Margin, header) - x : Margin;
}

std::optional<TScoreViewState::TStaffTicks> TScoreViewState::ItemTicksAtX(int x) const {
  if (DrawInfo->ShownStaffCount == 0) return std::nullopt;
  const TStaffDrawInfo& staff = DrawInfo->Shown(0);
  std::optional<int> item;
  long long entryX = XOffset;
  for (const TLayoutEntry* entry = staff.FirstEntry(); entry != staff.EndEntry(); ++entry) {
    // The last entry starting at or before x wins, so an x beyond the line's end gives its last
    // item.
    if (entryX > x) break;
    if (!entry->LineStart) item = entry->ItemIndex;
    entryX += entry->Width;
  }
  if (!item) return std::nullopt;
  return TStaffTicks{staff.ScoreIndex, staff.TicksOfItem(*item)};
}

std::optional<std::pair<int, int>> TScoreViewState::XRangeOfItemTicks(int fromTicks,
                                                                      int toTicks) const {
  if (DrawInfo->ShownStaffCount == 0 || toTicks <= fromTicks) return std::nullopt;
  const TStaffDrawInfo& staff = DrawInfo->Shown(0);
  std::optional<long long> ticks;
  std::optional<int> left, right;
  long long x = XOffset;
  for (const TLayoutEntry* entry = staff.FirstEntry(); entry != staff.EndEntry(); ++entry) {
    if (!entry->LineStart) {
      // Only the first item's ticks are looked up; the later ones follow by adding durations.
      if (!ticks) ticks = staff.TicksOfItem(entry->ItemIndex);
      if (!left && *ticks >= fromTicks) left = static_cast<int>(x);
      if (!right && *ticks >= toTicks) right = static_cast<int>(x);
      *ticks += entry->Duration;
    }
    x += entry->Width;
  }
  if (!ticks || *ticks < fromTicks) return std::nullopt;  // the range is past the line
  if (!left) return std::nullopt;
  // With items at 0 and 480, each 480 long, the range 480 to 960 finds no item at 960, so its
  // right edge is the line's end.
  return std::pair{*left, right.value_or(static_cast<int>(x))};
}

void TScoreViewState::Paint(TDrawContext& draw, TClip clip) {
  Painter->BeginDrawing(draw);
  DrawInfo->DrawScoreLine(clip, XOffset, YOffset);
  // The names stand left of the line's start. Once the line starts later, its courtesy
  // header holds the left edge and labels the staffs itself.
  if (ShowsStaffNames() && DrawInfo->CourtesyWidth == 0)
    DrawInfo->DrawStaffNames(XOffset - Margin, YOffset, Margin);
  Painter->EndDrawing();
}

int TScoreViewState::VerticalRange() const {
  // The absolute offset keeps the result from going negative when the stack is shorter than the
  // view. A height of 900 in a view of 600, scrolled to -400, gives 400 rather than 300.
  return std::max(DrawInfo->TotalHeight - ViewHeight, std::abs(YOffset));
}

}  // namespace ql
