#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drawn_line.h"
#include "notation/lyrics.h"

namespace ql {
namespace {

using test::TDrawnLine;
using test::TDrawOp;
using test::TStaffBuilder;

constexpr int kSpace = 8;

// Lyrics pushed down under the low stems of a layered row take room of their own, so that
// they do not run into the staff below; a row they fit under keeps its height.
TEST(RowRoomTest, LyricsUnderALayeredRowKeepClearOfTheNextStaff) {
  struct Case {
    const char* What;
    int LowerPosition;  // of the lower layer's down-stemmed note
    bool Grows;
  };
  const Case cases[] = {
      {"a low down stem", 6, true},
      {"a down stem that fits", -2, false},
  };
  for (const Case& c : cases) {
    TDrawnLine line;
    TStaffBuilder& upper = line.AddStaff();
    upper.Note(0).StemDirection = kStemUp;
    upper.Staff->Lyrics = test::Lyrics({"la"});
    upper.Staff->LayerWithNext = true;
    TStaffBuilder& lower = line.AddStaff();
    lower.Note(c.LowerPosition).StemDirection = kStemDown;
    line.AddStaff().Note(0);
    line.Score.SetLayoutOptionB(true);
    line.Open(kSpace);
    line.View->DrawScoreLine(TClip{}, 0, TDrawnLine::kOrigin);

    const TStaffDrawInfo& below = line.Shown(2);
    const int gap = below.StaffY - line.Shown(0).StaffY;
    const int boundaries = (12 + 12) * kSpace / 2;
    if (!c.Grows) {
      EXPECT_EQ(gap, boundaries) << c.What;
      continue;
    }
    EXPECT_GT(gap, boundaries) << c.What;
    int found = 0;
    for (const TDrawOp& op : line.Texts()) {
      if (op.Text != "la") continue;
      ++found;
      const int bottom = op.Y1 + test::TRecordingMetrics::Em(op.Font);
      // The staff below begins at its top boundary.
      EXPECT_LE(bottom, TDrawnLine::kOrigin + below.StaffY + below.Staff->BoundaryTop * kSpace / 2)
          << c.What;
    }
    EXPECT_EQ(found, 1) << c.What;
  }
}

}  // namespace
}  // namespace ql
