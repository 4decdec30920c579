#include "display/score_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "display/music_fonts.h"
#include "display/staff_colors.h"
#include "notation/score.h"
#include "recording_draw_context.h"
#include "staff_builder.h"

namespace ql {
namespace {

using test::Bit;
using test::Lyrics;
using test::TRecordingDrawContext;
using test::TRecordingDrawDevice;
using test::TStaffBuilder;

// Items whose widths a test chooses, so that every x can be worked out by hand whatever the
// drawing slots of the real items measure. A note's accidental columns widen it as they do
// real notes. Each records where and in which colour it was last drawn.
template <typename Base>
class TSized : public Base {
 public:
  using Base::Base;
  int MeasureWidth(const TStaffDrawInfo& info, const TLayoutEntry& entry) const override {
    return Width + entry.AccidentalColumns * info.Painter().AccidentalColumn;
  }
  int TrailingSpace(const TStaffDrawInfo&, const TLayoutEntry&) const override { return Trailing; }
  void Draw(TStaffDrawInfo& info, const TLayoutEntry&, int x) const override {
    ++Draws;
    DrawnX = x;
    DrawnColor = info.Painter().CurrentColor;
  }
  int Width = 20;  // wider than a note column's two heads, which alignment keeps clear
  int Trailing = 0;
  mutable int Draws = 0;
  mutable int DrawnX = 0;
  mutable int DrawnColor = -1;
};

using TNote = TSized<TMusicNote>;
using TBar = TSized<TBarLineData>;
using TClef = TSized<TClefData>;
using TKey = TSized<TKeyData>;
using TTime = TSized<TTimeSignatureData>;
using TEnding = TSized<TSpecialEnding>;
using TText = TSized<TTextExpression>;
using TPatch = TSized<TPatchData>;

constexpr int kSpace = 8;  // the recording device makes every glyph one space wide
constexpr int kN = kSpace;
constexpr int kQuarter = 192;
// One lyric line below a default staff: its boundary (12) less the line's pitch (4), plus
// half of it.
constexpr int kLyricPosition = 12 - 4 + 2;

// A staff whose boundary bar lines are sized too.
TStaffBuilder SizedStaff(int barWidth = 2) {
  TStaffBuilder b;
  auto opening = std::make_unique<TBar>();
  auto closing = std::make_unique<TBar>();
  opening->Width = closing->Width = barWidth;
  b.Staff->Items.front() = std::move(opening);
  b.Staff->Items.back() = std::move(closing);
  return b;
}

TNote& Note(TStaffBuilder& b, int position = 0, int duration = kDurationQuarter,
            uint16_t attributes = 0) {
  return b.Make<TNote>(position, duration, attributes);
}

TBar& Bar(TStaffBuilder& b, int width = 2) {
  TBar& bar = b.Make<TBar>();
  bar.Width = width;
  return bar;
}

class ScoreLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { Score.Staffs.clear(); }

  TMusicStaff& AddStaff(TStaffBuilder& b) {
    Score.AddStaff(std::move(b.Staff));
    return *Score.Staffs.back();
  }
  // Shows every staff of the score, lays the line out from ticks and aligns it.
  TScoreDrawInfo& Layout(int ticks = 0, int width = 100000) {
    Info = std::make_unique<TScoreDrawInfo>(Score, Fonts);
    for (int s = 0; s < Score.StaffCount(); ++s) Info->ShowStaff(s);
    Info->LayoutLine(ticks, width);
    Info->AlignStaffs();
    return *Info;
  }
  const TLayoutEntry* EntryOf(int shown, int item) const {
    const TStaffDrawInfo& staff = Info->Shown(shown);
    for (int e = 0; e < staff.EntryCount; ++e)
      if (!staff.Entries[e].LineStart && staff.Entries[e].ItemIndex == item)
        return &staff.Entries[e];
    return nullptr;
  }
  void Paint(TClip clip = {}, int x0 = 0, int y0 = 0) {
    Fonts.BeginDrawing(Draw);
    Info->DrawScoreLine(clip, x0, y0);
    Fonts.EndDrawing();
  }

  TRecordingDrawDevice Device;
  TStaffColorHandles Colors;
  TMusicScore Score;
  TMusicFonts Fonts{Score.Fonts, kSpace, Colors};
  TRecordingDrawContext Draw{Device.Metrics};
  std::unique_ptr<TScoreDrawInfo> Info;
};

TEST_F(ScoreLayoutTest, StaffWithOnlyItsBoundaryBarsIsALineStartAndTwoBars) {
  TStaffBuilder b = SizedStaff(3);
  static_cast<TBar&>(*b.Staff->Items.front()).Trailing = 5;
  static_cast<TBar&>(*b.Staff->Items.back()).Trailing = 5;
  AddStaff(b);
  TStaffDrawInfo& staff = Layout().Shown(0);
  ASSERT_EQ(staff.EntryCount, 3);
  EXPECT_TRUE(staff.Entries[0].LineStart);
  EXPECT_EQ(staff.Entries[0].Kind, kEntryLineStart);
  EXPECT_EQ(staff.Entries[1].Kind, kEntryBarLine);
  EXPECT_EQ(staff.Entries[1].Width, 8);  // a bar line leaves nothing before another bar line
  EXPECT_EQ(staff.Entries[2].Kind, kEntryBarLine);
  EXPECT_EQ(staff.Entries[2].Width, 3);  // the closing bar: its own width, no trailing space
  EXPECT_EQ(staff.ItemX(1), 8);
}

TEST_F(ScoreLayoutTest, SpacingBetweenKindsGoesAfterTheEarlierItem) {
  struct Case {
    const char* Name;
    std::function<void(TStaffBuilder&)> First, Second;
    int Added;  // beyond the first item's own width of 20
  };
  const auto clef = [](TStaffBuilder& b) { b.Make<TClef>(); };
  const auto key = [](TStaffBuilder& b) { b.Make<TKey>(); };
  const auto time = [](TStaffBuilder& b) { b.Make<TTime>(); };
  const auto note = [](TStaffBuilder& b) { Note(b); };
  const auto bar = [](TStaffBuilder& b) { Bar(b, 20); };
  const auto ending = [](TStaffBuilder& b) { b.Make<TEnding>(uint8_t{1}); };
  const auto grace = [](TStaffBuilder& b) { Note(b, 0, kDurationEighth, Bit(TSongNote::Grace)); };
  const auto text = [](TStaffBuilder& b) { b.Make<TText>(); };
  const Case cases[] = {
      {"clef, note", clef, note, 3 * kN / 2},
      {"key, note", key, note, 3 * kN / 2},
      {"time, note", time, note, 3 * kN / 2},
      {"clef, key", clef, key, 2 * kN / 3},
      {"time, grace", time, grace, 2 * kN / 3},
      {"bar, clef", bar, clef, kN / 2},
      {"bar, time", bar, time, kN / 2},
      {"bar, note", bar, note, 3 * kN / 2},
      {"bar, text", bar, text, 3 * kN / 2},
      {"bar, ending", bar, ending, 0},
      {"bar, bar", bar, bar, 0},
      {"note, note", note, note, 0},
      {"note, bar", note, bar, 0},
      {"ending, note", ending, note, 0},
  };
  for (const Case& c : cases) {
    Score.Staffs.clear();
    TStaffBuilder b = SizedStaff(0);
    c.First(b);
    c.Second(b);
    AddStaff(b);
    Layout();
    EXPECT_EQ(EntryOf(0, 1)->Width, 20 + c.Added) << c.Name;
  }
}

TEST_F(ScoreLayoutTest, HiddenItemsTakeNoRoomAndAreNotDrawn) {
  TStaffBuilder b = SizedStaff(0);
  TTime& time = b.Make<TTime>();
  TPatch& patch = b.Make<TPatch>();  // never visible by default
  TNote& hidden = Note(b);
  hidden.Visibility = kVisibilityNever;
  TNote& shown = Note(b);
  AddStaff(b);
  Layout();
  EXPECT_TRUE(EntryOf(0, 2)->Hidden);
  EXPECT_EQ(EntryOf(0, 2)->Width, 0);
  EXPECT_EQ(EntryOf(0, 3)->Width, 0);
  // The time signature still leaves a note's room before the first visible note.
  EXPECT_EQ(EntryOf(0, 1)->Width, 20 + 3 * kN / 2);
  const int noteX = kN / 2 + 20 + 3 * kN / 2;  // after the opening bar's room before a signature
  EXPECT_EQ(Info->Shown(0).ItemX(4), noteX);
  Paint();
  EXPECT_EQ(time.Draws, 1);
  EXPECT_EQ(patch.Draws, 0);
  EXPECT_EQ(hidden.Draws, 0);
  EXPECT_EQ(shown.Draws, 1);
  EXPECT_EQ(shown.DrawnX, noteX);
}

TEST_F(ScoreLayoutTest, OnTopStaffItemsShowOnlyOnTheViewsFirstStaff) {
  std::vector<TText*> texts;
  for (int s = 0; s < 2; ++s) {
    TStaffBuilder b = SizedStaff(0);
    TText& text = b.Make<TText>();
    text.Visibility = kVisibilityOnTopStaff;
    text.Width = 30;
    texts.push_back(&text);
    Note(b);
    AddStaff(b);
  }
  Layout();
  EXPECT_FALSE(EntryOf(0, 1)->Hidden);
  EXPECT_EQ(EntryOf(0, 1)->Width, 30);
  EXPECT_TRUE(EntryOf(1, 1)->Hidden);
  Paint();
  EXPECT_EQ(texts[0]->Draws, 1);
  EXPECT_EQ(texts[1]->Draws, 0);
}

TEST_F(ScoreLayoutTest, SimultaneousNotesLineUpAndShareAccidentalColumns) {
  TStaffBuilder upper = SizedStaff();
  TNote& sharp = Note(upper);
  sharp.Accidental = kAccidentalSharp;  // one accidental column
  Note(upper);
  TStaffBuilder lower = SizedStaff();
  TNote& plain = Note(lower, 4);
  Note(lower, 4);
  AddStaff(upper);
  AddStaff(lower);
  Layout();
  ASSERT_EQ(EntryOf(0, 1)->AccidentalColumns, 1);
  EXPECT_EQ(EntryOf(1, 1)->AccidentalColumns, 1);
  EXPECT_EQ(EntryOf(1, 1)->Width, EntryOf(0, 1)->Width);
  for (int item : {1, 2}) EXPECT_EQ(Info->Shown(0).ItemX(item), Info->Shown(1).ItemX(item));
  Paint();
  EXPECT_EQ(sharp.DrawnX, plain.DrawnX);
}

TEST_F(ScoreLayoutTest, NoteColumnsLeaveAHeadAfterTheWidestHeads) {
  TStaffBuilder b = SizedStaff(0);
  Note(b).Width = 1;  // narrower than its heads
  Note(b).Width = 1;
  AddStaff(b);
  Layout();
  // One head column plus a head's width of room.
  EXPECT_EQ(Info->Shown(0).ItemX(2) - Info->Shown(0).ItemX(1), 2 * kN);
}

TEST_F(ScoreLayoutTest, AClefChangeStandsBeforeTheNotesOfItsTick) {
  TStaffBuilder upper = SizedStaff();
  Note(upper);
  upper.Make<TClef>(uint8_t{kClefBass});
  Note(upper);
  TStaffBuilder lower = SizedStaff();
  Note(lower);
  Note(lower);
  AddStaff(upper);
  AddStaff(lower);
  Layout();
  const int clefX = Info->Shown(0).ItemX(2);
  EXPECT_GT(clefX, Info->Shown(1).ItemX(1));
  EXPECT_LT(clefX, Info->Shown(1).ItemX(2));
  EXPECT_EQ(Info->Shown(0).ItemX(3), Info->Shown(1).ItemX(2));
}

TEST_F(ScoreLayoutTest, LongSyllablesWidenTheirNotes) {
  TStaffBuilder b = SizedStaff();
  for (int i = 0; i < 4; ++i) Note(b, 0, kDurationSixteenth);
  Bar(b);
  Note(b);
  TMusicStaff& staff = AddStaff(b);
  staff.Lyrics = Lyrics({"Hallelujah", "a", "Hallelujah", "-men"});
  Layout();
  // Staff Lyric at space 8: an em of 14 pixels, 7 per character.
  const int hyphen = 7;
  EXPECT_EQ(EntryOf(0, 1)->Number, 1);
  EXPECT_EQ(EntryOf(0, 1)->Width, 70 + hyphen);
  EXPECT_EQ(EntryOf(0, 2)->Width, 20);  // "a" and its hyphen fit in the note's own width
  // Joined to the next syllable: its hyphen gets a hyphen's width of room on either side.
  EXPECT_EQ(EntryOf(0, 3)->Width, 70 + 3 * hyphen);
  // The last syllable of the bar is settled at the bar line, whose own room counts.
  EXPECT_GE(EntryOf(0, 4)->Width + EntryOf(0, 5)->Width, 3 * 7 + hyphen);
  EXPECT_EQ(EntryOf(0, 6)->Number, 5);  // a note past the last syllable: the line stops
  // Lyrics are drawn under the notes, a hyphen centred between joined syllables.
  Paint();
  std::vector<test::TDrawOp> texts = Draw.Texts();
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[2].Text, "Hallelujah");
  EXPECT_EQ(texts[3].Text, "-");
  EXPECT_EQ(texts[4].Text, "men");
  const int end = texts[2].X1 + 70;
  EXPECT_EQ(texts[3].X1, (end + texts[4].X1) / 2 - hyphen / 2);
  EXPECT_GE(texts[3].X1, end + hyphen);  // touching neither syllable
  EXPECT_LE(texts[3].X1 + hyphen, texts[4].X1 - hyphen);
  EXPECT_EQ(texts[4].X1, Info->Shown(0).ItemX(4));
  EXPECT_EQ(texts[4].Y1, Fonts.PositionY(kLyricPosition) - 7);  // centred on its line
}

// Lyrics under a row of layered staffs stand below the lower layer's down stems, which the
// staff's boundary does not allow for; a row they already clear keeps its lyric line.
TEST_F(ScoreLayoutTest, LyricsUnderALayeredRowClearTheLowerLayersStems) {
  struct Case {
    const char* What;
    bool Layering;
    int LowerPosition;
    int LyricPosition;
  };
  const Case cases[] = {
      {"a low down stem", true, 4, 4 + 8 + 2},  // the stem's reach, plus half a lyric line
      {"a down stem that fits", true, -2, kLyricPosition},
      {"layering off", false, 4, kLyricPosition},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Score.Staffs.clear();
    TStaffBuilder upper = SizedStaff();
    Note(upper, 0).StemDirection = kStemUp;
    TStaffBuilder lower = SizedStaff();
    Note(lower, c.LowerPosition).StemDirection = kStemDown;
    TMusicStaff& staff = AddStaff(upper);
    staff.Lyrics = Lyrics({"la"});
    staff.LayerWithNext = true;
    AddStaff(lower);
    Score.SetLayoutOptionB(c.Layering);
    Layout();
    Draw.Clear();
    Paint();
    Fonts.StaffOrigin = Info->Shown(0).StaffY;
    int found = 0;
    for (const test::TDrawOp& op : Draw.Texts()) {
      if (op.Text != "la") continue;
      ++found;
      EXPECT_EQ(op.Y1, Fonts.PositionY(c.LyricPosition) - 7);
    }
    EXPECT_EQ(found, 1);
  }
}

// The top row makes room for the highest mark of the top staff, whatever its boundary says;
// a mark that fits, or one on a lower staff, leaves the rows as their boundaries make them.
TEST_F(ScoreLayoutTest, TheTopRowHasRoomForTheTopStaffsHighestMark) {
  Score.MeasureNumberInterval = 1;
  struct Case {
    const char* Mark;
    std::function<void(TStaffBuilder&)> Add;
    int Boundary;  // the top staff's top boundary
    bool Grows;
    int BarNumbers = 0;
  };
  const auto tempo = [](int position) {
    return [position](TStaffBuilder& b) {
      b.Make<TTempoData>(96).ExpressionPosition = static_cast<int8_t>(position);
    };
  };
  const Case cases[] = {
      {"tempo mark high above", tempo(-15), -12, true},
      {"tempo mark within the boundary", tempo(0), -12, false},
      {"coda sign above its word",
       [](TStaffBuilder& b) { b.Make<TFlowDirection>(kFlowCoda).ExpressionPosition = -12; }, -12,
       true},
      {"pedal sign", [](TStaffBuilder& b) { b.Make<TSustainPedal>().ExpressionPosition = -13; },
       -12, true},
      {"slurred high notes",
       [](TStaffBuilder& b) {
         b.Note(-12, kDurationEighth, Bit(TSongNote::SlurOut)).StemDirection = kStemUp;
         b.Note(-12);
       },
       -12, true},
      {"ending and bar numbers on a low boundary",
       [](TStaffBuilder& b) { b.Make<TSpecialEnding>(1); }, -8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Mark);
    Score.Staffs.clear();
    Score.MeasureNumberStyle = c.BarNumbers;
    for (int s = 0; s < 2; ++s) {
      TStaffBuilder b;
      b.Note(0);
      b.Bar();
      if (s == 0) c.Add(b);
      b.Note(0);
      TMusicStaff& staff = AddStaff(b);
      staff.BoundaryTop = s == 0 ? c.Boundary : -12;
    }
    TScoreDrawInfo& info = Layout();
    const int boundary = std::abs(Score.Staffs[0]->BoundaryTop) * kSpace / 2;
    if (c.Grows)
      EXPECT_GT(info.Shown(0).StaffY, boundary);
    else
      EXPECT_EQ(info.Shown(0).StaffY, boundary);
    // The second row still starts below the first staff's bottom boundary.
    EXPECT_EQ(info.Shown(1).StaffY - info.Shown(0).StaffY, (12 + 12) * kSpace / 2);
    Draw.Clear();
    Paint();
    for (const auto& op : Draw.Ops) {
      // Texts hang from their top; music signs stand on their baseline, none taller than
      // two spaces here.
      const bool sign = op.Font.Face == kMusicFontFace;
      const int top = op.Kind == test::TDrawOp::Arc || op.Kind == test::TDrawOp::Rectangle
                          ? op.Box.Top
                      : op.Kind == test::TDrawOp::Line ? std::min(op.Y1, op.Y2)
                      : sign                           ? op.Y1 - 2 * kSpace
                                                       : op.Y1;
      EXPECT_GE(top, 0) << op.Text;
    }
  }
}

// A line that starts after the beginning of its staff shows the clef and key in force at
// the view's left edge; the lead-in under them is not drawn, the items keep their places.
TEST_F(ScoreLayoutTest, ALaterLineShowsTheClefAndKeyInForceAtTheLeftEdge) {
  TStaffBuilder b;
  b.Make<TClefData>(kClefBass);
  b.Make<TKeyData>(0, (1u << kLetterF) | (1u << kLetterC));
  for (int bar = 0; bar < 6; ++bar) {
    b.Note(0, kDurationWhole);
    b.Bar();
  }
  AddStaff(b);
  const auto glyphs = [&](int glyph) {
    std::vector<int> xs;
    for (const auto& op : Draw.Texts())
      if (op.Font.Face == kMusicFontFace && op.Text == std::string(1, kGlyphChars[glyph]))
        xs.push_back(op.X1);
    return xs;
  };
  struct Case {
    int Ticks;
    bool Header;
  };
  for (const Case c : {Case{0, false}, Case{4 * 768, true}}) {
    SCOPED_TRACE(c.Ticks);
    TScoreDrawInfo& info = Layout(c.Ticks);
    EXPECT_EQ(info.CourtesyWidth > 0, c.Header);
    // The view puts the note at the requested time just right of the header.
    const int note = 3 + 2 * (c.Ticks / 768);
    const int x0 = std::max(3 * kSpace, info.CourtesyWidth) - info.Shown(0).ItemX(note);
    Draw.Clear();
    Paint({0, 100000}, x0);
    if (!c.Header) continue;
    // Clef half a space in, the key's two sharps half a space after it (each glyph a space).
    EXPECT_EQ(glyphs(kGlyphBassClef), std::vector<int>{kSpace / 2});
    EXPECT_EQ(glyphs(kGlyphSharp), (std::vector<int>{2 * kSpace, 3 * kSpace}));
    EXPECT_EQ(info.CourtesyWidth,
              kSpace / 2 + kSpace + kSpace / 2 + 2 * kSpace + kSpace / 2 + kSpace);
    // Nothing of the lead-in is drawn under the header; the note at the left edge is.
    for (int x : glyphs(kGlyphWholeHead)) EXPECT_GE(x, info.CourtesyWidth);
    EXPECT_FALSE(glyphs(kGlyphWholeHead).empty());
  }
}

TEST_F(ScoreLayoutTest, LayeredStaffsShareARowAndTheNextRowFollowsTheFirstStaff) {
  for (int s = 0; s < 3; ++s) {
    TStaffBuilder b = SizedStaff();
    TMusicStaff& staff = AddStaff(b);
    staff.LayerWithNext = s == 0;
    staff.BoundaryTop = s == 1 ? -20 : -12;  // only a row's first staff sizes the row
  }
  Score.SetLayoutOptionB(true);
  TScoreDrawInfo& info = Layout();
  EXPECT_EQ(info.Shown(0).StaffY, 48);
  EXPECT_EQ(info.Shown(1).StaffY, 48);
  EXPECT_EQ(info.Shown(2).StaffY, 48 + 48 + 48);
  EXPECT_EQ(info.TotalHeight, 192);
  EXPECT_EQ(info.TopRowExtra, 1);
  EXPECT_EQ(info.LastRowStart, 2);
  EXPECT_TRUE(info.Shown(1).InTopRow());
  EXPECT_FALSE(info.Shown(1).InLastRow());
  EXPECT_TRUE(info.StartsRow(0));
  EXPECT_FALSE(info.StartsRow(1));
  // Without the option every staff has its own row.
  Score.SetLayoutOptionB(false);
  Layout();
  EXPECT_EQ(Info->Shown(1).StaffY, 48 + 48 + 80);
}

TEST_F(ScoreLayoutTest, ALineStartsAtTheBarBeforeTheNoteBeforeThePreviousNote) {
  // Bars of four quarters: items 1-4, bar 5, items 6-9, bar 10, items 11-14.
  TStaffBuilder b = SizedStaff();
  for (int bar = 0; bar < 3; ++bar) {
    for (int i = 0; i < 4; ++i) Note(b);
    if (bar < 2) Bar(b);
  }
  AddStaff(b);
  struct Case {
    int Ticks, StartItem, StartTicks;
  };
  const Case cases[] = {
      {0, 0, 0},
      {kQuarter, 0, 0},                 // second note: only one note before it
      {6 * kQuarter, 5, 4 * kQuarter},  // third note of bar 2
      {5 * kQuarter, 0, 0},             // second note of bar 2: back into bar 1
      {5 * kQuarter + 1, 5, 4 * kQuarter},
      {9 * kQuarter, 5, 4 * kQuarter},
      {100000, 10, 8 * kQuarter},  // past the end: the closing bar's notes
  };
  for (const Case& c : cases) {
    TStaffDrawInfo& staff = Layout(c.Ticks).Shown(0);
    EXPECT_EQ(staff.Cursor.Index, c.StartItem) << c.Ticks;
    EXPECT_EQ(staff.Entries[0].Duration, c.StartTicks) << c.Ticks;
    EXPECT_EQ(staff.Entries[1].ItemIndex, c.StartItem) << c.Ticks;
    EXPECT_EQ(staff.ItemX(c.StartItem), 0) << c.Ticks;
    if (c.StartItem > 0) {
      EXPECT_EQ(staff.ItemX(c.StartItem - 1), TStaffDrawInfo::kFarLeft);
    }
    EXPECT_EQ(staff.TicksOfItem(c.StartItem), c.StartTicks);
  }
}

TEST_F(ScoreLayoutTest, ALineEndsTwoBarsPastItsWidth) {
  TStaffBuilder b = SizedStaff();
  for (int bar = 0; bar < 10; ++bar) {
    for (int i = 0; i < 4; ++i) Note(b);
    Bar(b);
  }
  AddStaff(b);
  TStaffDrawInfo& staff = Layout(0, 50).Shown(0);
  // Notes of 20 pass 50 in the first bar; the third bar line from there ends the line.
  const TLayoutEntry& last = staff.Entries[staff.EntryCount - 1];
  EXPECT_EQ(last.Kind, kEntryBarLine);
  EXPECT_EQ(last.ItemIndex, 15);
  EXPECT_TRUE(staff.IsNotAfterLine(15));
  EXPECT_FALSE(staff.IsNotAfterLine(16));
  EXPECT_EQ(staff.ItemX(16), TStaffDrawInfo::kFarRight);
}

TEST_F(ScoreLayoutTest, CountedBarsAreNumbered) {
  TStaffBuilder b = SizedStaff();
  for (int bar = 0; bar < 3; ++bar) {
    Note(b);
    Bar(b).NotCounted = bar == 1;
  }
  AddStaff(b);
  Layout();
  EXPECT_EQ(EntryOf(0, 2)->Number, 1);  // the opening bar counts too
  EXPECT_EQ(EntryOf(0, 4)->Number, 0);  // not counted: no number
  EXPECT_EQ(EntryOf(0, 6)->Number, 2);
}

TEST_F(ScoreLayoutTest, TheDrawingPassDrawsWhatTheClipReaches) {
  TStaffBuilder b = SizedStaff(0);
  std::vector<TNote*> notes;
  for (int i = 0; i < 30; ++i) notes.push_back(&Note(b));
  notes[2]->Attributes |= Bit(TSongNote::TieOut);
  AddStaff(b);
  Layout();
  const int step = Info->Shown(0).ItemX(2) - Info->Shown(0).ItemX(1);
  Paint({5 * step, 10 * step}, 0, 0);
  EXPECT_EQ(notes[0]->Draws, 0);
  EXPECT_EQ(notes[2]->Draws, 1);  // its tie reaches into the window
  EXPECT_EQ(notes[3]->Draws, 0);
  EXPECT_EQ(notes[4]->Draws, 1);  // its right edge touches the clip
  EXPECT_EQ(notes[9]->Draws, 1);
  EXPECT_EQ(notes[11]->Draws, 0);
  EXPECT_EQ(notes[25]->Draws, 0);
}

TEST_F(ScoreLayoutTest, ItemsAreDrawnInTheirColoursAndRedrawnInTheHighlight) {
  TStaffBuilder b = SizedStaff();
  TNote& plain = Note(b);
  TNote& coloured = Note(b);
  coloured.ItemColor = 2;
  TMusicStaff& staff = AddStaff(b);
  staff.StaffColor = 3;
  staff.Lyrics = Lyrics({"la", "lu"});
  Layout();
  Paint();
  EXPECT_EQ(plain.DrawnColor, 7);  // the staff's Highlight 3
  EXPECT_EQ(coloured.DrawnColor, 6);
  Fonts.BeginDrawing(Draw);
  Draw.Clear();
  Info->Shown(0).RedrawItem(2, 5, 100, 0, kColorPlayHighlight);
  EXPECT_EQ(coloured.DrawnColor, kColorPlayHighlight);
  EXPECT_EQ(coloured.DrawnX, 100 + Info->Shown(0).ItemX(2));
  ASSERT_EQ(Draw.Texts().size(), 1u);
  EXPECT_EQ(Draw.Texts()[0].Text, "lu");
  EXPECT_EQ(Draw.Texts()[0].TextColor, Colors.Colors[kColorPlayHighlight]);
  EXPECT_EQ(Fonts.CurrentColor, 7);
  Info->Shown(0).RedrawItem(99, 1, 0, 0, kColorPlayHighlight);  // no entry: nothing
  Fonts.EndDrawing();
}

TEST_F(ScoreLayoutTest, GrandStaffsGetABraceAndTheNamesTheirMargin) {
  const char* names[] = {"Right hand", "Left hand", "Cello"};
  for (int s = 0; s < 3; ++s) {
    TStaffBuilder b = SizedStaff();
    Note(b);
    TMusicStaff& staff = AddStaff(b);
    std::snprintf(staff.StaffName, sizeof staff.StaffName, "%s", names[s]);
    staff.StaffStyle = s == 0 ? kStaffUpperGrand : s == 1 ? kStaffLowerGrand : kStaffStandard;
  }
  Layout();
  // Staff Bold at space 8: 8 pixels a character; a grand staff leaves room for the brace.
  EXPECT_EQ(Info->NameMargin(), 3 * kSpace + 10 * 8 + 4 * kSpace);
  Paint({}, 40, 0);
  std::vector<test::TDrawOp> brace;
  for (const auto& op : Draw.Arcs())
    if (op.Box.Right <= 40) brace.push_back(op);
  ASSERT_FALSE(brace.empty());
  int top = INT_MAX, bottom = INT_MIN;
  for (const auto& op : brace)
    top = std::min(top, op.Box.Top), bottom = std::max(bottom, op.Box.Bottom);
  EXPECT_EQ(top, Info->Shown(0).StaffY - 2 * kSpace);
  EXPECT_EQ(bottom, Info->Shown(1).StaffY + 2 * kSpace);
  Draw.Clear();
  Fonts.BeginDrawing(Draw);
  Info->DrawStaffNames(0, 0, 200);
  Fonts.EndDrawing();
  ASSERT_EQ(Draw.Texts().size(), 3u);
  EXPECT_EQ(Draw.Texts()[2].Text, "Cello");
  EXPECT_EQ(Draw.Texts()[2].X1, (200 - 5 * 8) / 2);
}

TEST_F(ScoreLayoutTest, MeasuringTakesOneContextPerLayoutPass) {
  TStaffBuilder b = SizedStaff();
  for (int i = 0; i < 4; ++i) Note(b);
  TMusicStaff& staff = AddStaff(b);
  staff.Lyrics = Lyrics({"one", "two", "three"});
  Info = std::make_unique<TScoreDrawInfo>(Score, Fonts);
  Info->ShowStaff(0);
  const int before = Device.Created;
  Fonts.AcquireMeasureDC();
  Info->LayoutLine(0, 1000);
  Info->AlignStaffs();
  Fonts.ReleaseMeasureDC();
  EXPECT_EQ(Device.Created, before + 1);
  EXPECT_EQ(Device.Alive, 0);
  Info->LayoutLine(0, 1000);
  EXPECT_EQ(Device.Created, before + 2);
}

// --- Bad input: limits end work, nothing crashes or loops.

TEST_F(ScoreLayoutTest, AScoreWithoutStaffsOrWithoutTheGroupShowsNothing) {
  TScoreDrawInfo info(Score, Fonts);
  EXPECT_FALSE(FillGroup(Score, info, "Standard", 25000));
  TStaffBuilder b = SizedStaff();
  AddStaff(b);
  EXPECT_FALSE(FillGroup(Score, info, "standard", 25000));  // groups compare with case
  EXPECT_FALSE(FillGroup(Score, info, "", 25000));
  EXPECT_EQ(info.ShownStaffCount, 0);
  EXPECT_EQ(info.TotalHeight, 0);
  info.LayoutLine(0, 1600);
  info.AlignStaffs();
  Fonts.BeginDrawing(Draw);
  info.DrawScoreLine({}, 0, 0);
  EXPECT_EQ(info.NameMargin(), 3 * kSpace);
  info.DrawStaffNames(0, 0, 24);
  Fonts.EndDrawing();
  EXPECT_TRUE(Draw.Ops.empty());
  EXPECT_TRUE(FillGroup(Score, info, "Standard", 25000));
}

TEST_F(ScoreLayoutTest, AtMost64StaffsAreShownAndTheHeightLimitStopsTheStack) {
  for (int s = 0; s < 70; ++s) {
    TStaffBuilder b = SizedStaff();
    Note(b);
    AddStaff(b);
  }
  TScoreDrawInfo info(Score, Fonts);
  EXPECT_TRUE(FillGroup(Score, info, "Standard", 25000));
  EXPECT_EQ(info.ShownStaffCount, 64);
  EXPECT_LE(info.StaffInfoCapacity, 64);
  info.ShowStaff(69);  // ignored: the stack is full
  EXPECT_EQ(info.ShownStaffCount, 64);
  info.LayoutLine(0, 1600);
  info.AlignStaffs();
  Fonts.BeginDrawing(Draw);
  info.DrawScoreLine({0, 1600}, 24, 0);
  Fonts.EndDrawing();
  EXPECT_EQ(info.Shown(63).StaffY, 64 * 48 + 63 * 48);
  // Each staff is 96 pixels; the staff after the one that passes 300 is not shown.
  EXPECT_TRUE(FillGroup(Score, info, "Standard", 300));
  EXPECT_EQ(info.ShownStaffCount, 4);
}

TEST_F(ScoreLayoutTest, ALineEndsWhereItsEntriesRunOut) {
  TStaffBuilder b = SizedStaff();
  for (int i = 0; i < 3000; ++i) Note(b);
  AddStaff(b);
  TStaffDrawInfo& staff = Layout(0, 1000000).Shown(0);
  EXPECT_EQ(staff.EntryCount, TStaffDrawInfo::kMaxEntries);
  EXPECT_EQ(staff.EntryCapacity, TStaffDrawInfo::kMaxEntries);
  EXPECT_EQ(staff.ItemX(2500), TStaffDrawInfo::kFarRight);
  Paint({0, 1 << 30});
  // Widths beyond what an entry holds are cut, not wrapped.
  TStaffBuilder wide = SizedStaff();
  Note(wide).Width = 1 << 20;
  Score.Staffs.clear();
  AddStaff(wide);
  Layout();
  EXPECT_EQ(EntryOf(0, 1)->Width, SHRT_MAX);
}

TEST_F(ScoreLayoutTest, ExtremeZoomsLayOutAndDraw) {
  TStaffBuilder b = SizedStaff();
  for (int i = 0; i < 20; ++i) Note(b, i - 10, i % 7);
  TMusicStaff& staff = AddStaff(b);
  staff.Lyrics = Lyrics({"a", "b", "c"});
  for (int space : {-5, 0, 2, 50, 1000}) {
    Fonts.SetStaffSpace(space);
    Layout(0, 1600);
    EXPECT_GT(Info->Shown(0).EntryCount, 2) << space;
    Paint({0, 1600});
  }
}

TEST_F(ScoreLayoutTest, AlignmentEndsForAnyEntries) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    Score.Staffs.clear();
    const int staffs = 1 + static_cast<int>(random() % 64);
    for (int s = 0; s < staffs; ++s) {
      TStaffBuilder b = SizedStaff();
      Note(b);
      AddStaff(b);
    }
    TScoreDrawInfo info(Score, Fonts);
    for (int s = 0; s < staffs; ++s) info.ShowStaff(s);
    std::vector<int> counts;
    for (int s = 0; s < staffs; ++s) {
      TStaffDrawInfo& staff = info.Shown(s);
      staff.EntryCount = static_cast<int>(random() % 200);
      staff.Entries.assign(200, TLayoutEntry{});
      for (int e = 0; e < staff.EntryCount; ++e) {
        TLayoutEntry& entry = staff.Entries[e];
        entry.Kind = static_cast<uint8_t>(random() % 11);
        entry.ItemIndex = static_cast<uint16_t>(random() % 4);
        entry.AccidentalColumns = static_cast<int8_t>(random() % 5);
        entry.HeadColumns = static_cast<int8_t>(random() % 3);
        entry.Width = static_cast<int16_t>(static_cast<int>(random() % 400) - 100);
        entry.Duration = static_cast<int32_t>(random() % 800) - 200;
      }
      counts.push_back(staff.EntryCount);
    }
    info.AlignStaffs();
    for (int s = 0; s < staffs; ++s) {
      EXPECT_GE(info.Shown(s).EntryCount, 0);
      EXPECT_LE(info.Shown(s).EntryCount, counts[s]);
    }
  }
}

}  // namespace
}  // namespace ql
