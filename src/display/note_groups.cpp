// Marks that span several durational items: beams with their stems, triplet marks and
// slurs. Ties are drawn by the notes themselves.
#include "display/note_groups.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "display/music_fonts.h"
#include "display/note_glyphs.h"
#include "notation/chord.h"
#include "notation/cursors.h"
#include "notation/item_clearance.h"

namespace ql {

namespace {

int Sign(int v) {
  return (v > 0) - (v < 0);
}

int GroupPart(const TSongNote& item, int kind) {
  return kind == kGroupBeam ? item.BeamPart : item.TripletPart;
}

const TMusicNote* AsNote(const TSongNote& item) {
  return item.IsNote() ? static_cast<const TMusicNote*>(&item) : nullptr;
}

// The x of a member's stem relative to its entry, on the side the group's stems take: a
// member whose own direction differs (a default stem on the other side of the middle line)
// still hangs its down stem from the left of its head and raises its up stem at the right.
// Items without a stem of their own (the rests of a triplet) stand in with their glyph's left
// edge.
int StemOffset(const TStaffDrawInfo& info, const TSongNote& item, const TLayoutEntry& entry,
               int stemSign) {
  const int offset = item.NoteOffset(info, entry);
  const TMusicNote* note = AsNote(item);
  if (!note) return offset;
  const int head = HeadWidth(info.Painter(), item);
  if (stemSign > 0) return offset + head - 1;
  return note->HeadShifted ? offset + head : offset;
}

struct TMember {
  const TLayoutEntry* Entry;
  int X;
  int StemPosition;  // where the member's stem meets its notes (a rest: its own position)
  int Flags;
};

// What the first walk over a group learns.
struct TGroupShape {
  std::vector<TMember> Members;
  bool Complete = false;
  int SmallestStep = 0;  // differences of consecutive stem positions, previous minus current
  int LargestStep = 0;
  int MostFlags = 0;
  bool NeedsLedgerLines = false;
  int TopY = 0;
  int BottomY = 0;
  bool EqualParts = true;  // every member plays the same beam and triplet part
  TPoint Start;
  TPoint End;
};

TGroupShape WalkGroup(const TStaffDrawInfo& info, int at, int x, int kind, int stemSign,
                      bool grace) {
  const TMusicFonts& painter = info.Painter();
  TGroupShape shape;
  for (int e = at; e < LineEntryCount(info); ++e) {
    const TLayoutEntry& entry = info.Entries[static_cast<std::size_t>(e)];
    const TSongNote* item = SongNoteOf(info, entry);
    if (item && item->HasAttribute(TSongNote::Grace) == grace &&
        GroupPart(*item, kind) != kGroupPartNone) {
      int position = stemSign <= 0 ? item->GetBottomPosition() : item->GetTopPosition();
      if (item->GetItemType() == kRestNoteItem) position += stemSign > 0 ? 2 : -2;
      if (!shape.Members.empty()) {
        const int step = shape.Members.back().StemPosition - position;
        shape.SmallestStep = shape.Members.size() == 1 ? step : std::min(shape.SmallestStep, step);
        shape.LargestStep = shape.Members.size() == 1 ? step : std::max(shape.LargestStep, step);
      }
      int flags = 0;
      if (const TMusicNote* note = AsNote(*item)) {
        flags = note->FlagCount();
        shape.MostFlags = std::max(shape.MostFlags, flags);
        if (std::abs(note->GetStaffPosition()) > 5) shape.NeedsLedgerLines = true;
      }
      const int y = painter.PositionY(position);
      shape.TopY = shape.Members.empty() ? y : std::min(shape.TopY, y);
      shape.BottomY = shape.Members.empty() ? y : std::max(shape.BottomY, y);
      if (item->BeamPart != item->TripletPart) shape.EqualParts = false;
      if (shape.Members.empty()) {
        const int offset = kind == kGroupBeam ? StemOffset(info, *item, entry, stemSign)
                                              : item->NoteOffset(info, entry);
        shape.Start = {x + offset, y};
      }
      shape.Members.push_back({&entry, x, position, flags});
      if (GroupPart(*item, kind) == kGroupPartEnd) {
        const int offset = kind == kGroupBeam ? StemOffset(info, *item, entry, stemSign)
                                              : item->MeasureWidth(info, entry);
        shape.End = {x + offset, y};
        shape.Complete = true;
        break;
      }
    }
    x += entry.Width;
  }
  return shape;
}

// The rise of the group's line from its last to its first point: level unless the members
// move one way and the notes' own rise justifies it, and never steep.
int GroupRise(const TGroupShape& shape, const TMusicFonts& painter, int stemSign) {
  int rise = shape.Start.Y - shape.End.Y;
  const int smallest = shape.SmallestStep ? shape.SmallestStep : Sign(shape.LargestStep);
  const int largest = shape.LargestStep ? shape.LargestStep : Sign(shape.SmallestStep);
  const int members = static_cast<int>(shape.Members.size());
  const int origin = painter.StaffOrigin;
  const int reach = 7 * painter.Space / 2;
  const bool farOut = shape.NeedsLedgerLines && ((stemSign > 0 && origin + reach < shape.BottomY) ||
                                                 (stemSign < 0 && shape.TopY < origin - reach));
  if (Sign(smallest) != Sign(largest) || farOut) return 0;
  if (std::max(std::abs(smallest), std::abs(largest)) * (members - 1) >
      std::abs(rise / (painter.Space / 2) * 4 / 3)) {
    // The rule would lay the beam level over any group with a large step in it, even one
    // whose every step rises (or every step falls). Against the rule, such a group keeps a
    // gentle slant, as engravers give it: half its rise, at most a staff space. A group
    // with a level step in it, or moving less than a space overall, stays level.
    const bool throughout = shape.SmallestStep != 0 && shape.LargestStep != 0;
    rise = throughout && std::abs(rise) >= painter.Space
               ? Sign(rise) * std::min(std::abs(rise) / 2, painter.Space)
               : 0;
  }
  // Engraving keeps a beam's slant moderate whatever the leap: at most a staff space over
  // the group, and no more than a third of its run when the members stand close together.
  const int run = std::abs(shape.End.X - shape.Start.X);
  const int most = std::min(painter.Space, run / 3);
  if (std::abs(rise) > most) rise = Sign(rise) * most;
  return rise;
}

// The beams of one member: from the previous stem tip to this one, with stubs of a head
// width where a member has more beams than both neighbours allow to share.
class TBeamRun {
 public:
  TBeamRun(TMusicFonts& painter, TPoint first, int firstFlags, double slope, int stemSign,
           bool grace)
      : Painter(painter),
        Origin(first),
        Slope(slope),
        StemSign(stemSign),
        Grace(grace),
        Previous(first),
        Beams(firstFlags) {}

  void Reach(TPoint tip, int flags, int nextFlags) {
    const int unit = HeadUnit(Painter);
    if (flags == Beams) {
      if (Segments > 0) Draw(Previous, tip, Beams);
      ++Segments;
    } else if (Beams < flags && flags <= nextFlags) {
      Draw(Previous, tip, Beams);
      Segments = 1;
    } else if (flags < Beams && Segments > 1) {
      Draw(Previous, tip, flags);
      ++Segments;
    } else if (Beams < flags) {  // more beams than the next member: a stub to the left
      const TPoint stub = OnLine(tip.X - unit);
      Draw(Previous, stub, Beams);
      Draw(stub, tip, flags);
      Segments = 2;
    } else {  // fewer beams after a lone member: a stub to the right of the previous one
      const TPoint stub = OnLine(Previous.X + unit);
      Draw(Previous, stub, Beams);
      Draw(stub, tip, flags);
      Segments = 1;
    }
    Previous = tip;
    Beams = flags;
  }

  TPoint OnLine(int x) const { return {x, static_cast<int>((x - Origin.X) * Slope + Origin.Y)}; }

 private:
  void Draw(TPoint from, TPoint to, int count) {
    Painter.DrawBeams(from.X, from.Y, to.X, to.Y, StemSign, Grace, count);
  }

  TMusicFonts& Painter;
  TPoint Origin;
  double Slope;
  int StemSign;
  bool Grace;
  TPoint Previous;
  int Beams;
  int Segments = 0;
};

}  // namespace

void DrawNoteGroup(TStaffDrawInfo& info, TClip clip, const TLayoutEntry& first, int x, int kind) {
  if (kind != kGroupBeam && kind != kGroupTriplet) return;
  const int at = LineEntryIndex(info, first);
  const TSongNote* lead = at >= 0 ? SongNoteOf(info, first) : nullptr;
  if (!lead || GroupPart(*lead, kind) == kGroupPartNone) return;
  TMusicFonts& painter = info.Painter();
  const int s = lead->StemSign();
  const bool grace = lead->HasAttribute(TSongNote::Grace);

  const TGroupShape shape = WalkGroup(info, at, x, kind, s, grace);
  const int members = static_cast<int>(shape.Members.size());
  if (!shape.Complete || members < 2 || first.Hidden) return;
  if (x > clip.Right || shape.Members.back().X < clip.Left) return;
  if (kind == kGroupTriplet && shape.EqualParts) return;  // the beam carries the "3"

  const int rise = GroupRise(shape, painter, s);
  int line = s > 0 ? shape.TopY : shape.BottomY;
  int clearance = kind == kGroupBeam ? 3 : 5;
  if (grace) clearance /= 2;
  line -= (clearance + shape.MostFlags) * s * painter.Space;
  if (kind == kGroupTriplet) {
    const int outside = 5 * painter.Space / 2;
    line = s > 0 ? std::min(line, painter.StaffOrigin - outside)
                 : std::max(line, painter.StaffOrigin + outside);
  }
  const bool lastLower = s > 0 ? rise < 0 : rise > 0;
  int y1 = lastLower ? line : line + rise;
  int y2 = lastLower ? line - rise : line;
  if (kind == kGroupBeam) {
    // The beam's middle stays on the far side of the middle line from the notes.
    const int middle = (y1 + y2) / 2 - painter.StaffOrigin;
    if ((s > 0 && middle > 0) || (s < 0 && middle < 0)) {
      y1 -= middle;
      y2 -= middle;
    }
  }
  const int x1 = shape.Start.X;
  const int x2 = shape.End.X;

  painter.SelectColor(info.StaffColorIndex());
  if (kind == kGroupTriplet) {
    painter.DrawTupletMark(s, x1, y1, x2, y2, true);
    return;
  }
  if (shape.EqualParts) {
    const int beyond = s * painter.Space * 3 / 2;
    painter.DrawTupletMark(s, x1, y1 - beyond, x2, y2 - beyond, false);
  }

  const double slope = x1 != x2 ? static_cast<double>(y1 - y2) / (x1 - x2) : 0.0;
  TBeamRun beams(painter, {x1, y1}, shape.Members.front().Flags, slope, s, grace);
  for (int i = 0; i < members; ++i) {
    const TMember& member = shape.Members[static_cast<std::size_t>(i)];
    const TSongNote& item = *SongNoteOf(info, *member.Entry);
    const TPoint tip = beams.OnLine(member.X + StemOffset(info, item, *member.Entry, s));
    if (!member.Entry->Hidden)
      painter.DrawVLine(tip.X, painter.PositionY(member.StemPosition), tip.Y);
    const bool inner = i > 0 && i + 1 < members;
    beams.Reach(tip, member.Flags,
                inner ? shape.Members[static_cast<std::size_t>(i) + 1].Flags : 0);
  }
}

int VoiceSide(const TStaffDrawInfo& info) {
  if (!info.Owner) return 0;
  const TScoreDrawInfo& view = *info.Owner;
  if (!view.StartsRow(info.ViewIndex)) return -1;
  const int next = info.ViewIndex + 1;
  return next < view.ShownStaffCount && !view.StartsRow(next) ? 1 : 0;
}

bool TieBendsDown(const TStaffDrawInfo& info, const TMusicNote& note, bool inChord) {
  const int side = inChord || note.HasAttribute(TSongNote::TieDirectionSet) ? 0 : VoiceSide(info);
  return side == 0 ? note.TieDown : side < 0;
}

TSlurSpan SlurSpan(TMusicStaff* staff, int noteIndex, int voiceSide) {
  TSlurSpan span;
  const TNotatedItem* item = staff ? staff->GetItem(noteIndex) : nullptr;
  if (!item || !item->IsDurational()) return span;
  TSimpleNtnIdx back(staff, noteIndex);
  back.SeekSlurEnd(-1);
  TSimpleNtnIdx ahead(staff, noteIndex);
  ahead.SeekSlurEnd(1);
  span.Start = back.Index;
  span.End = ahead.Index;

  const TNotatedItem* startItem = staff->GetItem(span.Start);
  const auto* leader =
      static_cast<const TSongNote*>(startItem && startItem->IsDurational() ? startItem : item);
  // The notes derive a slur's side from the stem, away from it; two voices on one staff
  // have their stems point outward, so each voice's slurs go to its own side instead.
  if (voiceSide != 0 && !leader->HasAttribute(TSongNote::SlurDirectionSet))
    span.Direction = voiceSide;
  else
    span.Direction = leader->SlurDown ? -1 : 1;

  int height = 1000 * span.Direction;
  for (int i = span.Start; i <= span.End; ++i) {
    const TNotatedItem* passed = staff->GetItem(i);
    if (!passed || !passed->IsDurational()) continue;
    // The slur keeps to what the item reaches on its side, as the staff boundaries do.
    const int b = ItemClearance(*passed, span.Direction > 0 ? -1 : 1);
    height = span.Direction > 0 ? std::min(height, b) : std::max(height, b);
  }
  span.Position = height;
  return span;
}

TSlurShape SlurShape(const TStaffDrawInfo& info, const TLayoutEntry& entry, int x) {
  TSlurShape shape;
  const int at = LineEntryIndex(info, entry);
  const TSongNote* item = at >= 0 ? SongNoteOf(info, entry) : nullptr;
  if (!item || !info.Staff) return shape;
  const TMusicFonts& painter = info.Painter();
  const TMusicStaff& staff = *info.Staff;
  const TSlurSpan span = SlurSpan(info.Staff, entry.ItemIndex, VoiceSide(info));
  const int start = span.Start;
  const int end = span.End;

  const int unit = HeadUnit(painter);
  int lineStartX = x;
  for (int e = 0; e < at; ++e) lineStartX -= info.Entries[static_cast<std::size_t>(e)].Width;
  int x1 = lineStartX;
  if (entry.ItemIndex == start) {
    x1 = x + item->NoteOffset(info, entry);
  } else {
    // The slur began before the line, or before the line's own signatures: it starts after
    // the last item before it that the line shows.
    int ex = x;
    for (int e = at - 1; e >= 0; --e) {
      const TLayoutEntry& previous = info.Entries[static_cast<std::size_t>(e)];
      ex -= previous.Width;
      if (previous.LineStart) continue;
      if (previous.ItemIndex <= start && previous.Kind != kEntryEnding) {
        const TNotatedItem* shown = staff.GetItem(previous.ItemIndex);
        x1 = ex + (shown ? shown->MeasureWidth(info, previous) : 0) + unit / 2;
        break;
      }
    }
  }

  int e = at;
  int x2 = x;
  const int count = LineEntryCount(info);
  for (;;) {
    const TLayoutEntry& next = info.Entries[static_cast<std::size_t>(e)];
    if (!next.LineStart && next.ItemIndex >= end) break;
    if (e + 1 >= count) break;
    x2 += next.Width;
    ++e;
  }
  const TLayoutEntry& last = info.Entries[static_cast<std::size_t>(e)];
  if (const TSongNote* lastItem = SongNoteOf(info, last))
    x2 += lastItem->NoteOffset(info, last) + unit;

  shape.Start = start;
  shape.End = end;
  shape.X1 = x1;
  shape.X2 = x2;
  shape.Position = span.Position;
  shape.Direction = span.Direction;
  return shape;
}

int DrawSlur(TStaffDrawInfo& info, TClip, const TLayoutEntry& entry, int x) {
  const TSlurShape shape = SlurShape(info, entry, x);
  if (shape.Start < 0) return entry.ItemIndex;
  if (!entry.Hidden) {
    TMusicFonts& painter = info.Painter();
    const int y = painter.PositionY(shape.Position);
    painter.SelectColor(info.StaffColorIndex());
    painter.DrawSlurArc(shape.Direction, shape.X1, y, shape.X2, y);
  }
  return shape.End;
}

}  // namespace ql
