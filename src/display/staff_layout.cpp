// Laying out one staff of the line: an entry per item from a little before the requested
// time to two bars past the requested width, with the fixed spacing between kinds of items
// and the room lyric syllables need.
#include <algorithm>
#include <climits>
#include <string>

#include "display/courtesy_header.h"
#include "display/layout_entries.h"
#include "display/layout_steps.h"
#include "display/music_fonts.h"
#include "display/score_layout.h"
#include "notation/bar_line.h"
#include "notation/expressions.h"
#include "notation/score.h"
#include "notation/signatures.h"
#include "notation/song_note.h"
#include "notation/staff.h"

namespace ql {

namespace {

// Bar lines counted after the running width passes the requested one; the line ends at the
// last of them, so that groups crossing the right edge can still be drawn.
constexpr int kBarsBeyondWidth = 3;

int ExpressionKind(const TNtnGeneralExpression& expression) {
  switch (expression.Placement) {
    case kPlaceBeforeSignatures:
      return kEntryBeforeSignatures;
    case kPlaceAfterSignatures:
      return kEntryAfterSignatures;
    default:
      return kEntryFree;  // best fit, and anchored at the next note or bar at draw time
  }
}

bool IsSignatureKind(int kind) {
  return kind == kEntryClef || kind == kEntryKey || kind == kEntryTime;
}

// The room the previous entry leaves before one of kind next. N is the filled head's width.
int KindSpacing(int previous, int next, int n) {
  if (IsSignatureKind(previous)) return next == kEntryNote ? 3 * n / 2 : 2 * n / 3;
  if (previous == kEntryBarLine) {
    if (IsSignatureKind(next)) return n / 2;
    if (next == kEntryEnding || next == kEntryBarLine) return 0;
    return 3 * n / 2;
  }
  return 0;
}

bool OpensWithStrokes(const TStaffDrawInfo& info, const TLayoutEntry& entry) {
  const TNotatedItem* item = ItemOfEntry(info, entry);
  if (!item || item->GetItemType() != kClefItem) return false;
  const int type = static_cast<const TClefData*>(item)->ClefType;
  return type == kClefAlto || type == kClefTenor;
}

}  // namespace

int16_t ClampWidth(long width) {
  return static_cast<int16_t>(std::clamp<long>(width, 0, SHRT_MAX));
}

void FillEntry(const TStaffDrawInfo& info, TLayoutEntry& entry, const TNotatedItem& item,
               const TRelNtnIdx& cursor) {
  entry = TLayoutEntry{};
  entry.ItemIndex = static_cast<uint16_t>(cursor.Index);
  switch (item.GetItemType()) {
    case kClefItem:
      entry.Kind = kEntryClef;
      break;
    case kKeyItem:
      entry.Kind = kEntryKey;
      break;
    case kBarLineItem:
      entry.Kind = kEntryBarLine;
      if (!static_cast<const TBarLineData&>(item).NotCounted)
        entry.Number = static_cast<uint16_t>(std::clamp(cursor.CountedBars, 0, USHRT_MAX));
      break;
    case kSpecialEndingItem:
      entry.Kind = kEntryEnding;
      break;
    case kTimeSignatureItem:
      entry.Kind = kEntryTime;
      break;
    default:
      if (item.IsDurational()) {
        const auto& note = static_cast<const TSongNote&>(item);
        entry.Kind = note.HasAttribute(TSongNote::Grace) ? kEntryGrace : kEntryNote;
        entry.Duration = note.GetDuration();
        entry.AccidentalColumns = static_cast<int8_t>(note.AccidentalColumns());
        entry.HeadColumns = static_cast<int8_t>(note.HeadColumns());
        if (note.TakesLyric())
          entry.Number = static_cast<uint16_t>(std::clamp(cursor.SyllableCount + 1, 0, USHRT_MAX));
      } else if (item.IsExpression()) {
        entry.Kind =
            static_cast<uint8_t>(ExpressionKind(static_cast<const TNtnGeneralExpression&>(item)));
      }
  }
  entry.Hidden = !item.IsVisible(info.ViewIndex == 0);
  if (entry.Hidden) {
    if (item.IsExpression()) entry.Kind = kEntryFree;
    return;
  }
  entry.Width = ClampWidth(static_cast<long>(item.MeasureWidth(info, entry)) +
                           item.TrailingSpace(info, entry));
}

// The entries before the new one that take no room and show nothing (hidden items, free
// marks without width) are passed over, so that a hidden patch change between a time
// signature and the first note does not take the note's room away.
void AddKindSpacing(TStaffDrawInfo& info, int newEntry) {
  TLayoutEntry& added = info.Entries[static_cast<std::size_t>(newEntry)];
  if (added.Hidden) return;
  for (int e = newEntry - 1; e >= 0; --e) {
    TLayoutEntry& previous = info.Entries[static_cast<std::size_t>(e)];
    if (previous.Hidden || (previous.Kind == kEntryFree && previous.Width == 0)) continue;
    const int n = info.Painter().GlyphWidth(kGlyphFilledHead);
    int spacing = KindSpacing(previous.Kind, added.Kind, n);
    // A C clef opens with two strokes of its own; the half head the rule leaves after a bar
    // line makes them read as more strokes of the bar line, so it gets a whole head.
    if (previous.Kind == kEntryBarLine && added.Kind == kEntryClef && OpensWithStrokes(info, added))
      spacing = n;
    previous.Width = ClampWidth(static_cast<long>(previous.Width) + spacing);
    return;
  }
}

// Room for one more entry: the array grows a block at a time up to its limit.
static bool MakeRoom(TStaffDrawInfo& info) {
  if (info.EntryCount < info.EntryCapacity) return true;
  if (info.EntryCapacity >= TStaffDrawInfo::kMaxEntries) return false;
  info.EntryCapacity =
      std::min(info.EntryCapacity + TStaffDrawInfo::kEntryBlock, TStaffDrawInfo::kMaxEntries);
  info.Entries.resize(static_cast<std::size_t>(info.EntryCapacity));
  return true;
}

void TStaffDrawInfo::LayoutStaff(int startTicks, int width) {
  EntryCount = 0;
  if (!Staff) return;
  // The line begins two notes before the requested time, at the bar line before them.
  if (startTicks <= 0)
    Cursor.Restart();
  else
    Cursor.SeekTicks(startTicks);
  const int requested = Cursor.Index;
  LeadInEnd = requested;
  Cursor.SeekDurational(-1);
  Cursor.SeekDurational(-1);
  if (!Cursor.Current || Cursor.Current->GetItemType() != kBarLineItem)
    Cursor.SeekType(kBarLineItem, -1);

  if (!MakeRoom(*this)) return;
  TRelNtnIdx walk = Cursor;
  TLayoutEntry& start = Entries[0];
  start = TLayoutEntry{};
  start.Kind = kEntryLineStart;
  start.LineStart = true;
  start.ItemIndex = static_cast<uint16_t>(walk.Index);
  start.Duration = walk.ElapsedTicks;
  EntryCount = 1;

  long passed = 0;
  int barsBeyond = 0;
  const int last = Staff->LastIndex();
  for (;;) {
    if (!walk.Current || !MakeRoom(*this)) break;
    const int e = EntryCount++;
    TLayoutEntry& entry = Entries[static_cast<std::size_t>(e)];
    FillEntry(*this, entry, *walk.Current, walk);
    const bool closing = walk.Index >= last;
    if (closing && !entry.Hidden)
      entry.Width = ClampWidth(walk.Current->MeasureWidth(*this, entry));
    AddKindSpacing(*this, e);
    if (closing) break;
    if (walk.Index > requested) passed += entry.Width;
    if (passed > width && entry.Kind == kEntryBarLine && ++barsBeyond >= kBarsBeyondWidth) break;
    walk.Next();
  }
  if (!LyricCursors.empty()) SpaceForLyrics(*this);
}

// Widens the note entries so that every syllable, with room for a hyphen after it, ends
// before the next syllable or bar line of its lyric line.
void SpaceForLyrics(TStaffDrawInfo& info) {
  TMusicFonts& painter = info.Painter();
  const int hyphen = painter.TextWidth(kFontStaffLyric, "-");
  for (TLyricCursor& cursor : info.LyricCursors) {
    TLayoutEntry* pending = nullptr;
    std::string pendingText;
    bool pendingJoined = false;
    long run = 0;
    // A hyphen to the next syllable stands in a gap of its own width on either side, or it
    // would touch the syllables where they stand close.
    const auto settle = [&] {
      if (!pending) return;
      const long after = pendingJoined ? 3 * hyphen : hyphen;
      const long need = painter.TextWidth(kFontStaffLyric, pendingText) + after - run;
      if (need > 0) pending->Width = ClampWidth(pending->Width + need);
    };
    for (int e = 0; e < info.EntryCount; ++e) {
      TLayoutEntry& entry = info.Entries[static_cast<std::size_t>(e)];
      const bool syllable = CarriesSyllable(entry);
      if (syllable || entry.Kind == kEntryBarLine) {
        settle();
        if (syllable) {
          cursor.MoveToSyllable(entry.Number - 1);
          if (!cursor.HasSyllable()) {
            pending = nullptr;
            break;
          }
          pending = &entry;
          pendingText = cursor.SyllableText();
          TLyricCursor next = cursor;
          next.NextSyllable();
          pendingJoined = next.HasSyllable() && next.SyllableSeparator() == kSyllableHyphen &&
                          next.SyllableNumber() != cursor.SyllableNumber();
          run = 0;
        } else {
          pending = nullptr;
        }
      }
      run += entry.Width;
    }
    settle();
  }
}

void TScoreDrawInfo::LayoutLine(int startTicks, int width) {
  Painter->AcquireMeasureDC();
  for (int s = 0; s < ShownStaffCount; ++s) Shown(s).LayoutStaff(startTicks, width);
  LayOutCourtesyHeader(*this);
  Painter->ReleaseMeasureDC();
}

}  // namespace ql
