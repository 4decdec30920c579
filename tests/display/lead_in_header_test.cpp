#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "drawn_line.h"
#include "notation/signatures.h"

namespace ql {
namespace {

using test::TDrawnLine;
using test::TDrawOp;
using test::TStaffBuilder;

constexpr int kSpace = 8;
constexpr int kWholeTicks = 768;
constexpr uint16_t kOneSharp = 1u << kLetterF;
constexpr uint16_t kThreeSharps = (1u << kLetterF) | (1u << kLetterC) | (1u << kLetterG);

// A staff of eight bars of a whole note in the treble clef, in the key given (none for 0),
// with change written after the second bar line, opened in line.
void EightBars(TDrawnLine& line, uint16_t sharps,
               const std::function<void(TStaffBuilder&)>& change) {
  TStaffBuilder& b = line.AddStaff();
  b.Make<TClefData>(kClefTreble);
  if (sharps) b.Make<TKeyData>(0, sharps);
  for (int bar = 0; bar < 8; ++bar) {
    b.Note(0, kDurationWhole);
    b.Bar();
    if (bar == 1) change(b);
  }
  line.Open(kSpace);
}

// A later line's header shows what is in force where the music it leaves visible starts:
// a clef or key change in the lead-in under it is not drawn, so the header carries it.
TEST(LeadInHeaderTest, TheHeaderShowsAChangeItCovers) {
  struct Case {
    const char* What;
    std::function<void(TStaffBuilder&)> Change;  // written after the second bar line
    int Clef;
    int Sharps;
    int Naturals;
  };
  const Case cases[] = {
      {"no change", [](TStaffBuilder&) {}, kGlyphTrebleClef, 1, 0},
      {"a key change", [](TStaffBuilder& b) { b.Make<TKeyData>(0, kThreeSharps); },
       kGlyphTrebleClef, 3, 0},
      {"a clef change", [](TStaffBuilder& b) { b.Make<TClefData>(kClefBass); }, kGlyphBassClef, 1,
       0},
  };
  for (const Case& c : cases) {
    TDrawnLine line;
    EightBars(line, kOneSharp, c.Change);
    // The view starts at the fourth bar: its lead-in reaches back to the second bar line.
    TScoreDrawInfo& view = *line.View;
    view.LayoutLine(3 * kWholeTicks, TDrawnLine::kLineWidth);
    view.AlignStaffs();
    TStaffDrawInfo& info = view.Shown(0);
    ASSERT_GT(view.CourtesyWidth, 0) << c.What;
    const int x0 = std::max(3 * kSpace, view.CourtesyWidth) - info.ItemX(info.LeadInEnd);
    line.Draw.Clear();
    view.DrawScoreLine(TClip{0, 100000}, x0, TDrawnLine::kOrigin);

    const auto header = [&](int glyph) {
      int count = 0;
      for (const TDrawOp& op : line.Draw.Texts())
        if (op.Font.Face == kMusicFontFace && op.Text == std::string(1, kGlyphChars[glyph]) &&
            op.X1 < view.CourtesyWidth)
          ++count;
      return count;
    };
    EXPECT_EQ(header(c.Clef), 1) << c.What;
    EXPECT_EQ(header(kGlyphTrebleClef) + header(kGlyphBassClef), 1) << c.What;
    EXPECT_EQ(header(kGlyphSharp), c.Sharps) << c.What;
    EXPECT_EQ(header(kGlyphNatural), c.Naturals) << c.What;
    // The notes all stand right of the header.
    const std::string head(1, kGlyphChars[kGlyphWholeHead]);
    for (const TDrawOp& op : line.Draw.Texts()) {
      if (op.Font.Face != kMusicFontFace || op.Text != head) continue;
      EXPECT_GE(op.X1, view.CourtesyWidth) << c.What;
    }
  }
}

// A change that starts just left of the header's edge is left out like the rest of the
// lead-in under it, even though its room reaches past the edge: the header must carry it,
// or the lead-in notes drawn after it would be read in the old clef.
TEST(LeadInHeaderTest, TheHeaderCarriesAChangeThatStartsUnderIt) {
  TDrawnLine line;
  EightBars(line, 0, [](TStaffBuilder& b) { b.Make<TClefData>(kClefBass); });
  TScoreDrawInfo& view = *line.View;
  view.LayoutLine(3 * kWholeTicks, TDrawnLine::kLineWidth);
  view.AlignStaffs();
  TStaffDrawInfo& info = view.Shown(0);
  ASSERT_GT(view.CourtesyWidth, 0);
  int change = 0;
  for (int i = 3; i < info.LeadInEnd && !change; ++i)
    if (info.Staff->GetItem(i)->GetItemType() == kClefItem) change = i;
  ASSERT_GT(change, 0);
  const int x0 = view.CourtesyWidth - 1 - info.ItemX(change);
  line.Draw.Clear();
  view.DrawScoreLine(TClip{0, 100000}, x0, TDrawnLine::kOrigin);

  int treble = 0;
  int bass = 0;
  for (const TDrawOp& op : line.Draw.Texts()) {
    if (op.Font.Face != kMusicFontFace) continue;
    if (op.Text == std::string(1, kGlyphChars[kGlyphTrebleClef])) ++treble;
    if (op.Text == std::string(1, kGlyphChars[kGlyphBassClef])) {
      ++bass;
      EXPECT_LT(op.X1, view.CourtesyWidth);  // in the header, not the change drawn
    }
  }
  EXPECT_EQ(treble, 0);
  EXPECT_EQ(bass, 1);
}

// A change to a wider key widens the header so that the key fits before the first note.
TEST(LeadInHeaderTest, TheHeaderMakesRoomForAWiderKeyItCovers) {
  int widths[2] = {};
  for (int wider = 0; wider < 2; ++wider) {
    TDrawnLine line;
    EightBars(line, kOneSharp, [&](TStaffBuilder& b) {
      if (wider) b.Make<TKeyData>(0, kThreeSharps);
    });
    line.View->LayoutLine(3 * kWholeTicks, TDrawnLine::kLineWidth);
    widths[wider] = line.View->CourtesyWidth;
  }
  EXPECT_EQ(widths[1] - widths[0], 2 * kSpace);  // two more sharps, a space each
}

}  // namespace
}  // namespace ql
