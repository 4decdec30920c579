#pragma once

// A view of staffs made in code and laid out, so that the drawing slots of single items can
// be called at their entries and what they draw read back.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "display/music_fonts.h"
#include "display/score_layout.h"
#include "display/staff_colors.h"
#include "notation/bar_line.h"
#include "notation/expressions.h"
#include "notation/score.h"
#include "notation/song_note.h"
#include "recording_draw_context.h"
#include "staff_builder.h"

namespace ql::test {

// A mark of the music font as drawn: its character and where its baseline went.
struct TGlyphMark {
  char Char = 0;
  int X = 0;
  int Y = 0;
  bool operator==(const TGlyphMark&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TGlyphMark& mark) {
  return out << "'" << mark.Char << "' at (" << mark.X << ", " << mark.Y << ")";
}

class TDrawnLine {
 public:
  static constexpr int kOrigin = 300;  // device y of the first staff's area top
  static constexpr int kLineWidth = 1 << 20;

  // A new staff of the score, filled through the builder.
  // The style as a song file stores it: any value, a damaged one too.
  TStaffBuilder& AddStaff(int style = kStaffStandard) {
    Builders.push_back(std::make_unique<TStaffBuilder>());
    Builders.back()->Staff->StaffStyle = static_cast<TStaffStyle>(style);
    return *Builders.back();
  }

  // Moves the staffs into the score, shows them all and lays out and aligns one line from
  // the start, long enough to hold every item: entry i + 1 is item i.
  void Open(int space = 8) {
    for (auto& builder : Builders) Score.AddStaff(std::move(builder->Staff));
    Builders.clear();
    Painter = std::make_unique<TMusicFonts>(Score.Fonts, space, Colors);
    View = std::make_unique<TScoreDrawInfo>(Score, *Painter);
    for (int i = 0; i < Score.StaffCount(); ++i) View->ShowStaff(i);
    Relayout();
    Painter->BeginDrawing(Draw);
    Draw.Clear();
  }
  // Lays the line out again after a change of the items.
  void Relayout() {
    View->LayoutLine(0, kLineWidth);
    View->AlignStaffs();
  }

  TStaffDrawInfo& Shown(int staff) { return View->Shown(staff); }
  TLayoutEntry& EntryOf(int staff, int itemIndex) {
    return Shown(staff).Entries[static_cast<std::size_t>(itemIndex + 1)];
  }
  // The x of an item's entry, the line starting at 0.
  int XOf(int staff, int itemIndex) {
    int x = 0;
    for (int e = 0; e <= itemIndex; ++e)
      x += Shown(staff).Entries[static_cast<std::size_t>(e)].Width;
    return x;
  }

  // Sets the current staff as the drawing pass does.
  TStaffDrawInfo& Select(int staff) {
    TStaffDrawInfo& info = Shown(staff);
    Painter->StaffOrigin = kOrigin + info.StaffY;
    return info;
  }
  // Draws one item at its own x (or the x given), with what was recorded cleared first.
  void DrawItem(int staff, int itemIndex, int x = -1) {
    TStaffDrawInfo& info = Select(staff);
    Draw.Clear();
    info.Staff->GetItem(itemIndex)->Draw(info, EntryOf(staff, itemIndex),
                                         x < 0 ? XOf(staff, itemIndex) : x);
  }
  int MeasureOf(int staff, int itemIndex) {
    return Shown(staff).Staff->GetItem(itemIndex)->MeasureWidth(Shown(staff),
                                                                EntryOf(staff, itemIndex));
  }

  // Where DrawGlyph puts a glyph drawn at a position of the current staff.
  TGlyphMark Glyph(int glyph, int x, int pos) const {
    return {kGlyphChars[glyph], x, Painter->PositionY(pos) + Painter->GlyphAdjustment(glyph)};
  }
  std::vector<TGlyphMark> Glyphs() const {
    std::vector<TGlyphMark> marks;
    for (const TDrawOp& op : Draw.Texts())
      if (op.Font.Face == kMusicFontFace && op.Text.size() == 1)
        marks.push_back({op.Text[0], op.X1, op.Y1});
    return marks;
  }
  // The texts drawn in text fonts, in order.
  std::vector<TDrawOp> Texts() const {
    std::vector<TDrawOp> texts;
    for (const TDrawOp& op : Draw.Texts())
      if (op.Font.Face != kMusicFontFace) texts.push_back(op);
    return texts;
  }
  // Top-left y at which DrawStaffText puts a text in a font at a position.
  int TextY(int font, int pos) const {
    return Painter->PositionY(pos) - TRecordingMetrics::Em(Painter->TextFonts[font]) / 2;
  }
  int CharWidth(int font) const { return Draw.Metrics.Advance(Painter->TextFonts[font]); }
  // The vertical one-pixel strokes drawn.
  std::vector<TDrawOp> Strokes() const {
    std::vector<TDrawOp> strokes;
    for (const TDrawOp& op : Draw.Lines())
      if (op.X1 == op.X2) strokes.push_back(op);
    return strokes;
  }

  TRecordingDrawDevice Device;
  TRecordingDrawContext Draw{Device.Metrics};
  TStaffColorHandles Colors;
  TMusicScore Score;
  std::vector<std::unique_ptr<TStaffBuilder>> Builders;
  std::unique_ptr<TMusicFonts> Painter;
  std::unique_ptr<TScoreDrawInfo> View;
};

}  // namespace ql::test
