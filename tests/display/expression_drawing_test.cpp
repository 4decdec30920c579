/*
 * Checks what expressions such as flow directions, tempo marks, dynamics and texts draw, and
 * where. Each test adds items to a staff builder, opens the line to lay them out, draws one item
 * or the whole line into a recording context and compares what was recorded with positions worked
 * out from the painter's own measures. Item 0 is already on a new builder's staff, so the first
 * item a test adds is item 1. Settings of the device's metrics have to come before the line is
 * opened, as the painter measures its glyphs when it is built there.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drawn_line.h"

namespace ql {
namespace {

using test::TDrawnLine;
using test::TDrawOp;
using test::TGlyphMark;

// At this space a position, half a space, is 4 pixels and the italic and bold fonts advance 10 and
// 8 pixels per character.
constexpr int kSpace = 8;
// The x handed to DrawItem in place of the entry's own, so that expected places do not depend on
// the items before.
constexpr int kX = 100;

// One piece of a label as drawn: a glyph of the music font, or a text in a text font.
struct TDrawnPiece {
  // Decides which kind of piece this is: with a glyph set, Text stays empty and Font -1, and the
  // comparison relies on both sides keeping to that.
  int Glyph = kGlyphNone;
  std::string Text;
  int Font = -1;
  int X = 0;
  int Y = 0;
  bool operator==(const TDrawnPiece&) const = default;
};

// Lets gtest print a mismatch as glyph numbers and font indices instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const TDrawnPiece& piece) {
  if (piece.Glyph) return out << "glyph " << piece.Glyph << " at " << piece.X << "," << piece.Y;
  return out << "\"" << piece.Text << "\" in font " << piece.Font << " at " << piece.X << ","
             << piece.Y;
}

// Turns the recorded texts back into glyph and font indices, in drawing order, so that they
// compare equal to pieces made by Sign and Words.
std::vector<TDrawnPiece> DrawnPieces(const TDrawnLine& line) {
  std::vector<TDrawnPiece> pieces;
  for (const TDrawOp& op : line.Draw.Texts()) {
    TDrawnPiece piece{kGlyphNone, op.Text, -1, op.X1, op.Y1};
    if (op.Font.Face == kMusicFontFace) {
      // Starts at 1 because 0 is kGlyphNone. A text of the music font that is not one known
      // character keeps glyph 0 and no font, and so matches no expected piece.
      for (int g = 1; g < kGlyphCount; ++g)
        if (op.Text.size() == 1 && kGlyphChars[g] == op.Text[0]) piece.Glyph = g;
      piece.Text.clear();
    } else {
      // The first font with the same description wins, so if two entries of the table were alike
      // the lower index would be reported.
      for (int f = 0; f < kFontCount; ++f)
        if (piece.Font < 0 && line.Painter->TextFonts[f] == op.Font) piece.Font = f;
    }
    pieces.push_back(piece);
  }
  return pieces;
}

// What a label made of these pieces looks like drawn at x on position pos, piece after
// piece; the end x is its width's end.
std::vector<TDrawnPiece> Expected(const TDrawnLine& line, std::vector<TDrawnPiece> pieces, int x,
                                  int pos, int* end = nullptr) {
  // x runs along the label: a glyph moves it by its measured width, a text by its length times the
  // font's advance. "D.S." in italic at 100 thus puts the sign after it at 140.
  for (TDrawnPiece& piece : pieces) {
    piece.X = x;
    if (piece.Glyph) {
      piece.Y = line.Glyph(piece.Glyph, x, pos).Y;
      x += line.Painter->GlyphWidth(piece.Glyph);
    } else {
      piece.Y = line.TextY(piece.Font, pos);
      x += static_cast<int>(piece.Text.size()) * line.CharWidth(piece.Font);
    }
  }
  if (end) *end = x;
  return pieces;
}

// A piece with its place left at 0, to be filled in by Expected.
TDrawnPiece Sign(int glyph) {
  return {glyph, {}, -1, 0, 0};
}
TDrawnPiece Words(std::string text, int font) {
  return {kGlyphNone, std::move(text), font, 0, 0};
}

// Wraps a setter in a factory, so that one table can hold items of different classes and each call
// gives a fresh item, which the staff can then own. T has to be named by the caller, since the
// setters are generic lambdas.
template <typename T>
std::function<std::unique_ptr<TNtnGeneralExpression>()> Make(std::function<void(T&)> set) {
  return [set] {
    auto item = std::make_unique<T>();
    set(*item);
    return item;
  };
}

// Each row gives an item and the pieces its label should consist of; the width the item reports
// must equal the end of the last piece, so that measuring and drawing cannot drift apart.
TEST(ExpressionDrawingTest, EveryLabelDrawsItsPiecesInItsFont) {
  struct Case {
    const char* What;
    std::function<std::unique_ptr<TNtnGeneralExpression>()> Item;
    std::vector<TDrawnPiece> Pieces;
  };
  const int italic = kFontStaffItalic, bold = kFontStaffBold;
  const Case cases[] = {
      {"fine",
       Make<TFlowDirection>([](auto& f) { f.FlowType = kFlowFine; }),
       {Words("Fine", italic)}},
      {"d.c. al coda",
       Make<TFlowDirection>([](auto& f) { f.FlowType = kFlowDaCapoAlCoda; }),
       {Words("D.C. al Coda", italic)}},
      {"to coda",
       Make<TFlowDirection>([](auto& f) { f.FlowType = kFlowToCoda; }),
       {Words("To Coda ", italic), Sign(kGlyphCoda)}},
      {"segno",
       Make<TFlowDirection>([](auto& f) { f.FlowType = kFlowSegno; }),
       {Sign(kGlyphSegno)}},
      {"d.s. al fine",
       Make<TFlowDirection>([](auto& f) { f.FlowType = kFlowDalSegnoAlFine; }),
       {Words("D.S.", italic), Sign(kGlyphSegno), Words(" al Fine", italic)}},
      {"text",
       Make<TTextExpression>([](auto& t) { t.Text = "Presto", t.FontIndex = 3; }),
       {Words("Presto", 3)}},
      {"patch", Make<TPatchData>([](auto& p) { p.Patch.Program = 5; }), {Words("{#005}", bold)}},
      {"style",
       Make<TPerformanceStyle>([](auto& p) { p.SetStyleIndex(4); }),
       {Words("dolce", italic)}},
      {"fermata",
       Make<TTempoVariance>(
           [](auto& t) { t.TempoVarianceKind = kTempoFermata, t.PauseLength = 3; }),
       {Sign(kGlyphFermata), Words(":3", italic)}},
      {"breath", Make<TTempoVariance>([](auto&) {}), {Sign(kGlyphBreathMark)}},
      {"ritard.",
       Make<TTempoVariance>([](auto& t) { t.SetTempoVarianceKind(kTempoRitardando); }),
       {Words("ritard.", italic)}},
      {"mf",
       Make<TDynamicLevelData>([](auto& d) { d.VelocitySet = true, d.Velocity = 90; }),
       {Words("mf(90,-)", italic)}},
      {"dim.",
       Make<TDynamicVariance>([](auto& d) { d.DynamicVarianceKind = 2; }),
       {Words("dim.", italic)}},
      {"controller",
       Make<TGenericControl>([](auto& g) { g.SetControllerKind(1); }),
       {Words("{mpc:vol}", bold)}},
      {"pedal down", Make<TSustainPedal>([](auto&) {}), {Sign(kGlyphPedalDown)}},
      {"pedal up", Make<TSustainPedal>([](auto& p) { p.PedalDown = 0; }), {Sign(kGlyphPedalUp)}},
      // Values no editor writes show as what the lists have for them, or as nothing.
      {"unknown flow", Make<TFlowDirection>([](auto& f) { f.FlowType = 42; }), {}},
      {"unknown variance",
       Make<TDynamicVariance>([](auto& d) { d.DynamicVarianceKind = -3; }),
       {Words("***", italic)}},
      {"unknown level",
       Make<TDynamicLevelData>([](auto& d) { d.DynamicLevel = 12; }),
       {Words("***", italic)}},
      {"unknown style",
       Make<TPerformanceStyle>([](auto& p) { p.StyleIndex = -1; }),
       {Words("***", italic)}},
      {"no such font", Make<TTextExpression>([](auto& t) { t.FontIndex = 13; }), {}},
  };
  for (const Case& c : cases) {
    TDrawnLine line;
    std::unique_ptr<TNtnGeneralExpression> item = c.Item();
    // Read now, because the item is moved into the staff two lines on.
    const int pos = item->ExpressionPosition;
    // Patches and controllers are hidden unless they are made visible.
    item->Visibility = kVisibilityAlways;
    line.AddStaff().Add(std::move(item));
    line.Open(kSpace);
    line.DrawItem(0, 1, kX);
    int end = 0;
    EXPECT_EQ(DrawnPieces(line), Expected(line, c.Pieces, kX, pos, &end)) << c.What;
    const auto& label = static_cast<const TNtnGeneralExpression&>(*line.Shown(0).Staff->GetItem(1));
    EXPECT_EQ(label.MeasureLabel(line.Shown(0)), end - kX) << c.What;
  }
}

// The sign goes five positions above the word, -15 against -10, which is 20 pixels at this space.
// Both start at the same x, and the label's width is that of the four letters alone.
TEST(ExpressionDrawingTest, TheCodaSignStandsAboveTheWordCoda) {
  TDrawnLine line;
  auto& coda = line.AddStaff().Make<TFlowDirection>(kFlowCoda);
  coda.ExpressionPosition = -10;
  line.Open(kSpace);
  line.DrawItem(0, 1, kX);
  EXPECT_EQ(DrawnPieces(line), (std::vector<TDrawnPiece>{
                                   Expected(line, {Sign(kGlyphCoda)}, kX, -15)[0],
                                   Expected(line, {Words("Coda", kFontStaffItalic)}, kX, -10)[0]}));
  EXPECT_EQ(coda.MeasureLabel(line.Shown(0)), 4 * line.CharWidth(kFontStaffItalic));
}

// The item holds 120 quarters a minute and shows them in its own beat: 80 dotted quarters (120 /
// 1.5) or 60 halves. A dot is drawn as the "." before the equals sign, and a text puts the mark in
// brackets.
TEST(ExpressionDrawingTest, TempoMarksAreThePaintersMetronomeMark) {
  struct Case {
    int Base;
    const char* Text;
    int Glyph;
    const char* Equation;
  };
  // A beat the mark does not know is a quarter, in which the tempo is reckoned.
  const Case cases[] = {{kTempoBaseQuarter, "", kGlyphSmallQuarter, " =120"},
                        {kTempoBaseDottedQuarter, "Allegro", kGlyphSmallQuarter, ".=80)"},
                        {kTempoBaseHalf, "", kGlyphSmallHalf, " =60"},
                        {9, "", kGlyphSmallQuarter, " =120"}};
  for (const Case& c : cases) {
    TDrawnLine line;
    auto& tempo = line.AddStaff().Make<TTempoData>(120);
    tempo.TempoBase = static_cast<uint8_t>(c.Base);
    tempo.TempoText = c.Text;
    line.Open(kSpace);
    line.DrawItem(0, 1, kX);
    std::vector<TDrawnPiece> pieces;
    if (*c.Text) pieces.push_back(Words(std::string(c.Text) + " (", kFontStaffBold));
    pieces.push_back(Sign(c.Glyph));
    pieces.push_back(Words(c.Equation, kFontStaffBold));
    EXPECT_EQ(DrawnPieces(line), Expected(line, pieces, kX, -10)) << c.Base;
    // The painter takes a base it does not know for a dotted half, the item for a quarter, so the
    // quarter has to be passed here for base 9.
    EXPECT_EQ(tempo.MeasureLabel(line.Shown(0)),
              line.Painter->TempoWidth(c.Text, c.Base == 9 ? kTempoBaseQuarter : c.Base,
                                       tempo.ShownTempo()));
  }
}

TEST(ExpressionDrawingTest, PatchesAndControllersShowOnlyWhenMadeVisible) {
  TDrawnLine line;
  auto& staff = line.AddStaff();
  staff.Note(0);
  auto& patch = staff.Make<TPatchData>();
  auto& control = staff.Make<TGenericControl>();
  staff.Note(0);
  line.Open(kSpace);
  // Draws the whole line anew, since hidden items are left out by the line's pass; the notes add
  // nothing to the result because Texts() drops the music font.
  auto drawnTexts = [&] {
    line.Draw.Clear();
    line.View->DrawScoreLine(TClip{}, 0, TDrawnLine::kOrigin);
    std::vector<std::string> texts;
    for (const TDrawOp& op : line.Texts()) texts.push_back(op.Text);
    return texts;
  };
  // Items 2 and 3 are the patch and the control; item 1 is the first note.
  for (int i : {2, 3}) {
    EXPECT_TRUE(line.EntryOf(0, i).Hidden);
    EXPECT_EQ(line.EntryOf(0, i).Width, 0);
  }
  EXPECT_TRUE(drawnTexts().empty());

  patch.Visibility = kVisibilityAlways;
  control.Visibility = kVisibilityAlways;
  // Hidden and Width are set by the layout, so the new visibility counts only after this.
  line.Relayout();
  EXPECT_EQ(line.EntryOf(0, 2).Width, 6 * line.CharWidth(kFontStaffBold));
  EXPECT_EQ(drawnTexts(), (std::vector<std::string>{"{#000}", "{mpc:tempo}"}));
}

// The text is visible in both checks, so the change from 0 to three characters comes from
// PreserveWidth alone. MeasureOf asks the item directly and needs no new layout.
TEST(ExpressionDrawingTest, LabelsKeepTheirWidthOnlyWhenAskedTo) {
  TDrawnLine line;
  auto& text = line.AddStaff().Make<TTextExpression>();
  text.Text = "abc";
  text.Visibility = kVisibilityAlways;
  line.Open(kSpace);
  const int labelWidth = 3 * line.CharWidth(kFontStaffItalic);
  EXPECT_EQ(line.MeasureOf(0, 1), 0);
  text.PreserveWidth = true;
  EXPECT_EQ(line.MeasureOf(0, 1), labelWidth);
}

TEST(ExpressionDrawingTest, JustificationPlacesTheLabelInItsEntry) {
  struct Case {
    int Justification, EntryWidth, Dx;
  };
  // Fixed at three characters of 10 pixels so that the table can use it; the assertion in the loop
  // guards that advance.
  const int e = 3 * 10;  // "abc" in the italic font
  // In an entry 100 wide the label moves right by 50 - 15 = 35 when centred and by 70 when set
  // right. With no width it hangs left of x, by 15 or 30. The unknown value 3 counts as left.
  const Case cases[] = {{kJustifyLeft, 100, 0},        {kJustifyCenter, 100, 50 - e / 2},
                        {kJustifyRight, 100, 100 - e}, {3, 100, 0},
                        {kJustifyCenter, 0, -e / 2},   {kJustifyRight, 0, -e}};
  for (const Case& c : cases) {
    TDrawnLine line;
    auto& text = line.AddStaff().Make<TTextExpression>();
    text.Text = "abc";
    text.Justification = static_cast<uint8_t>(c.Justification);
    line.Open(kSpace);
    ASSERT_EQ(line.CharWidth(kFontStaffItalic), 10);
    // Set after the layout and just before drawing, so it replaces whatever width the item was
    // given.
    line.EntryOf(0, 1).Width = static_cast<int16_t>(c.EntryWidth);
    line.DrawItem(0, 1, kX);
    ASSERT_EQ(line.Texts().size(), 1u);
    EXPECT_EQ(line.Texts()[0].X1, kX + c.Dx) << c.Justification << " in " << c.EntryWidth;
  }
}

// A label at the next note or bar stands on that item's head, heads or rest.
TEST(AnchoredExpressionMarksTest, TheMarksAreTheHeadOrTheRestOfTheItem) {
  struct Case {
    bool Rest;
    int Duration, Justification, Dx;
  };
  // Every glyph is a space wide but the filled head, which is two.
  const int e = 30;
  // The label is wider than the marks, so the offsets are negative: centred on a half note 4 - 15
  // = -11, right on a whole note 8 - 30 = -22, right on an eighth, whose head is filled, 16 - 30 =
  // -14.
  const Case cases[] = {{false, kDurationHalf, kJustifyCenter, kSpace / 2 - e / 2},
                        {false, kDurationWhole, kJustifyRight, kSpace - e},
                        {false, kDurationEighth, kJustifyRight, 2 * kSpace - e},
                        {true, kDurationEighth, kJustifyRight, kSpace - e},
                        {true, kDurationQuarter, kJustifyCenter, kSpace / 2 - e / 2}};
  for (const Case& c : cases) {
    TDrawnLine line;
    line.Device.Metrics.Glyph6Spaces = 2;
    auto& staff = line.AddStaff();
    auto& text = staff.Make<TTextExpression>();
    text.Text = "abc";
    text.Placement = kPlaceAtNextNote;
    text.Justification = static_cast<uint8_t>(c.Justification);
    if (c.Rest)
      staff.Rest(c.Duration);
    else
      staff.Note(0, c.Duration);
    line.Open(kSpace);
    line.DrawItem(0, 1, kX);
    ASSERT_EQ(line.Texts().size(), 1u);
    EXPECT_EQ(line.Texts()[0].X1, kX + c.Dx) << c.Rest << " " << c.Duration;
  }
}

// An expression placed at the next note or bar, followed by a clef 20 wide and then by the
// item that anchors it.
class AnchoredExpressionTest : public ::testing::Test {
 protected:
  // Draws "abc" justified as given and returns its x relative to the expression's x.
  int LabelX(int justification) {
    // Item 1 is the text that Staff() adds first.
    auto& text = static_cast<TTextExpression&>(*line.Shown(0).Staff->GetItem(1));
    text.Justification = static_cast<uint8_t>(justification);
    line.DrawItem(0, 1, kX);
    const auto texts = line.Texts();
    // A value no test expects, so that a missing or doubled label fails the comparison.
    return texts.size() == 1 ? texts[0].X1 - kX : -1000;
  }
  // Makes items 1 and 2, the text and the clef; the caller adds the anchor as item 3. Call it
  // before Open, which destroys the builder returned here.
  test::TStaffBuilder& Staff(bool preserveWidth = false) {
    line.Device.Metrics.Glyph6Spaces = 2;  // the filled head is two spaces wide
    auto& staff = line.AddStaff();
    auto& text = staff.Make<TTextExpression>();
    text.Text = "abc";
    text.Placement = kPlaceAtNextNote;
    text.PreserveWidth = preserveWidth;
    staff.Make<TClefData>();
    return staff;
  }
  // Pins the clef's width after the layout, so the anchor starts 20 right of the label's entry,
  // plus the label's own width if that is preserved.
  void Open(int clefWidth = 20) {
    line.Open(kSpace);
    line.EntryOf(0, 2).Width = static_cast<int16_t>(clefWidth);
  }

  TDrawnLine line;
  static constexpr int e = 30;  // the label's width
};

// The head begins at 20 and is 16 wide: centred the label starts at 20 + 8 - 15 = 13, set right at
// 20 + 16 - 30 = 6. Two head columns make the marks 32 wide, so the centred label moves on to 21.
TEST_F(AnchoredExpressionTest, CentredOnTheHeadsOfTheNextNote) {
  Staff().Note(0);
  Open();
  const int head = 2 * kSpace;
  EXPECT_EQ(LabelX(kJustifyLeft), 20);
  EXPECT_EQ(LabelX(kJustifyCenter), 20 + head / 2 - e / 2);
  EXPECT_EQ(LabelX(kJustifyRight), 20 + head - e);
  // A chord with heads on both sides of its stem.
  line.EntryOf(0, 3).HeadColumns = 2;
  EXPECT_EQ(LabelX(kJustifyCenter), 20 + head - e / 2);
}

TEST_F(AnchoredExpressionTest, OnARestCentredInItsBar) {
  auto& rest = Staff().Rest(kDurationWhole);
  rest.SetExplicitLength(1, kDurationWhole);
  Open();
  // The rest is centred between the clef's right edge and the closing bar line, 60 on.
  line.EntryOf(0, 3).Width = 60;
  // The clef's glyph starts 20 before the rest's entry and is 8 wide, so the gap begins at -12
  // relative to that entry and is 72 wide; its middle is 44 from the label's x.
  const int gapStart = -20 + line.Painter->GlyphWidth(kGlyphTrebleClef);
  const int middle = 20 + gapStart + (60 - gapStart) / 2;
  EXPECT_EQ(LabelX(kJustifyLeft), middle - kSpace / 2);
  EXPECT_EQ(LabelX(kJustifyRight), middle + kSpace / 2 - e);
  EXPECT_EQ(LabelX(kJustifyCenter), middle - e / 2);
}

// Here the label keeps its 30 pixels, so the bar line starts at 50. Left sets the label's start at
// the bar line's right edge, right sets its end there.
TEST_F(AnchoredExpressionTest, AtTheRightEdgeOfTheNextBarLine) {
  Staff(true).Bar(kBarDouble);
  Open();
  ASSERT_EQ(line.EntryOf(0, 1).Width, e);
  const int barRight = e + 20 + line.Painter->BarLineWidth(kBarDouble);
  EXPECT_EQ(LabelX(kJustifyLeft), barRight);
  EXPECT_EQ(LabelX(kJustifyRight), barRight - e);
}

// The hidden note neither anchors the label nor takes up room, so the second note stands 20 on and
// the result is 13, as with a single note.
TEST_F(AnchoredExpressionTest, PassesOverHiddenItems) {
  auto& staff = Staff();
  staff.Note(0).Visibility = kVisibilityNever;
  staff.Note(2);
  Open();
  EXPECT_EQ(LabelX(kJustifyCenter), 20 + 2 * kSpace / 2 - e / 2);
}

TEST_F(AnchoredExpressionTest, OffTheLineItStaysInPlace) {
  Staff().Note(0);
  Open();
  auto& text = static_cast<TTextExpression&>(*line.Shown(0).Staff->GetItem(1));
  // A copy is not one of the staff's entries, so no following item can be found from it and the
  // label is drawn at the given x, not 20 further on.
  TLayoutEntry loose = line.EntryOf(0, 1);
  // Needed because Draw is called directly here; DrawItem otherwise sets the staff's origin.
  TStaffDrawInfo& info = line.Select(0);
  text.Draw(info, loose, kX);
  ASSERT_EQ(line.Texts().size(), 1u);
  EXPECT_EQ(line.Texts()[0].X1, kX);
}

}  // namespace
}  // namespace ql
