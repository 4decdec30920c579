#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/note_glyphs.h"
#include "drawn_line.h"

namespace ql {
namespace {

using test::TDrawnLine;

constexpr int kSpace = 8;

// A lower layer's head moved beside an unlike unison head of the layer above widens its
// column: the head ends before the next column starts, on either staff.
TEST(UnisonRoomTest, AShiftedHeadClearsTheNextColumn) {
  struct Case {
    const char* What;
    std::vector<int> Upper;  // durations, all at position 1
    int LowerDuration;
    int LowerNext;
  };
  const Case cases[] = {
      {"a sixteenth under a half", {kDurationHalf}, kDurationSixteenth, kDurationSixteenth},
      {"a sixteenth under a whole", {kDurationWhole}, kDurationSixteenth, kDurationSixteenth},
  };
  for (const Case& c : cases) {
    TDrawnLine line;
    auto& upper = line.AddStaff();
    for (int d : c.Upper) upper.Note(1, d).StemDirection = kStemUp;
    upper.Staff->LayerWithNext = true;
    auto& lower = line.AddStaff();
    lower.Note(1, c.LowerDuration).StemDirection = kStemDown;
    lower.Note(-3, c.LowerNext).StemDirection = kStemDown;
    line.Score.SetLayoutOptionB(true);
    line.Open(kSpace);

    const TMusicNote& shifted = *line.Shown(1).Staff->GetItem(1)->GetNote(0);
    const int head = HeadGlyph(shifted);
    const int upperHead = HeadGlyph(*line.Shown(0).Staff->GetItem(1)->GetNote(0));
    ASSERT_NE(UnisonHeadShift(*line.Painter, shifted, *line.Shown(0).Staff->GetItem(1)), 0)
        << c.What;
    const int right =
        line.XOf(1, 1) + line.Painter->GlyphWidth(upperHead) + line.Painter->GlyphWidth(head);
    const int next = std::min(line.XOf(0, 2), line.XOf(1, 2));
    EXPECT_LT(right, next) << c.What;
  }
}

}  // namespace
}  // namespace ql
