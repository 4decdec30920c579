/*
 * Builds item records in the layout of a chosen revision, 0 to 15, reads them back and compares
 * the fields. The ExpressionRecords tests work on single records, while the ExpressionSongs
 * fixture puts a record of each kind into a song on disk and loads it. Two revisions matter most:
 * 10 brings the item flags byte, and 11 replaces packed words and implied defaults with an
 * expression part that is read as written. EveryKindRecords and kEveryKindTypes run in parallel,
 * and the song tests rely on their order to match loaded items by index.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "item_record_reading.h"
#include "notation/bar_line.h"
#include "notation/expressions.h"
#include "signature_records_writer.h"
#include "song_writer.h"
#include "songfile/song_reader.h"
#include "temp_dir.h"

namespace ql {
namespace {

using test::Bytes;
using test::ReadRecordAs;
using test::TExpressionFields;

// Visibility 2 and colour 3, with the bits that carry nothing set as well.
constexpr int kItemFlags = 0x02 | 3 << 3 | 0xE4;

// Everything the expression part can say, none of it the default.
constexpr TExpressionFields kHead = {.ItemFlags = kItemFlags,
                                     .Position = -3,
                                     .PreserveWidth = false,
                                     .Justification = 2,
                                     .Placement = 3,
                                     .FlagNoise = 0xE0};

// For a kind whose records before revision 11 do not carry the value, so that the default is
// expected.
bool Never(int) {
  return false;
}
// For a kind whose records carry the value in each revision before 11.
bool Always(int) {
  return true;
}

// The expression part of every kind in every revision. From revision 11 it is read as
// written. Before, each expression starts at position -8 (a coda at -7), keeping its
// width, left-justified and before the other signatures, unless its record has a word
// that carries the position or PreserveWidth.
TEST(ExpressionRecords, ExpressionPartOfEveryKindAndRevision) {
  // The two predicates are consulted only below revision 11. They tell whether a record of that
  // revision carries the value itself; if not, the default is expected.
  struct Case {
    const char* Name;
    Bytes (*Write)(int revision, const TExpressionFields& head);
    bool (*OldPosition)(int revision);
    bool (*OldPreserveWidth)(int revision);
    int OldDefaultPosition;
  };
  // Tempo shows how the predicates differ: its position is stored in all old revisions,
  // PreserveWidth only from 4. So revision 3 gives -3 and true, revision 4 gives -3 and false. A
  // pedal stores PreserveWidth in revision 10 but not before.
  const Case cases[] = {
      {"patch", [](int r, const TExpressionFields& h) { return test::PatchRecord(r, {.Head = h}); },
       Never, Never, -8},
      {"performance style",
       [](int r, const TExpressionFields& h) {
         return test::PerformanceStyleRecord(r, {.Head = h});
       },
       Always, Always, -8},
      {"tempo", [](int r, const TExpressionFields& h) { return test::TempoRecord(r, {.Head = h}); },
       Always, [](int r) { return r >= 4; }, -8},
      {"tempo variance",
       [](int r, const TExpressionFields& h) {
         // An accelerando, because a fermata with PreserveWidth off is centred at the next note in
         // old revisions and would not fit the expectations shared by all kinds below.
         return test::TempoVarianceRecord(r, {.Head = h, .Kind = kTempoAccelerando});
       },
       Always, Always, -8},
      {"dynamic level",
       [](int r, const TExpressionFields& h) { return test::DynamicLevelRecord(r, {.Head = h}); },
       Always, [](int r) { return r >= 4; }, -8},
      {"dynamic variance",
       [](int r, const TExpressionFields& h) {
         return test::DynamicVarianceRecord(r, {.Head = h});
       },
       Always, Always, -8},
      {"controller",
       [](int r, const TExpressionFields& h) { return test::GenericControlRecord(r, {.Head = h}); },
       Never, Never, -8},
      {"pedal",
       [](int r, const TExpressionFields& h) { return test::SustainPedalRecord(r, {.Head = h}); },
       Always, [](int r) { return r == 10; }, -8},
      {"coda",
       [](int r, const TExpressionFields& h) { return test::FlowDirectionRecord(r, {.Head = h}); },
       Never, Never, -7},
      {"text",
       [](int r, const TExpressionFields& h) { return test::TextExpressionRecord(r, {.Head = h}); },
       Always, Always, -8},
  };
  for (const Case& c : cases) {
    for (int rev = 0; rev <= 15; ++rev) {
      SCOPED_TRACE(std::string(c.Name) + " revision " + std::to_string(rev));
      // Reading through the common base type lets one loop check all the kinds.
      auto e = ReadRecordAs<TNtnGeneralExpression>(rev, c.Write(rev, kHead));
      ASSERT_NE(e, nullptr);
      // kItemFlags comes to 0xFE. Its lowest two bits give visibility 2, bits 3 and 4 give colour
      // 3, and the remaining set bits must be ignored. Before revision 10 both values stay 0,
      // whatever kHead asks for.
      EXPECT_EQ(e->Visibility, rev >= 10 ? 2 : 0);
      EXPECT_EQ(e->ItemColor, rev >= 10 ? 3 : 0);
      // Revision 10 falls on both sides: it already has the flags checked above, but its
      // expression part still follows the old rules.
      if (rev >= 11) {
        EXPECT_EQ(e->GetStaffPosition(), -3);
        EXPECT_FALSE(e->PreserveWidth);
        EXPECT_EQ(e->Justification, 2);
        EXPECT_EQ(e->Placement, 3);
      } else {
        EXPECT_EQ(e->GetStaffPosition(), c.OldPosition(rev) ? -3 : c.OldDefaultPosition);
        // kHead switches PreserveWidth off, so false proves that the bit was read and true that
        // the default was used.
        EXPECT_EQ(e->PreserveWidth, !c.OldPreserveWidth(rev));
        EXPECT_EQ(e->Justification, kJustifyLeft);
        EXPECT_EQ(e->Placement, kPlaceBeforeSignatures);
      }
    }
  }
}

// The old packed word, written by hand: position in the high byte, PreserveWidth in
// bit 7 (bit 4 for a text), the value below it.
TEST(ExpressionRecords, OldPackedWordsByHand) {
  // Revision 10 has a flags byte, here 0, before the word. The word's low byte comes first: 0x13
  // is bit 4, PreserveWidth, plus font 3. The high byte 0xF8 is -8 when taken as signed.
  const Bytes text = test::TByteWriter().Int16(17).Byte(0).Byte(0x13).Byte(0xF8).Text("x").bytes();
  auto t = ReadRecordAs<TTextExpression>(10, text);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetStaffPosition(), -8);
  EXPECT_TRUE(t->PreserveWidth);
  EXPECT_EQ(t->FontIndex, 3);
  EXPECT_EQ(t->Text, "x");

  // Revision 9 has no flags byte, so the word follows at once. 0x85 is bit 7, PreserveWidth, plus
  // style 5, and 0x7F is position 127, the highest a signed byte can hold.
  const Bytes style = test::TByteWriter().Int16(16).Byte(0x85).Byte(0x7F).bytes();
  auto s = ReadRecordAs<TPerformanceStyle>(9, style);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetStaffPosition(), 127);
  EXPECT_TRUE(s->PreserveWidth);
  EXPECT_EQ(s->StyleIndex, 5);
}

TEST(ExpressionRecords, PatchIsTheSameInEveryRevision) {
  // Both ends of the revision range and both sides of the change at 11. Program 128 lies beyond
  // MIDI's 0 to 127 and still comes back unchanged, so reading a patch does not clamp it.
  for (int rev : {0, 10, 11, 15}) {
    auto patch = ReadRecordAs<TPatchData>(
        rev, test::PatchRecord(rev, {.BankSelect = 1, .Bank = 16383, .Program = 128}));
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->Patch.BankSelect, 1);
    EXPECT_EQ(patch->Patch.Bank, 16383);
    EXPECT_EQ(patch->Patch.Program, 128);
  }
}

TEST(ExpressionRecords, PerformanceStyleRange) {
  struct Case {
    int Revision, Stored, Read;
  };
  // An index that is too large becomes 0 instead of failing the record: 22 is kept, 30 and 255 are
  // not. The rule is the same for the packed word of revision 10 and for the later layout.
  for (const Case& c : {Case{15, 30, 0}, Case{10, 30, 0}, Case{15, 22, 22}, Case{10, 22, 22},
                        Case{11, 255, 0}, Case{11, 12, 12}, Case{0, 7, 7}}) {
    auto style = ReadRecordAs<TPerformanceStyle>(
        c.Revision, test::PerformanceStyleRecord(c.Revision, {.StyleIndex = c.Stored}));
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->StyleIndex, c.Read) << "revision " << c.Revision << " index " << c.Stored;
  }
}

TEST(ExpressionRecords, TempoOfEveryLayout) {
  struct Case {
    const char* Name;
    int Revision;
    test::TTempoFields Fields;
    int Tempo, Base;
    std::string Text;
    int Visibility;
    bool PreserveWidth;
  };
  // Longer than the reader keeps: the case that uses it expects the first 79 characters.
  const std::string longText(100, 't');
  // Revision 2 stores no base, so the 4 given is lost and 2 is read; in revision 3 only the low
  // byte of 0x0104 counts, giving 4. Before revision 11 the text comes from a word list, and only
  // if ShowWord is set: index 5 is "Andante", 11 is the last, and 13 falls back to "Largo". An old
  // record that shows neither tempo nor word becomes hidden, even where the flags byte says
  // visibility 1. From revision 11 the text itself is stored.
  const Case cases[] = {
      {"revision 2 beats in quarters", 2, {.Tempo = 100, .TempoBase = 4}, 100, 2, "", 0, true},
      {"revision 3 has the base", 3, {.Tempo = 100, .TempoBase = 0x0104}, 100, 4, "", 0, true},
      {"word shown",
       5,
       {.Head = {.PreserveWidth = false}, .WordIndex = 5, .ShowTempo = false, .ShowWord = true},
       120,
       2,
       "Andante",
       0,
       false},
      {"nothing shown",
       5,
       {.Head = {.PreserveWidth = false}, .WordIndex = 5, .ShowTempo = false},
       120,
       2,
       "",
       kVisibilityNever,
       false},
      {"hidden in spite of the flags byte",
       10,
       {.Head = {.ItemFlags = 1}, .ShowTempo = false},
       120,
       2,
       "",
       kVisibilityNever,
       true},
      {"tempo shown", 10, {.Head = {.ItemFlags = 1}, .WordIndex = 7}, 120, 2, "", 1, true},
      {"last word", 10, {.WordIndex = 11, .ShowWord = true}, 120, 2, "Prestissimo", 0, true},
      {"word past the list", 10, {.WordIndex = 13, .ShowWord = true}, 120, 2, "Largo", 0, true},
      {"text and base",
       11,
       {.Tempo = -5, .TempoBase = 3, .Text = "Allegro vivace"},
       -5,
       3,
       "Allegro vivace",
       0,
       true},
      {"text of 100 characters", 15, {.Text = longText}, 120, 2, longText.substr(0, 79), 0, true},
      {"no text", 15, {.Text = ""}, 120, 2, "", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto tempo = ReadRecordAs<TTempoData>(c.Revision, test::TempoRecord(c.Revision, c.Fields));
    ASSERT_NE(tempo, nullptr);
    // A tempo of -5 is expected back as -5, so code that uses the value cannot count on it being
    // positive.
    EXPECT_EQ(tempo->Tempo, c.Tempo);
    EXPECT_EQ(tempo->TempoBase, c.Base);
    EXPECT_EQ(tempo->TempoText, c.Text);
    EXPECT_EQ(tempo->Visibility, c.Visibility);
    EXPECT_EQ(tempo->PreserveWidth, c.PreserveWidth);
  }
}

TEST(ExpressionRecords, FermataPlacementOfOldRevisions) {
  struct Case {
    const char* Name;
    int Revision, Kind;
    bool PreserveWidth;
    int Justification, Placement;
  };
  // The special rule needs all three: a revision before 12, a fermata, and PreserveWidth off.
  // Change one of them and the usual values apply, as the wide fermata, the breath mark and
  // revision 12 show.
  const Case cases[] = {
      {"revision 11 narrow fermata", 11, kTempoFermata, false, kJustifyCenter, kPlaceAtNextNote},
      {"revision 12 narrow fermata", 12, kTempoFermata, false, kJustifyLeft, kPlaceBestFit},
      {"revision 11 wide fermata", 11, kTempoFermata, true, kJustifyLeft, kPlaceBestFit},
      {"revision 10 narrow fermata", 10, kTempoFermata, false, kJustifyCenter, kPlaceAtNextNote},
      {"revision 10 wide fermata", 10, kTempoFermata, true, kJustifyLeft, kPlaceBeforeSignatures},
      {"revision 11 breath mark", 11, kTempoBreathMark, false, kJustifyLeft, kPlaceBestFit},
      {"revision 5 accelerando", 5, kTempoAccelerando, false, kJustifyLeft, kPlaceBeforeSignatures},
  };
  for (const Case& c : cases) {
    // Justification and Placement are written as 0, which revisions 11 and 12 read as
    // left-justified and best fit. Centring can therefore come only from the fermata rule, which
    // in revision 11 overrides stored values.
    const Bytes record = test::TempoVarianceRecord(
        c.Revision, {.Head = {.PreserveWidth = c.PreserveWidth, .Justification = 0, .Placement = 0},
                     .Kind = c.Kind});
    auto variance = ReadRecordAs<TTempoVariance>(c.Revision, record);
    ASSERT_NE(variance, nullptr);
    EXPECT_EQ(variance->Justification, c.Justification) << c.Name;
    EXPECT_EQ(variance->Placement, c.Placement) << c.Name;
  }
}

TEST(ExpressionRecords, TempoVarianceKindAndPause) {
  struct Case {
    int Revision, Kind, Pause, ReadKind, ReadPause;
  };
  // Kind 9 is out of range and becomes 0. The pause is an unsigned byte: 200 stays 200, and of
  // 0x0105 in revision 10 only the low byte 5 is kept.
  for (const Case& c : {Case{15, 9, 200, 0, 200}, Case{10, 9, 0x0105, 0, 5},
                        Case{11, kTempoStringendo, 3, kTempoStringendo, 3},
                        Case{0, kTempoRubato, 0, kTempoRubato, 0}}) {
    auto variance = ReadRecordAs<TTempoVariance>(
        c.Revision,
        test::TempoVarianceRecord(c.Revision, {.Kind = c.Kind, .PauseLength = c.Pause}));
    ASSERT_NE(variance, nullptr);
    EXPECT_EQ(variance->TempoVarianceKind, c.ReadKind) << c.Revision;
    EXPECT_EQ(variance->PauseLength, c.ReadPause) << c.Revision;
    // The fields given to the writer say nothing about a tempo sweep, so these three must be 0
    // after reading in any revision.
    EXPECT_EQ(variance->StartTempo, 0);
    EXPECT_EQ(variance->EndTempo, 0);
    EXPECT_EQ(variance->SweepTicks, 0);
  }
}

TEST(ExpressionRecords, DynamicLevelOfEveryLayout) {
  struct Case {
    const char* Name;
    int Revision;
    test::TDynamicLevelFields Fields;
    int Level;
    bool VelocitySet, VolumeSet;
    int Velocity, Volume, Visibility;
  };
  // Revision 3 has no velocity or volume, so both are -1 and unset even when the case supplies
  // them, and of 0x35 only the low bits, 5, are the level. Revision 4 keeps one byte of each:
  // 0x0164 gives 100, and 0x0180 gives -128 because the byte is signed. OldHidden hides the item
  // in revision 9 but has no effect from 10, where the flags byte decides. Levels 9 and 15 are out
  // of range and become 0.
  const Case cases[] = {
      {"revision 3 level out of range",
       3,
       {.Level = 9, .VelocitySet = true, .Velocity = 5},
       0,
       false,
       false,
       -1,
       -1,
       0},
      {"revision 3", 3, {.Level = 0x35}, 5, false, false, -1, -1, 0},
      {"revision 4 values",
       4,
       {.Level = 6, .VelocitySet = true, .VolumeSet = true, .Velocity = 0x0164, .Volume = 0x0180},
       6,
       true,
       true,
       100,
       -128,
       0},
      {"revision 9 hidden",
       9,
       {.Level = 2, .OldHidden = true},
       2,
       false,
       false,
       0,
       0,
       kVisibilityNever},
      {"revision 10 keeps its flags",
       10,
       {.Head = {.ItemFlags = 1}, .OldHidden = true},
       4,
       false,
       false,
       0,
       0,
       1},
      {"revision 11 level out of range", 11, {.Level = 9}, 0, false, false, 0, 0, 0},
      {"revision 15 unset values are still read",
       15,
       {.Level = 7, .OldHidden = true, .Velocity = 0x7F, .Volume = -1},
       7,
       false,
       false,
       127,
       -1,
       0},
      {"revision 15 level 15",
       15,
       {.Level = 15, .VolumeSet = true, .Volume = 64},
       0,
       false,
       true,
       0,
       64,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto dynamic =
        ReadRecordAs<TDynamicLevelData>(c.Revision, test::DynamicLevelRecord(c.Revision, c.Fields));
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->DynamicLevel, c.Level);
    EXPECT_EQ(dynamic->VelocitySet, c.VelocitySet);
    EXPECT_EQ(dynamic->VolumeSet, c.VolumeSet);
    // Velocity and volume are checked even when their flags are off: revision 15 still reads 127
    // and -1 in that case. Whether they apply has to be taken from VelocitySet and VolumeSet, not
    // from the numbers.
    EXPECT_EQ(dynamic->Velocity, c.Velocity);
    EXPECT_EQ(dynamic->Volume, c.Volume);
    EXPECT_EQ(dynamic->Visibility, c.Visibility);
  }
}

TEST(ExpressionRecords, DynamicVarianceHasNoRangeRule) {
  struct Case {
    int Revision, Kind, Read;
  };
  // Unlike the tempo variance, an unknown kind is kept. In revision 15 it is a signed byte, so 200
  // reads as 200 - 256 = -56; the packed word of revision 10 has seven bits for it, enough for
  // 127.
  for (const Case& c : {Case{15, 200, -56}, Case{15, 4, 4}, Case{10, 0x7F, 127}, Case{2, 1, 1}}) {
    auto variance = ReadRecordAs<TDynamicVariance>(
        c.Revision, test::DynamicVarianceRecord(c.Revision, {.Kind = c.Kind}));
    ASSERT_NE(variance, nullptr);
    EXPECT_EQ(variance->DynamicVarianceKind, c.Read) << c.Revision;
    EXPECT_EQ(variance->TargetVelocity, 0);
    // The volumes start at -1 and not 0, while the target velocity and the sweep length start at
    // 0.
    EXPECT_EQ(variance->StartVolume, -1);
    EXPECT_EQ(variance->EndVolume, -1);
    EXPECT_EQ(variance->SweepTicks, 0);
  }
}

TEST(ExpressionRecords, ControllerFieldsAndRanges) {
  // Kind 17, mode 1 and unit 7 are the highest values that are kept, as the second loop shows with
  // the next ones up. The points have no such limit here: an enabled value of 2 and a point value
  // of -20 come back as written.
  const test::TGenericControlFields fields = {.ControllerKind = 17,
                                              .SweepMode = 1,
                                              .TimeUnit = 7,
                                              .SweepStep = -3,
                                              .PointEnabled = {1, 0, 2, 0},
                                              .PointOffset = {0, 4, -2, 9},
                                              .PointValue = {10, -20, 16383, 0}};
  for (int rev : {0, 10, 11, 15}) {
    auto control = ReadRecordAs<TGenericControl>(rev, test::GenericControlRecord(rev, fields));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->ControllerKind, 17);
    EXPECT_EQ(control->SweepMode, 1);
    EXPECT_EQ(control->TimeUnit, 7);
    EXPECT_EQ(control->SweepStep, -3);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(control->PointEnabled[i], fields.PointEnabled[i]) << i;
      EXPECT_EQ(control->PointOffset[i], fields.PointOffset[i]) << i;
      EXPECT_EQ(control->PointValue[i], fields.PointValue[i]) << i;
    }
  }
  struct Case {
    int Kind, Mode, Unit;
  };
  // One step past either end: 18, 2 and 8 are just too high, and -1 is too low. Each field falls
  // back to 0 and the record still loads.
  for (const Case& c : {Case{18, 2, 8}, Case{-1, -1, -1}}) {
    auto control = ReadRecordAs<TGenericControl>(
        15, test::GenericControlRecord(
                15, {.ControllerKind = c.Kind, .SweepMode = c.Mode, .TimeUnit = c.Unit}));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->ControllerKind, 0) << c.Kind;
    EXPECT_EQ(control->SweepMode, 0) << c.Mode;
    EXPECT_EQ(control->TimeUnit, 0) << c.Unit;
  }
}

TEST(ExpressionRecords, SustainPedalWidthBeforeRevision10) {
  struct Case {
    int Revision, Down;
    bool PreserveWidth;
    int ReadDown;
    bool ReadPreserveWidth;
  };
  // Before revision 10 a pedal record has no PreserveWidth, so true is read although false was
  // given; from 10 the given value is read. PedalDown is not reduced to 0 or 1: a 2 stays 2.
  const Case cases[] = {
      {9, 1, false, 1, true}, {9, 0, false, 0, true},   {10, 1, false, 1, false},
      {10, 1, true, 1, true}, {11, 2, false, 2, false}, {15, 0, true, 0, true},
  };
  for (const Case& c : cases) {
    auto pedal = ReadRecordAs<TSustainPedal>(
        c.Revision,
        test::SustainPedalRecord(
            c.Revision, {.Head = {.PreserveWidth = c.PreserveWidth}, .PedalDown = c.Down}));
    ASSERT_NE(pedal, nullptr);
    EXPECT_EQ(pedal->PedalDown, c.ReadDown) << c.Revision;
    EXPECT_EQ(pedal->PreserveWidth, c.ReadPreserveWidth) << c.Revision;
  }
}

TEST(ExpressionRecords, FlowDirectionPositionsOfOldRevisions) {
  // Indexed by flow type. Before revision 11 the position follows from the type alone, so the 3
  // written into each record must be ignored; type 2 is the only one with a positive position.
  const int oldPositions[] = {-7, -8, 8, -8, -10, -10, -10, -8, -8, -8};
  for (int type = 0; type < 10; ++type) {
    for (int rev : {0, 10, 11}) {
      auto flow = ReadRecordAs<TFlowDirection>(
          rev, test::FlowDirectionRecord(rev, {.Head = {.Position = 3}, .FlowType = type}));
      ASSERT_NE(flow, nullptr);
      EXPECT_EQ(flow->FlowType, type);
      EXPECT_EQ(flow->GetStaffPosition(), rev >= 11 ? 3 : oldPositions[type])
          << "type " << type << " revision " << rev;
    }
  }
  // An unknown type is a coda, and an old one stands where a coda does.
  for (int rev : {10, 15}) {
    // The known types are 0 to 9, so 12 is replaced by the coda. The replacement has to come
    // before the old position is chosen, or revision 10 would have no entry to take; revision 15
    // keeps its stored 3.
    auto flow = ReadRecordAs<TFlowDirection>(
        rev, test::FlowDirectionRecord(rev, {.Head = {.Position = 3}, .FlowType = 12}));
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->FlowType, kFlowCoda);
    EXPECT_EQ(flow->GetStaffPosition(), rev >= 11 ? 3 : -7);
  }
}

TEST(ExpressionRecords, EmptyTextBecomesTheHiddenPlaceholder) {
  for (int rev : {0, 10, 11, 15}) {
    SCOPED_TRACE("revision " + std::to_string(rev));
    // Each value here differs from what is expected after reading. An empty text discards the
    // whole record, not just the text: visibility 1, position 5, font 7 and the width setting all
    // give way to the placeholder's own, in new revisions as well as old.
    const test::TTextExpressionFields fields = {
        .Head = {.ItemFlags = 1, .Position = 5, .PreserveWidth = false},
        .FontIndex = 7,
        .Text = ""};
    auto text = ReadRecordAs<TTextExpression>(rev, test::TextExpressionRecord(rev, fields));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text, "<Text Expression>");
    EXPECT_TRUE(text->PreserveWidth);
    EXPECT_EQ(text->Visibility, kVisibilityNever);
    EXPECT_EQ(text->FontIndex, 0);
    EXPECT_EQ(text->GetStaffPosition(), -8);
  }
}

TEST(ExpressionRecords, TextKeepsAtMost79Characters) {
  // 84 characters, with a tail unlike the rest, so that a cut at the wrong end would show.
  const std::string longText = std::string(79, 'a') + "bcdef";
  for (int rev : {10, 15}) {
    auto text = ReadRecordAs<TTextExpression>(
        rev, test::TextExpressionRecord(rev, {.FontIndex = 11, .Text = longText}));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text, std::string(79, 'a'));
    // Font 11 needs four bits, all that the old text word has below its PreserveWidth bit, and
    // must survive in revision 10 too.
    EXPECT_EQ(text->FontIndex, 11);
  }
}

// One record of every kind this file covers, signatures and bar lines included.
std::vector<Bytes> EveryKindRecords(int rev) {
  // The order must match kEveryKindTypes, and the song test below also picks items by number: the
  // fourth record, the patch, is item 4 of the loaded staff. A new kind has to be added to both
  // lists at the same place.
  return {
      test::ClefRecord(rev, {.ClefType = kClefBass}),
      test::KeyRecord(rev, {.Sharps = 0x20}),
      test::TimeSignatureRecord(rev, {.Beats = 6, .BeatValue = 3}),
      test::PatchRecord(rev, {.Program = 41}),
      test::TempoRecord(rev, {.Tempo = 96, .Text = "Lento"}),
      test::DynamicLevelRecord(rev, {.Level = 2}),
      test::PerformanceStyleRecord(rev, {.StyleIndex = 7}),
      test::GenericControlRecord(rev, {.ControllerKind = 10}),
      test::SustainPedalRecord(rev, {.PedalDown = 1}),
      test::BarLineRecord(rev, kBarMasterRepeatOpen),
      test::SpecialEndingRecord(rev, {.Endings = 1}),
      test::TempoVarianceRecord(rev, {.Kind = kTempoRallentando}),
      test::DynamicVarianceRecord(rev, {.Kind = 2}),
      test::TextExpressionRecord(rev, {.Text = "dolce"}),
      test::FlowDirectionRecord(rev, {.FlowType = kFlowDaCapoAlFine}),
      test::BarLineRecord(rev, kBarMasterRepeatClose),
  };
}

// The item types that EveryKindRecords should load as, in the same order. The bar line appears
// twice because the records include an opening and a closing repeat.
constexpr int kEveryKindTypes[] = {
    kClefItem,
    kKeyItem,
    kTimeSignatureItem,
    kPatchItem,
    kTempoItem,
    kDynamicLevelItem,
    kPerformanceStyleItem,
    kGenericControlItem,
    kSustainPedalItem,
    kBarLineItem,
    kSpecialEndingItem,
    kTempoVarianceItem,
    kDynamicVarianceItem,
    kTextExpressionItem,
    kFlowDirectionItem,
    kBarLineItem,
};

test::TSongSpec EveryKindSong(int rev) {
  test::TSongSpec spec;
  spec.Revision = rev;
  test::TStaffSpec staff;
  staff.Items = EveryKindRecords(rev);
  spec.Staffs = {staff};
  return spec;
}

class ExpressionSongs : public ::testing::Test {
 protected:
  std::unique_ptr<TMusicScore> Load(const Bytes& bytes, TLoadInfo& info) {
    // Each load overwrites the same file, so a test can go through hundreds of versions and leave
    // only the last in the folder.
    const std::string path = Dir.File("song.qlc");
    test::WriteFile(path, bytes);
    return LoadSong(path.c_str(), info);
  }

  test::TTempDir Dir;
};

TEST_F(ExpressionSongs, EveryKindLoadsInEveryRevision) {
  for (int rev = 0; rev <= 15; ++rev) {
    SCOPED_TRACE("revision " + std::to_string(rev));
    TLoadInfo info;
    auto score = Load(test::WriteSong(EveryKindSong(rev)), info);
    ASSERT_NE(score, nullptr);
    // An older revision loads in full but is reported as such; only 15 counts as complete.
    EXPECT_EQ(info.Status, rev == 15 ? kLoadComplete : kLoadOlderRevision);
    const TMusicStaff& staff = *score->GetStaff(0);
    // The loaded staff has one item before the records and one after them, so 16 records give 18
    // items and record i is found at i + 1.
    ASSERT_EQ(staff.ItemCount(), static_cast<int>(std::size(kEveryKindTypes)) + 2);
    for (int i = 0; i < static_cast<int>(std::size(kEveryKindTypes)); ++i)
      EXPECT_EQ(staff.GetItem(i + 1)->GetItemType(), kEveryKindTypes[i]) << "item " << i + 1;
    EXPECT_EQ(static_cast<TPatchData*>(staff.GetItem(4))->Patch.Program, 41);
    auto* tempo = static_cast<TTempoData*>(staff.GetItem(5));
    EXPECT_EQ(tempo->Tempo, 96);
    // Old tempo records hold a word number instead of text, so "Lento" cannot survive before
    // revision 11.
    EXPECT_EQ(tempo->TempoText, rev >= 11 ? "Lento" : "");
    EXPECT_EQ(static_cast<TDynamicLevelData*>(staff.GetItem(6))->DynamicLevel, 2);
    EXPECT_EQ(static_cast<TPerformanceStyle*>(staff.GetItem(7))->StyleIndex, 7);
    EXPECT_EQ(static_cast<TGenericControl*>(staff.GetItem(8))->ControllerKind, 10);
    EXPECT_EQ(static_cast<TSustainPedal*>(staff.GetItem(9))->PedalDown, 1);
    EXPECT_EQ(static_cast<TTempoVariance*>(staff.GetItem(12))->TempoVarianceKind,
              kTempoRallentando);
    EXPECT_EQ(static_cast<TDynamicVariance*>(staff.GetItem(13))->DynamicVarianceKind, 2);
    EXPECT_EQ(static_cast<TTextExpression*>(staff.GetItem(14))->Text, "dolce");
    EXPECT_EQ(static_cast<TFlowDirection*>(staff.GetItem(15))->FlowType, kFlowDaCapoAlFine);
  }
}

TEST(ExpressionRecords, EveryCutRecordFails) {
  // 16 records in each of 16 revisions, every one tried on its own without a song around it.
  for (int rev = 0; rev <= 15; ++rev) {
    const std::vector<Bytes> records = EveryKindRecords(rev);
    for (std::size_t i = 0; i < records.size(); ++i)
      test::ExpectEveryCutFails(rev, records[i], ("record " + std::to_string(i)).c_str());
  }
}

// A song cut anywhere loads what it holds up to the cut and no more, and says it is
// damaged: every record kind is cut at every byte on the way.
TEST_F(ExpressionSongs, EveryPrefixOfASongLoadsAsDamaged) {
  // One revision for each form of record: 15 with the present expression part, 10 with the flags
  // byte but packed words, and 3 with neither the flags byte nor the newer fields.
  for (int rev : {15, 10, 3}) {
    SCOPED_TRACE("revision " + std::to_string(rev));
    const test::TSongSpec spec = EveryKindSong(rev);
    const Bytes whole = test::WriteSong(spec);
    // The same song without its item records ends where the first record begins.
    test::TSongSpec empty = spec;
    empty.Staffs[0].Items.clear();
    // The records are gone, but the count still says 16 + 2 = 18, the number of items the full
    // staff loads with. That way only the records separate this song from the whole one.
    empty.Staffs[0].ItemCountOverride = static_cast<int>(spec.Staffs[0].Items.size()) + 2;
    std::size_t recordEnd = test::WriteSong(empty).size();
    // Up to revision 8 the written song ends with a section-closing bar line even when Items is
    // empty. Its size has to come off, or the start of the items would be placed one record too
    // late.
    if (rev <= 8) recordEnd -= test::BarLineRecord(rev, kBarSectionClose).size();
    // Copied before the loop below moves recordEnd on. If the items started at byte 100 and the
    // first two records took 6 and 9 bytes, recordEnds would begin with 106 and 115.
    const std::size_t itemsStart = recordEnd;
    std::vector<std::size_t> recordEnds;
    for (const Bytes& record : spec.Staffs[0].Items)
      recordEnds.push_back(recordEnd += record.size());

    // Stops one byte short of the whole file, so each version tried really is incomplete.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
      TLoadInfo info;
      auto score = Load(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)), info);
      // A cut before the first record may be reported in any of three ways, and no score is
      // demanded. From itemsStart on the status must be damaged and a score must come back.
      if (cut < itemsStart) {
        EXPECT_TRUE(info.Status == kLoadNotSongFile || info.Status == kLoadDamaged ||
                    info.Status == kLoadEmptyFile)
            << "cut " << cut << ": " << info.Status;
        continue;
      }
      ASSERT_EQ(info.Status, kLoadDamaged) << "cut " << cut;
      ASSERT_NE(score, nullptr);
      int complete = 0;
      // A record counts when its last byte is inside the cut. With ends at 106 and 115, a cut at
      // 106 or 110 gives 1 and a cut at 115 gives 2.
      for (std::size_t end : recordEnds) complete += end <= cut ? 1 : 0;
      const TMusicStaff& staff = *score->GetStaff(0);
      // A record that was only partly read must leave no item behind, while the two items around
      // the records are there even if none was complete.
      EXPECT_EQ(staff.ItemCount(), complete + 2) << "cut " << cut;
      // However early the cut, the staff is still closed by a bar line.
      EXPECT_EQ(staff.GetItem(staff.LastIndex())->GetItemType(), kBarLineItem);
    }
  }
}

}  // namespace
}  // namespace ql
