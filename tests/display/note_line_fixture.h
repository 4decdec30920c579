#pragma once

// A staff shown in a view and laid out as one line with one entry per item, drawn onto a
// recording context: what the drawing slots of notes, rests, chords and groups need.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/music_fonts.h"
#include "display/note_groups.h"
#include "display/score_layout.h"
#include "display/staff_colors.h"
#include "notation/audit.h"
#include "notation/chord.h"
#include "notation/score.h"
#include "recording_draw_context.h"
#include "staff_builder.h"

namespace ql::test {

// At this space every music glyph is 10 pixels wide, except the filled head (the spacing
// unit N), which is 20; an accidental column is 12 and lines are one pixel thick.
constexpr int kSpace = 10;
constexpr int kHead = 20;
constexpr int kGlyph = 10;
constexpr int kColumn = 12;
constexpr int kOrigin = 100;  // the device y of the middle line
constexpr int kLineX = 50;    // where the line starts

class NoteLineTest : public ::testing::Test {
 protected:
  NoteLineTest() { Device.Metrics.Glyph6Spaces = 2; }

  // Audits the built staff (unless told not to), shows it and lays out a line from item
  // from on, so that everything before it lies before the line.
  TStaffDrawInfo& Show(bool audit = true, int from = 0) {
    if (audit) AuditStaff(*Builder.Staff);
    Score.AddStaff(std::move(Builder.Staff));
    Fonts = std::make_unique<TMusicFonts>(Score.Fonts, kSpace, Colors);
    Info = std::make_unique<TScoreDrawInfo>(Score, *Fonts);
    Info->ShowStaff(0);
    TStaffDrawInfo& line = Info->Shown(0);
    LayOut(line, from);
    Fonts->BeginDrawing(Draw);
    Fonts->StaffOrigin = kOrigin;
    Draw.Clear();
    return line;
  }

  static uint8_t KindOf(const TNotatedItem& item) {
    if (item.IsDurational())
      return static_cast<const TSongNote&>(item).HasAttribute(TSongNote::Grace) ? kEntryGrace
                                                                                : kEntryNote;
    switch (item.GetItemType()) {
      case kBarLineItem:
        return kEntryBarLine;
      case kClefItem:
        return kEntryClef;
      case kKeyItem:
        return kEntryKey;
      case kTimeSignatureItem:
        return kEntryTime;
      case kSpecialEndingItem:
        return kEntryEnding;
      default:
        return kEntryFree;
    }
  }

  // A line start, then one entry per item from item from on, each as wide as the item asks.
  static void LayOut(TStaffDrawInfo& line, int from) {
    line.Entries.clear();
    TLayoutEntry start;
    start.Kind = kEntryLineStart;
    start.LineStart = true;
    line.Entries.push_back(start);
    for (int i = from; i < line.Staff->ItemCount(); ++i) {
      const TNotatedItem& item = *line.Staff->GetItem(i);
      TLayoutEntry entry;
      entry.Kind = KindOf(item);
      entry.ItemIndex = static_cast<uint16_t>(i);
      if (item.IsDurational()) {
        const auto& note = static_cast<const TSongNote&>(item);
        entry.AccidentalColumns = static_cast<int8_t>(note.AccidentalColumns());
        entry.HeadColumns = static_cast<int8_t>(note.HeadColumns());
      }
      entry.Width =
          static_cast<int16_t>(item.MeasureWidth(line, entry) + item.TrailingSpace(line, entry));
      line.Entries.push_back(entry);
    }
    line.EntryCount = static_cast<int>(line.Entries.size());
    line.EntryCapacity = line.EntryCount;
  }

  TLayoutEntry& EntryOf(int item) {
    TStaffDrawInfo& line = Info->Shown(0);
    for (TLayoutEntry& entry : line.Entries)
      if (!entry.LineStart && entry.ItemIndex == item) return entry;
    ADD_FAILURE() << "no entry for item " << item;
    return line.Entries.front();
  }
  int XOf(int item) { return kLineX + Info->Shown(0).ItemX(item); }
  const TNotatedItem& ItemAt(int item) { return *Info->Shown(0).Staff->GetItem(item); }

  void DrawItem(int item) { ItemAt(item).Draw(Info->Shown(0), EntryOf(item), XOf(item)); }
  void DrawGroup(int item, int kind, TClip clip = {}) {
    DrawNoteGroup(Info->Shown(0), clip, EntryOf(item), XOf(item), kind);
  }
  int Slur(int item) { return DrawSlur(Info->Shown(0), {}, EntryOf(item), XOf(item)); }

  // The glyphs of one kind drawn so far, and the staff position one of them was drawn at.
  std::vector<TDrawOp> Glyphs(int glyph) const {
    std::vector<TDrawOp> out;
    for (const TDrawOp& op : Draw.Texts())
      if (op.Font.Face == kMusicFontFace && op.Text == std::string(1, kGlyphChars[glyph]))
        out.push_back(op);
    return out;
  }
  int PositionOf(const TDrawOp& op, int glyph) const {
    return (op.Y1 - Fonts->GlyphAdjustment(glyph) - kOrigin) * 2 / kSpace;
  }
  static int Y(int position) { return kOrigin + position * kSpace / 2; }

  std::vector<TDrawOp> VerticalLines() const {
    std::vector<TDrawOp> out;
    for (const TDrawOp& op : Draw.Lines())
      if (op.X1 == op.X2) out.push_back(op);
    return out;
  }
  std::vector<TDrawOp> SlantedOrLevelLines() const {
    std::vector<TDrawOp> out;
    for (const TDrawOp& op : Draw.Lines())
      if (op.X1 != op.X2) out.push_back(op);
    return out;
  }

  // A chord of notes at the positions, built as the reader builds one.
  TChordData& Chord(std::initializer_list<int> positions, int duration = kDurationQuarter,
                    uint16_t attributes = 0, int accidental = kAccidentalNone) {
    auto& chord = Builder.Make<TChordData>();
    for (int p : positions) {
      std::unique_ptr<TMusicNote> note =
          std::make_unique<TMusicNote>(p, duration, attributes, accidental);
      EXPECT_TRUE(chord.AddNote(note)) << p;
    }
    return chord;
  }

  TRecordingDrawDevice Device;
  TStaffColorHandles Colors;
  TRecordingDrawContext Draw{Device.Metrics};
  TMusicScore Score;
  TStaffBuilder Builder;
  std::unique_ptr<TMusicFonts> Fonts;
  std::unique_ptr<TScoreDrawInfo> Info;
};

}  // namespace ql::test
