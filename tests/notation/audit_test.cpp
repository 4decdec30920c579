/*
 * Builds small staffs item by item, runs AuditStaff on them and checks the state it derives, such
 * as tie and slur ends, rest lengths, group parts and sweeps. The references returned by the
 * builder stay in use after the audit, so results are read straight from the items. Two tests
 * change the staff and audit it again, because old derived state must be replaced. A quarter note
 * lasts 192 ticks in the expected lengths.
 */
#include <gtest/gtest.h>

#include <random>

#include "notation/audit.h"
#include "staff_builder.h"

namespace ql {
namespace {

using test::Bit;
using test::TStaffBuilder;

// The tie ends at the next note of the same position, so the note at 2 gets none. The stem points
// up, which puts the tie below.
TEST(Audit, TiesFindTheirPartnerAndCurveAwayFromTheStem) {
  TStaffBuilder b;
  TMusicNote& first = b.Note(0, kDurationQuarter, Bit(TSongNote::TieOut));
  first.SetStemDirection(kStemUp);
  TMusicNote& second = b.Note(0);
  TMusicNote& elsewhere = b.Note(2);
  AuditStaff(*b.Staff);
  EXPECT_TRUE(first.TieDown);
  EXPECT_TRUE(second.HasAttribute(TSongNote::TieIn));
  EXPECT_FALSE(elsewhere.HasAttribute(TSongNote::TieIn));

  // A tie direction set by hand is kept; the partner follows the set it was recorded in.
  first.SetTieDirection(kCurveUp);
  AuditStaff(*b.Staff);
  EXPECT_FALSE(first.TieDown);
  EXPECT_TRUE(second.HasAttribute(TSongNote::TieIn));
  EXPECT_FALSE(second.TieDown);
}

TEST(Audit, SlursOpenAndCloseAcrossNotes) {
  TStaffBuilder b;
  TMusicNote& start = b.Note(-3, kDurationQuarter, Bit(TSongNote::SlurOut));
  start.SetStemDirection(kStemDown);
  TMusicNote& end = b.Note(-2);
  TMusicNote& after = b.Note(-1);
  start.SlurDown = true;  // derived state from before must not survive
  AuditStaff(*b.Staff);
  EXPECT_FALSE(start.SlurDown);  // stem down: the slur bends up, over the heads
  EXPECT_TRUE(end.HasAttribute(TSongNote::SlurIn));
  EXPECT_FALSE(end.SlurDown);
  EXPECT_FALSE(after.HasAttribute(TSongNote::SlurIn));
}

TEST(Audit, WholeRestAloneInItsBarFillsIt) {
  TStaffBuilder b;
  // The rest gets the bar's length, 3 * 192 = 576, and not the 768 of a whole rest. The second
  // argument acts as a power of two: 2 stands for quarters.
  b.Make<TTimeSignatureData>(3, 2);
  b.Bar();
  TRestNote& rest = b.Rest(kDurationWhole);
  b.Bar();
  AuditStaff(*b.Staff);
  EXPECT_TRUE(rest.HasExplicitLength());
  EXPECT_EQ(rest.GetDuration(), 576);

  // With a quarter after it in the same bar it is an ordinary whole rest again.
  b.Staff->InsertItem(std::make_unique<TMusicNote>(0), b.Last());
  AuditStaff(*b.Staff);
  EXPECT_FALSE(rest.HasExplicitLength());
  EXPECT_EQ(rest.GetDuration(), 768);
}

TEST(Audit, BarLinesWithoutMusicAfterThemAreNotCounted) {
  TStaffBuilder b;
  TBarLineData& first = b.Bar();
  TBarLineData& doubled = b.Bar();
  b.Note(0);
  TBarLineData& counted = b.Bar();
  b.Note(0);
  AuditStaff(*b.Staff);
  EXPECT_TRUE(first.NotCounted);
  EXPECT_FALSE(doubled.NotCounted);
  EXPECT_FALSE(counted.NotCounted);
  // The last item is a bar line that this test did not add itself. The cast is unchecked and holds
  // only while the staff ends that way.
  auto* closing = static_cast<TBarLineData*>(b.Staff->GetItem(b.Staff->LastIndex()));
  EXPECT_TRUE(closing->NotCounted);
}

TEST(Audit, GroupsThatDoNotCloseProperlyAreRemoved) {
  struct Case {
    const char* Name;
    int Kind;
    // The two-note case leaves the third value zero; Count keeps the loops from using it.
    int Durations[3];
    int Count;
    bool Kept;
  };
  const Case cases[] = {
      {"beam of three eighths",
       kGroupBeam,
       {kDurationEighth, kDurationEighth, kDurationEighth},
       3,
       true},
      {"beam over a quarter",
       kGroupBeam,
       {kDurationEighth, kDurationQuarter, kDurationEighth},
       3,
       false},
      {"triplet of three eighths",
       kGroupTriplet,
       {kDurationEighth, kDurationEighth, kDurationEighth},
       3,
       true},
      {"triplet of two eighths", kGroupTriplet, {kDurationEighth, kDurationEighth}, 2, false},
  };
  for (const Case& c : cases) {
    TStaffBuilder b;
    TMusicNote* notes[3] = {};
    for (int i = 0; i < c.Count; ++i) {
      notes[i] = &b.Note(0, c.Durations[i]);
      const int part =
          i == 0 ? kGroupPartFirst : (i == c.Count - 1 ? kGroupPartEnd : kGroupPartMiddle);
      notes[i]->SetGroupPart(c.Kind, part);
    }
    AuditStaff(*b.Staff);
    for (int i = 0; i < c.Count; ++i) {
      const int part = c.Kind == kGroupBeam ? notes[i]->BeamPart : notes[i]->TripletPart;
      EXPECT_EQ(part != kGroupPartNone, c.Kept) << c.Name << ", note " << i;
    }
  }
}

TEST(Audit, TempoSweepsReachTheNextTempo) {
  TStaffBuilder b;
  b.Make<TTempoData>(120);
  b.Bar();
  TTempoVariance& accel = b.Make<TTempoVariance>(kTempoAccelerando);
  for (int i = 0; i < 4; ++i) b.Note(0);
  b.Bar();
  b.Make<TTempoData>(160);
  AuditStaff(*b.Staff);
  EXPECT_EQ(accel.StartTempo, 120);
  EXPECT_EQ(accel.EndTempo, 160);
  // The four quarters between the tempo marks make 4 * 192 = 768; the bar lines add nothing.
  EXPECT_EQ(accel.SweepTicks, 768);
}

TEST(Audit, DynamicsGetTheirVelocityAndSweeps) {
  TStaffBuilder b;
  TDynamicLevelData& soft = b.Make<TDynamicLevelData>(2);
  soft.VolumeSet = true;
  soft.Volume = 60;
  TDynamicVariance& crescendo = b.Make<TDynamicVariance>(0);
  b.Note(0, kDurationHalf);
  TDynamicLevelData& loud = b.Make<TDynamicLevelData>(6);
  loud.VolumeSet = true;
  loud.Volume = 100;
  AuditStaff(*b.Staff);
  EXPECT_EQ(soft.Velocity, 45);
  // Velocity and volume are kept apart: level 6 gives velocity 108 while the volume set on it is
  // 100. The sweep covers the half note between the levels, 2 * 192 = 384 ticks.
  EXPECT_EQ(loud.Velocity, 108);
  EXPECT_EQ(crescendo.TargetVelocity, 108);
  EXPECT_EQ(crescendo.StartVolume, 60);
  EXPECT_EQ(crescendo.EndVolume, 100);
  EXPECT_EQ(crescendo.SweepTicks, 384);
}

TEST(Audit, KeySignaturesKnowTheKeyAndClefBeforeThem) {
  TStaffBuilder b;
  b.Make<TClefData>(kClefBass);
  b.Make<TKeyData>(0, 0x7F & 0b1101100);           // F, C, G, D sharp
  TKeyData& two = b.Make<TKeyData>(0, 0b0100100);  // F and C sharp
  AuditStaff(*b.Staff);
  EXPECT_EQ(two.PreviousSharps, 0b1101100);
  EXPECT_EQ(two.PreviousFlats, 0);
  EXPECT_EQ(two.ClefInForce, kClefBass);
  // Of the old sharps 1101100 the new key keeps 0100100, which leaves 1001000 to cancel.
  EXPECT_EQ(two.SharpCancellations(), 0b1001000);  // G and D
}

TEST(Audit, ChordsAreArrangedAndTheirNotesTied) {
  TStaffBuilder b;
  auto tied = std::make_unique<TMusicNote>(2, kDurationQuarter, Bit(TSongNote::TieOut));
  auto plain = std::make_unique<TMusicNote>(-2);
  // Only one of the two notes is tied. The chord's own flag comes from that note, and the partner
  // at the same position 2 gets the other end.
  TChordData& chord = b.Make<TChordData>(tied, plain);
  TMusicNote& partner = b.Note(2);
  AuditStaff(*b.Staff);
  EXPECT_TRUE(chord.HasAttribute(TSongNote::TieOut));
  EXPECT_TRUE(partner.HasAttribute(TSongNote::TieIn));
}

// Whatever a staff holds, the audit ends and leaves every group balanced.
TEST(Audit, RandomStaffsAreSettled) {
  // A fixed seed repeats the same staffs on each run of a build, so a failure can be reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    TStaffBuilder b;
    const int count = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) {
      switch (random() % 8) {
        case 0:
          b.Bar(static_cast<int>(random() % 8), static_cast<int>(random() % 4));
          break;
        case 1:
          b.Make<TSpecialEnding>(static_cast<uint8_t>(random()));
          break;
        case 2:
          b.Make<TFlowDirection>(static_cast<int>(random() % 10));
          break;
        case 3:
          b.Rest(static_cast<int>(random() % 7));
          break;
        // Takes the values 4 to 7, so about half of the items are notes, with random attribute
        // bits and group parts that need not fit together.
        default: {
          TMusicNote& note =
              b.Note(static_cast<int>(random() % 20) - 10, static_cast<int>(random() % 7),
                     static_cast<uint16_t>(random()));
          note.SetGroupPart(kGroupBeam, static_cast<int>(random() % 4));
          note.SetGroupPart(kGroupTriplet, static_cast<int>(random() % 4));
        }
      }
    }
    AuditStaff(*b.Staff);
    // The second audit passes 3 and 10 whatever the staff's length, though a round may add a
    // single item.
    AuditStaff(*b.Staff, 3, 10);
    EXPECT_FALSE(b.Staff->AuditPending);
  }
}

}  // namespace
}  // namespace ql
