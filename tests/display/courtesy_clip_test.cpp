// A line that starts after the beginning of its staffs: nothing of the lead-in under the
// courtesy header is drawn over it, while what belongs to the visible items still is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clipping_recorder.h"
#include "display/staff_colors.h"
#include "drawn_line.h"
#include "notation/lyrics.h"
#include "notation/signatures.h"

namespace ql {
namespace {

using test::Bit;
using test::TDrawnLine;
using test::TDrawOp;
using test::TStaffBuilder;

constexpr int kSpace = 8;
constexpr int kQuarter = 192;
constexpr int kEighth = 96;
constexpr uint16_t kOneSharp = 1u << kLetterF;

bool IsHeaderSign(const TDrawOp& op) {
  if (op.Kind != TDrawOp::TextOut || op.Font.Face != kMusicFontFace || op.Text.size() != 1)
    return false;
  for (const int glyph : {kGlyphTrebleClef, kGlyphBassClef, kGlyphPercussionClef, kGlyphSharp,
                          kGlyphFlat, kGlyphNatural})
    if (op.Text[0] == kGlyphChars[glyph]) return true;
  return false;
}

struct TLaterLine {
  TDrawnLine Line;
  std::optional<test::TClippingRecorder> Draw;
  int X0 = 0;

  // Lays the line out from ticks on and places it as the view does: its first item right of
  // the header, or of the margin when that is wider.
  void Open(int ticks) {
    Line.Open(kSpace);
    Draw.emplace(Line.Device.Metrics);
    Line.Painter->EndDrawing();
    Line.Painter->BeginDrawing(*Draw);
    TScoreDrawInfo& view = *Line.View;
    view.LayoutLine(ticks, TDrawnLine::kLineWidth);
    view.AlignStaffs();
    TStaffDrawInfo& top = view.Shown(0);
    X0 = std::max(3 * kSpace, view.CourtesyWidth) - top.ItemX(top.LeadInEnd);
  }
  void Paint() {
    Draw->Forget();
    Line.View->DrawScoreLine(TClip{0, 100000}, X0, TDrawnLine::kOrigin);
  }
  // Where the header's signs stand: from the view's left edge to the space kept after them.
  int HeaderInkRight() const { return Line.View->CourtesyWidth - kSpace; }

  // Whether a staff line of a shown staff: level, from where the header opens the staves
  // on, on a line's y.
  bool IsStaffLine(const TDrawOp& op) const {
    if (op.Kind != TDrawOp::Line || op.Y1 != op.Y2 ||
        std::min(op.X1, op.X2) > Line.View->CourtesyStavesX)
      return false;
    for (int s = 0; s < Line.View->ShownStaffCount; ++s)
      for (int pos = -4; pos <= 4; pos += 2)
        if (op.Y1 ==
            TDrawnLine::kOrigin + Line.View->Shown(s).StaffY + pos * Line.Painter->Space / 2)
          return true;
    return false;
  }
  // Whether the opening of the header's staves: the brace's curves, which start left of the
  // staves (their boxes reach further than their ink), its strokes and the opening bar line,
  // all before the signs.
  bool IsStaffOpening(const TDrawOp& op, const TRect& ink) const {
    if (op.Kind == TDrawOp::Arc) return ink.Left < Line.View->CourtesyStavesX;
    return op.Kind == TDrawOp::Line && ink.Right <= Line.View->CourtesySignsX;
  }
  // The marks other than the header's own whose ink shows in the header's box.
  std::vector<std::string> OverTheHeader() const {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < Draw->Ops.size(); ++i) {
      const TDrawOp& op = Draw->Ops[i];
      const std::optional<TRect>& ink = Draw->Shown[i];
      if (!ink || ink->Left >= HeaderInkRight() || IsHeaderSign(op) || IsStaffLine(op) ||
          IsStaffOpening(op, *ink))
        continue;
      found.push_back("kind " + std::to_string(op.Kind) + " '" + op.Text + "' at x " +
                      std::to_string(ink->Left));
    }
    return found;
  }
  // Whether some mark of the kind shows right of the header, reaching to x or beyond it.
  bool ShowsReaching(TDrawOp::TKind kind, int x) const {
    for (std::size_t i = 0; i < Draw->Ops.size(); ++i)
      if (Draw->Ops[i].Kind == kind && Draw->Shown[i] && Draw->Shown[i]->Right >= x &&
          Draw->Shown[i]->Left >= HeaderInkRight())
        return true;
    return false;
  }
};

TStaffBuilder& PitchedStaff(TDrawnLine& line) {
  TStaffBuilder& b = line.AddStaff();
  b.Make<TClefData>(kClefTreble);
  b.Make<TKeyData>(0, kOneSharp);
  b.Bar();
  return b;
}

void Group(TStaffBuilder& b, const std::vector<int>& positions, bool triplet) {
  for (std::size_t i = 0; i < positions.size(); ++i) {
    TMusicNote& note = b.Note(positions[i], kDurationEighth);
    note.StemDirection = kStemUp;
    const int part = i == 0                      ? kGroupPartFirst
                     : i + 1 == positions.size() ? kGroupPartEnd
                                                 : kGroupPartMiddle;
    note.SetBeamPart(part);
    if (triplet) note.SetTripletPart(part);
  }
}

TEST(CourtesyClipTest, NothingOfTheLeadInShowsOverTheHeader) {
  struct Case {
    const char* What;
    // Builds the staffs; returns the item of the first staff that a mark of the visible
    // part reaches to, which must still show.
    std::function<int(TDrawnLine&)> Build;
    int Ticks;  // where the view starts
    TDrawOp::TKind Reaches;
  };
  const Case cases[] = {
      {"a beamed group crossing the left edge",
       [](TDrawnLine& line) {
         TStaffBuilder& b = PitchedStaff(line);
         b.Note(0), b.Note(0);
         Group(b, {4, 2, 0, -2, -4, -6}, false);
         const int last = b.Last();
         b.Bar(), b.Note(0), b.Note(0);
         return last;
       },
       2 * kQuarter + 3 * kEighth, TDrawOp::Line},
      {"a triplet crossing the left edge",
       [](TDrawnLine& line) {
         TStaffBuilder& b = PitchedStaff(line);
         b.Note(0), b.Note(0);
         Group(b, {-2, 0, 2}, true);  // a third of a quarter each
         const int last = b.Last();
         b.Bar(), b.Note(0), b.Note(0);
         return last;
       },
       2 * kQuarter + 2 * kQuarter / 3, TDrawOp::Line},
      {"a tie into the first visible note",
       [](TDrawnLine& line) {
         TStaffBuilder& b = PitchedStaff(line);
         b.Note(0), b.Note(0), b.Note(2);
         b.Note(2, kDurationQuarter, Bit(TSongNote::TieOut));
         const int partner = b.Last() + 1;
         b.Note(2), b.Note(0), b.Bar(), b.Note(0);
         return partner;
       },
       4 * kQuarter, TDrawOp::Arc},
      {"a slur into the visible part",
       [](TDrawnLine& line) {
         TStaffBuilder& b = PitchedStaff(line);
         b.Note(0), b.Note(0);
         b.Note(-1, kDurationQuarter, Bit(TSongNote::SlurOut));
         b.Note(-1, kDurationQuarter, Bit(TSongNote::SlurOut));
         b.Note(-1, kDurationQuarter, Bit(TSongNote::SlurOut));
         b.Note(-1);
         const int last = b.Last();
         b.Bar(), b.Note(0);
         return last;
       },
       4 * kQuarter, TDrawOp::Arc},
      {"the lead-in's lyrics",
       [](TDrawnLine& line) {
         TStaffBuilder& b = PitchedStaff(line);
         for (int i = 0; i < 8; ++i) b.Note(0);
         // A word of two syllables under each note, the second joined by a hyphen.
         std::string records(1, '\0');
         for (int i = 0; i < 4; ++i) {
           records += static_cast<char>(i == 0 ? kSyllableFirst : kSyllableNewWord);
           records += std::string("la") + '\0' + static_cast<char>(kSyllableHyphen) + "la" + '\0';
         }
         records += '\0';
         std::vector<uint8_t> image(records.begin(), records.end());
         auto lyrics = std::make_unique<TStaffLyrics>();
         const int length = static_cast<int>(image.size());
         lyrics->Lines.push_back(std::make_unique<TLyricText>(std::move(image), length));
         b.Staff->Lyrics = std::move(lyrics);
         return b.Last() - 4;  // the quarter at the view's start
       },
       3 * kQuarter, TDrawOp::TextOut},
      {"a grand staff's brace at the line's start",
       [](TDrawnLine& line) {
         TStaffBuilder* staffs[2] = {&line.AddStaff(kStaffUpperGrand),
                                     &line.AddStaff(kStaffLowerGrand)};
         for (TStaffBuilder* b : staffs) {
           b->Make<TClefData>(kClefTreble);
           b->Bar();
           for (int i = 0; i < 8; ++i) b->Note(0);
         }
         return staffs[0]->Last() - 5;  // the quarter at the view's start
       },
       2 * kQuarter, TDrawOp::TextOut},
      {"a drum staff whose note spans the left edge",
       [](TDrawnLine& line) {
         TStaffBuilder& top = PitchedStaff(line);
         for (int i = 0; i < 8; ++i) top.Note(0);
         const int first = top.Last() - 5;  // the quarter at the view's start
         TStaffBuilder& drums = line.AddStaff();
         drums.Staff->Percussion = true;
         drums.Make<TClefData>(kClefTreble);
         drums.Bar();
         drums.Rest();
         for (int i = 0; i < 4; ++i) drums.Note(0, kDurationHalf);  // 192 to 576, ...
         return first;
       },
       2 * kQuarter, TDrawOp::TextOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TLaterLine later;
    const int reached = c.Build(later.Line);
    later.Open(c.Ticks);
    ASSERT_GT(later.Line.View->CourtesyWidth, 0);
    later.Paint();
    EXPECT_EQ(later.OverTheHeader(), std::vector<std::string>{});
    // The header itself is drawn, whole.
    int signs = 0;
    for (const TDrawOp& op : later.Draw->Ops)
      signs += IsHeaderSign(op) && op.X1 < later.Line.View->CourtesySignsX + kSpace;
    EXPECT_EQ(signs, later.Line.View->ShownStaffCount);
    EXPECT_TRUE(later.ShowsReaching(c.Reaches, later.X0 + later.Line.Shown(0).ItemX(reached)));
  }
}

// The played-note highlight goes over the line as it is drawn: a lead-in item under the
// header shows no more there than the line does, a visible one still shows.
TEST(CourtesyClipTest, TheHighlightKeepsOffTheHeader) {
  TLaterLine later;
  TStaffBuilder& b = PitchedStaff(later.Line);
  const int first = b.Last() + 1;
  b.Note(0), b.Note(0), b.Note(2);
  const int tied = b.Last() + 1;
  b.Note(2, kDurationQuarter, Bit(TSongNote::TieOut));  // the lead-in's last note
  b.Note(2), b.Note(0), b.Bar(), b.Note(0);
  later.Open(4 * kQuarter);
  TStaffDrawInfo& info = later.Line.View->Shown(0);
  ASSERT_EQ(info.LeadInEnd, tied + 1);
  for (int item = first; item <= tied + 2; ++item) {
    SCOPED_TRACE(item);
    later.Draw->Forget();
    info.RedrawItem(item, 1, later.X0, TDrawnLine::kOrigin, kColorPlayHighlight);
    EXPECT_EQ(later.OverTheHeader(), std::vector<std::string>{});
    // The tied note of the lead-in brings its tie out from under the header.
    const int firstVisible = later.X0 + info.ItemX(tied + 1);
    if (item == tied) {
      EXPECT_TRUE(later.ShowsReaching(TDrawOp::Arc, firstVisible));
    }
    if (item > tied) {
      EXPECT_TRUE(later.ShowsReaching(TDrawOp::TextOut, firstVisible));
    }
  }
}

}  // namespace
}  // namespace ql
