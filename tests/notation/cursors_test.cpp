#include <gtest/gtest.h>

#include "notation/cursors.h"
#include "staff_builder.h"

namespace ql {
namespace {

using test::Bit;
using test::TStaffBuilder;

// 0 bar | 1 clef | 2 time 3/4 | 3 note | 4 rest | 5 bar | 6 tempo | 7 note (tied-in,
// takes no syllable) | 8 dynamic | 9 note | 10 bar | 11 closing bar
TStaffBuilder Sample() {
  TStaffBuilder b;
  b.Make<TClefData>(kClefBass);
  b.Make<TTimeSignatureData>(3, 2);
  b.Note(0, kDurationHalf);
  b.Rest(kDurationQuarter);
  b.Bar();
  b.Make<TTempoData>(90);
  b.Note(0, kDurationQuarter, Bit(TSongNote::TieIn));
  b.Make<TDynamicLevelData>(3);
  b.Note(1, kDurationHalf);
  b.Bar();
  return b;
}

TEST(Cursors, RelativeCursorCountsTimeBarsAndSyllables) {
  TStaffBuilder b = Sample();
  TRelNtnIdx at(b.Staff.get());
  at.MoveTo(9);
  EXPECT_EQ(at.ElapsedTicks, 384 + 192 + 192);
  EXPECT_EQ(at.CountedBars, 2);    // the staff's opening bar and the one at 5
  EXPECT_EQ(at.SyllableCount, 1);  // the tied-in note takes none; a rest never does
  at.MoveTo(6);                    // back, step by step
  EXPECT_EQ(at.ElapsedTicks, 576);
  EXPECT_EQ(at.CountedBars, 2);
  at.MoveTo(99);
  EXPECT_EQ(at.Index, b.Staff->LastIndex());
  EXPECT_EQ(at.ElapsedTicks, 576 + 192 + 384);
  at.MoveTo(-3);
  EXPECT_EQ(at.Index, 0);
  EXPECT_EQ(at.ElapsedTicks, 0);

  at.SeekTicks(500);  // the rest starts at 384, the bar after it at 576
  EXPECT_EQ(at.Index, 5);
  at.SeekTicks(384);
  EXPECT_EQ(at.Index, 4);
  at.SeekTicks(100000);
  EXPECT_EQ(at.Index, b.Staff->LastIndex());
  at.SeekTicks(0);
  EXPECT_EQ(at.Index, 0);
}

TEST(Cursors, NeighborhoodCursorKnowsTheLastOfEachKind) {
  TStaffBuilder b = Sample();
  TNeighborhoodNtnIdx at(b.Staff.get());
  for (int i = 0; i < 9; ++i) at.Next();  // on index 9
  EXPECT_EQ(at.LastBar, 5);
  EXPECT_EQ(at.LastClef, 1);
  EXPECT_EQ(at.LastTimeSig, 2);
  EXPECT_EQ(at.LastTempo, 6);
  EXPECT_EQ(at.LastDynamic, 8);
  EXPECT_EQ(at.LastRest, 4);
  EXPECT_EQ(at.LastDurational, 7);
  EXPECT_EQ(at.PrevDurational, 4);
  EXPECT_EQ(at.TimeSignatureInForce(), std::make_pair(3, 2));
  at.Previous();  // on the dynamic
  at.Previous();  // on the tied note: the durational members step back
  EXPECT_EQ(at.LastDurational, 4);
  EXPECT_EQ(at.PrevDurational, 3);
  EXPECT_EQ(at.LastDynamic, 0);
  at.Previous();  // on the tempo
  EXPECT_EQ(at.LastTempo, 0);

  TNeighborhoodNtnIdx fresh(b.Staff.get());
  EXPECT_EQ(fresh.TimeSignatureInForce(), std::make_pair(4, 2));
}

TEST(Cursors, AuditCursorCarriesThePlayState) {
  TStaffBuilder b = Sample();
  TAuditNtnIdx at(b.Staff.get());
  at.MoveTo(9);
  EXPECT_EQ(at.State.Clef, kClefBass);
  EXPECT_EQ(at.State.TimeSigBeats, 3);
  EXPECT_EQ(at.State.Time, 768);
  EXPECT_EQ(at.State.CursorMode, 1);
  at.MoveTo(3);  // back: replayed from the start
  EXPECT_EQ(at.State.Time, 0);
  EXPECT_EQ(at.State.Clef, kClefBass);
}

TEST(Cursors, SearchesStopWhereTheyMust) {
  TStaffBuilder b;
  b.Note(0, kDurationQuarter, Bit(TSongNote::TieOut));  // 1
  b.Bar();                                              // 2
  b.Note(3);                                            // 3
  b.Bar(kBarLocalRepeatClose, 2);                       // 4
  b.Note(0);                                            // 5
  b.Make<TFlowDirection>(kFlowCoda);                    // 6
  b.Note(0);                                            // 7
  TSimpleNtnIdx at(b.Staff.get(), 1);
  EXPECT_FALSE(at.SeekTiePartner(0, 1));  // a repeat close ends what a tie can reach
  EXPECT_EQ(at.Index, 4);
  EXPECT_TRUE(at.SeekTiePartner(0, 1));
  EXPECT_EQ(at.Index, 5);
  EXPECT_FALSE(at.SeekTiePartner(0, 1));  // at a coda: one back, and stop
  EXPECT_EQ(at.Index, 5);

  at.MoveTo(5);
  EXPECT_FALSE(at.SeekInPassage(-1));  // going back, a bar line other than single
  EXPECT_EQ(at.Index, 4);
  at.MoveTo(3);
  EXPECT_TRUE(at.SeekInPassage(-1));  // a single bar line is passed
  EXPECT_EQ(at.Index, 1);

  at.MoveTo(0);
  EXPECT_TRUE(at.SeekType(kFlowDirectionItem, 1));
  EXPECT_EQ(at.Index, 6);
  EXPECT_FALSE(at.SeekType(kClefItem, 1));
  EXPECT_EQ(at.Index, b.Staff->LastIndex());
  EXPECT_TRUE(at.SeekNoteAt(3, -1));
  EXPECT_EQ(at.Index, 3);
}

TEST(Cursors, SlurEndsAndGroupBoundaries) {
  TStaffBuilder b;
  b.Note(0, kDurationEighth, Bit(TSongNote::SlurOut)).SetGroupPart(kGroupBeam, kGroupPartFirst);
  b.Note(1, kDurationEighth, Bit(TSongNote::SlurIn) | Bit(TSongNote::SlurOut))
      .SetGroupPart(kGroupBeam, kGroupPartMiddle);
  b.Note(2, kDurationEighth, Bit(TSongNote::SlurIn)).SetGroupPart(kGroupBeam, kGroupPartEnd);
  b.Note(3, kDurationQuarter);
  TSimpleNtnIdx at(b.Staff.get(), 2);
  EXPECT_TRUE(at.SeekSlurEnd(-1));
  EXPECT_EQ(at.Index, 1);
  EXPECT_TRUE(at.SeekSlurEnd(1));
  EXPECT_EQ(at.Index, 3);

  at.MoveTo(1);
  EXPECT_TRUE(at.InGroup());
  at.SeekGroupBoundary(0, kGroupBeam, 1);
  EXPECT_EQ(at.Index, 3);
  at.MoveTo(4);
  EXPECT_FALSE(at.IsGroupCompatible(0, kGroupBeam));  // a quarter has no beam
  EXPECT_TRUE(at.IsGroupCompatible(0, kGroupTriplet));
  EXPECT_FALSE(at.IsGroupCompatible(1, kGroupBeam));  // nothing else stands inside a grace group
}

}  // namespace
}  // namespace ql
