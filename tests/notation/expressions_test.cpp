/*
 * Checks what expression items hold when built, how their setters treat values outside the range,
 * and how their state turns into labels. The default and label tables keep each item behind a
 * pointer to the common base, so one loop can put the same questions to every row. Other tests
 * write public fields directly, which carries odd values past the setters to the code that reads
 * them. Each test builds its own items, so no state passes between tests and they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "notation/expressions.h"

namespace ql {
namespace {

TEST(Expressions, NewExpressionsHaveTheirDefaults) {
  struct Case {
    const char* Name;
    std::unique_ptr<TNtnGeneralExpression> Item;
    // The position can depend on the constructor argument as well as the class: a breath mark or
    // fermata starts at -8, a ritardando at 8.
    int Type, Position;
    bool PreserveWidth;
    // Compared with the result of DefaultVisibility(), whereas PreserveWidth is read from the item
    // as a field.
    int Visibility;
  };
  // A plain array is initialised in place. The unique_ptr makes Case move-only, so a std::vector
  // filled from a braced list would not compile, because that list has to be copied from.
  Case cases[] = {
      {"flow direction", std::make_unique<TFlowDirection>(), kFlowDirectionItem, 8, true,
       kVisibilityOnTopStaff},
      {"text", std::make_unique<TTextExpression>(), kTextExpressionItem, -8, false,
       kVisibilityAlways},
      {"patch", std::make_unique<TPatchData>(), kPatchItem, -8, true, kVisibilityNever},
      {"performance style", std::make_unique<TPerformanceStyle>(), kPerformanceStyleItem, 8, true,
       kVisibilityAlways},
      {"tempo", std::make_unique<TTempoData>(), kTempoItem, -10, false, kVisibilityAlways},
      {"breath mark", std::make_unique<TTempoVariance>(kTempoBreathMark), kTempoVarianceItem, -8,
       true, kVisibilityAlways},
      {"fermata", std::make_unique<TTempoVariance>(kTempoFermata), kTempoVarianceItem, -8, true,
       kVisibilityAlways},
      {"ritardando", std::make_unique<TTempoVariance>(kTempoRitardando), kTempoVarianceItem, 8,
       true, kVisibilityAlways},
      {"dynamic level", std::make_unique<TDynamicLevelData>(), kDynamicLevelItem, 8, true,
       kVisibilityAlways},
      {"dynamic variance", std::make_unique<TDynamicVariance>(), kDynamicVarianceItem, 8, true,
       kVisibilityAlways},
      {"controller", std::make_unique<TGenericControl>(), kGenericControlItem, -8, true,
       kVisibilityNever},
      {"pedal", std::make_unique<TSustainPedal>(), kSustainPedalItem, 8, true, kVisibilityAlways},
  };
  for (const Case& c : cases) {
    // Adds the row's name to any failure below, since the expectations themselves print just the
    // values.
    SCOPED_TRACE(c.Name);
    const TNtnGeneralExpression& e = *c.Item;
    EXPECT_EQ(e.GetItemType(), c.Type);
    EXPECT_EQ(e.GetStaffPosition(), c.Position);
    // A new expression has no vertical extent of its own: top and bottom both coincide with its
    // staff position.
    EXPECT_EQ(e.GetTopPosition(), c.Position);
    EXPECT_EQ(e.GetBottomPosition(), c.Position);
    EXPECT_EQ(e.PreserveWidth, c.PreserveWidth);
    EXPECT_EQ(e.Justification, kJustifyLeft);
    EXPECT_EQ(e.Placement, kPlaceBestFit);
    EXPECT_EQ(e.DefaultVisibility(), c.Visibility);
    EXPECT_TRUE(e.IsExpression());
    EXPECT_FALSE(e.IsDurational());
  }
}

TEST(Expressions, NewItemsOwnMembers) {
  EXPECT_EQ(TTextExpression().Text, "<Text Expression>");
  EXPECT_EQ(TTempoData().TempoBase, kTempoBaseQuarter);
  EXPECT_TRUE(TTempoData().TempoText.empty());
  const TDynamicVariance variance;
  EXPECT_EQ(variance.TargetVelocity, 0);
  // Both volumes start at -1, not 0, which is itself a volume that can be set.
  EXPECT_EQ(variance.StartVolume, -1);
  EXPECT_EQ(variance.EndVolume, -1);
  // Converting -1 to an unsigned byte gives 255, so code that reads the value as a byte sees 255
  // for the same default.
  EXPECT_EQ(static_cast<uint8_t>(variance.EndVolume), 255);
  EXPECT_EQ(variance.SweepTicks, 0);
  const TGenericControl control;
  EXPECT_EQ(control.ControllerKind, kControlTempo);
  EXPECT_EQ(control.SweepMode, 0);
  EXPECT_EQ(control.TimeUnit, 2);
  // Time unit 2 stands for 192 ticks, the length the cursor tests count for a quarter.
  EXPECT_EQ(control.UnitTicks(), 192);
  EXPECT_EQ(control.SweepStep, 0);
  // Points start switched off, yet their value is already 100 rather than 0.
  for (int i = 0; i < TGenericControl::kPointCount; ++i) {
    EXPECT_EQ(control.PointEnabled[i], 0);
    EXPECT_EQ(control.PointOffset[i], 0);
    EXPECT_EQ(control.PointValue[i], 100);
  }
}

// The setter keeps the low eight bits and reads them as signed; it doesn't clamp. So 0xF8 (248)
// becomes 248 - 256 = -8, 300 becomes 300 - 256 = 44, and -129 wraps up to 127.
TEST(Expressions, StaffPositionIsASignedByte) {
  TTextExpression text;
  for (auto [set, got] : {std::pair{-8, -8}, {127, 127}, {0xF8, -8}, {300, 44}, {-129, 127}}) {
    text.SetStaffPosition(set);
    EXPECT_EQ(text.GetStaffPosition(), got) << set;
  }
}

// A value out of range is replaced by 0, not by the nearest limit. Each limit is tested from both
// sides where it matters, for example controller kind 17 is kept and 18 becomes 0.
TEST(Expressions, RangeRulesFallBackToTheFirstValue) {
  TPerformanceStyle style;
  style.SetStyleIndex(30);
  EXPECT_EQ(style.StyleIndex, 0);
  style.SetStyleIndex(22);
  EXPECT_EQ(style.StyleIndex, 22);
  TTempoVariance variance;
  variance.SetTempoVarianceKind(9);
  EXPECT_EQ(variance.TempoVarianceKind, kTempoBreathMark);
  variance.SetTempoVarianceKind(-1);
  EXPECT_EQ(variance.TempoVarianceKind, kTempoBreathMark);
  TFlowDirection flow;
  flow.SetFlowType(10);
  EXPECT_EQ(flow.FlowType, kFlowCoda);
  TDynamicLevelData dynamic;
  dynamic.SetDynamicLevel(9);
  EXPECT_EQ(dynamic.DynamicLevel, 0);
  dynamic.SetDynamicLevel(7);
  EXPECT_EQ(dynamic.DynamicLevel, 7);
  TGenericControl control;
  control.SetControllerKind(18);
  control.SetSweepMode(2);
  // The time unit starts at 2, so reading 0 afterwards shows that the fallback was written and the
  // bad call was not just ignored.
  control.SetTimeUnit(8);
  EXPECT_EQ(control.ControllerKind, 0);
  EXPECT_EQ(control.SweepMode, 0);
  EXPECT_EQ(control.TimeUnit, 0);
  control.SetControllerKind(17);
  control.SetSweepMode(1);
  control.SetTimeUnit(7);
  EXPECT_EQ(control.ControllerKind, 17);
  EXPECT_EQ(control.SweepMode, 1);
  EXPECT_EQ(control.UnitTicks(), 6);
}

// Tempo is stored in quarters per minute and converted for the note value shown. A dotted quarter
// lasts 3/2 quarters, so 120 shows as 120 * 2 / 3 = 80. Division truncates in both directions: 100
// shows as 66, and setting 66 stores 66 * 3 / 2 = 99, so a round trip may lose one. Base 9 is
// unknown and counts as a quarter.
TEST(Expressions, ShownTempoFollowsTheBase) {
  struct Case {
    int Base, Tempo, Shown, ShownValue, Stored;
  };
  const Case cases[] = {
      {kTempoBaseEighth, 120, 240, 240, 120},      {kTempoBaseDottedEighth, 120, 160, 160, 120},
      {kTempoBaseQuarter, 120, 120, 120, 120},     {kTempoBaseDottedQuarter, 120, 80, 80, 120},
      {kTempoBaseHalf, 120, 60, 60, 120},          {kTempoBaseDottedHalf, 120, 40, 40, 120},
      {kTempoBaseDottedQuarter, 100, 66, 66, 99},  // integer arithmetic both ways
      {kTempoBaseDottedEighth, 100, 133, 133, 99}, {9, 100, 100, 100, 100},
  };
  for (const Case& c : cases) {
    TTempoData tempo(c.Tempo);
    tempo.TempoBase = static_cast<uint8_t>(c.Base);
    EXPECT_EQ(tempo.ShownTempo(), c.Shown) << "base " << c.Base;
    // A fresh item, so the stored tempo can come from nowhere but SetShownTempo.
    TTempoData set;
    set.SetShownTempo(c.ShownValue, c.Base);
    EXPECT_EQ(set.Tempo, c.Stored) << "base " << c.Base;
  }
}

TEST(Expressions, ControllerNumbers) {
  // Indexed by controller kind. Kinds 0 and 4 have no controller number and give -1, the same
  // answer as kinds outside the table.
  const int numbers[] = {-1, 7, 10, 2, -1, 1, 4, 5, 6, 8, 11, 12, 13, 91, 92, 93, 94, 95};
  TGenericControl control;
  for (int kind = 0; kind < 18; ++kind) {
    control.ControllerKind = kind;
    EXPECT_EQ(control.ControllerNumber(), numbers[kind]) << kind;
  }
  for (int kind : {-1, 18}) {
    // Assigned directly because SetControllerKind would turn 18 into 0 before ControllerNumber saw
    // it.
    control.ControllerKind = kind;
    EXPECT_EQ(control.ControllerNumber(), -1) << kind;
  }
}

TLabelPiece T(const char* text) {
  return {kNoSign, text};
}
// The text stays empty, so a sign adds nothing to LabelText.
TLabelPiece S(TMusicSign sign) {
  return {sign, {}};
}

std::unique_ptr<TNtnGeneralExpression> Flow(int type) {
  auto flow = std::make_unique<TFlowDirection>();
  // Bypasses SetFlowType, which would turn the unknown type 12 into a coda.
  flow->FlowType = type;
  return flow;
}

// T is named by the caller and F is deduced from the lambda. The change runs while the item still
// has its concrete type, because the fields it sets are not reachable through the base pointer
// returned.
template <typename T, typename F>
std::unique_ptr<TNtnGeneralExpression> Make(F change) {
  auto item = std::make_unique<T>();
  change(*item);
  return item;
}

TEST(Expressions, Labels) {
  struct Case {
    const char* Name;
    std::unique_ptr<TNtnGeneralExpression> Item;
    TExpressionLabel Label;
    std::string Text;
  };
  // Label is the expected sequence of signs and text pieces, Text the text pieces joined with the
  // signs left out. Program numbers are padded to three digits, so 7 gives {#007}. An unknown flow
  // type yields an empty label, while a bad style index or dynamic variance yields ***.
  Case cases[] = {
      {"coda", Flow(kFlowCoda), {S(kSignCoda), T("Coda")}, "Coda"},
      {"segno", Flow(kFlowSegno), {S(kSignSegno)}, ""},
      {"fine", Flow(kFlowFine), {T("Fine")}, "Fine"},
      {"to coda", Flow(kFlowToCoda), {T("To Coda "), S(kSignCoda)}, "To Coda "},
      {"da capo", Flow(kFlowDaCapo), {T("D.C.")}, "D.C."},
      {"d.c. al coda", Flow(kFlowDaCapoAlCoda), {T("D.C. al Coda")}, "D.C. al Coda"},
      {"d.c. al fine", Flow(kFlowDaCapoAlFine), {T("D.C. al Fine")}, "D.C. al Fine"},
      {"dal segno", Flow(kFlowDalSegno), {T("D.S."), S(kSignSegno)}, "D.S."},
      {"d.s. al coda",
       Flow(kFlowDalSegnoAlCoda),
       {T("D.S."), S(kSignSegno), T(" al Coda")},
       "D.S. al Coda"},
      {"d.s. al fine",
       Flow(kFlowDalSegnoAlFine),
       {T("D.S."), S(kSignSegno), T(" al Fine")},
       "D.S. al Fine"},
      {"unknown flow type", Flow(12), {}, ""},
      {"text",
       Make<TTextExpression>([](auto& e) { e.Text = "a tempo"; }),
       {T("a tempo")},
       "a tempo"},
      {"patch", Make<TPatchData>([](auto& e) { e.Patch.Program = 7; }), {T("{#007}")}, "{#007}"},
      {"patch 128",
       Make<TPatchData>([](auto& e) { e.Patch.Program = 128; }),
       {T("{#128}")},
       "{#128}"},
      {"performance style",
       Make<TPerformanceStyle>([](auto& e) { e.StyleIndex = 5; }),
       {T("espress.")},
       "espress."},
      {"performance style out of range",
       Make<TPerformanceStyle>([](auto& e) { e.StyleIndex = -3; }),
       {T("***")},
       "***"},
      {"tempo",
       Make<TTempoData>([](auto& e) { e.Tempo = 96; }),
       {S(kSignQuarterNote), T(" =96")},
       " =96"},
      {"tempo with a word",
       Make<TTempoData>([](auto& e) {
         e.TempoText = "Allegro";
         e.Tempo = 120;
         // 120 quarters are 80 dotted quarters. A tempo word puts the figure in brackets, and the
         // dot takes the place of the space before the equals sign.
         e.TempoBase = kTempoBaseDottedQuarter;
       }),
       {T("Allegro ("), S(kSignQuarterNote), T(".=80)")},
       "Allegro (.=80)"},
      {"tempo in eighths",
       Make<TTempoData>([](auto& e) {
         e.Tempo = 60;
         e.TempoBase = kTempoBaseEighth;
       }),
       {S(kSignEighthNote), T(" =120")},
       " =120"},
      {"tempo in dotted halves",
       Make<TTempoData>([](auto& e) {
         e.Tempo = 120;
         e.TempoBase = kTempoBaseDottedHalf;
       }),
       {S(kSignHalfNote), T(".=40")},
       ".=40"},
      {"tempo of an unknown base",
       Make<TTempoData>([](auto& e) {
         e.Tempo = 90;
         // An unknown base falls back to the quarter sign with the tempo unconverted.
         e.TempoBase = 200;
       }),
       {S(kSignQuarterNote), T(" =90")},
       " =90"},
      {"breath mark", std::make_unique<TTempoVariance>(kTempoBreathMark), {S(kSignBreathMark)}, ""},
      {"fermata with a pause",
       Make<TTempoVariance>([](auto& e) {
         e.TempoVarianceKind = kTempoFermata;
         e.PauseLength = 3;
       }),
       {S(kSignFermata), T(":3")},
       ":3"},
      {"accelerando", std::make_unique<TTempoVariance>(kTempoAccelerando), {T("accel.")}, "accel."},
      {"stringendo", std::make_unique<TTempoVariance>(kTempoStringendo), {T("string.")}, "string."},
      {"dynamic", Make<TDynamicLevelData>([](auto& e) { e.DynamicLevel = 4; }), {T("mf")}, "mf"},
      {"dynamic with both values",
       Make<TDynamicLevelData>([](auto& e) {
         e.DynamicLevel = 7;
         // With both flags set, velocity comes first and volume second.
         e.VelocitySet = e.VolumeSet = true;
         e.Velocity = 120;
         e.Volume = 90;
       }),
       {T("fff(120,90)")},
       "fff(120,90)"},
      {"dynamic with a velocity",
       Make<TDynamicLevelData>([](auto& e) {
         e.DynamicLevel = 0;
         e.VelocitySet = true;
         e.Velocity = 12;
         e.Volume = 90;  // not set: not shown
       }),
       {T("ppp(12,-)")},
       "ppp(12,-)"},
      {"dynamic with a volume",
       Make<TDynamicLevelData>([](auto& e) {
         e.DynamicLevel = 2;
         e.VolumeSet = true;
         // The flag decides what is shown, not the value: a volume of 0 that is set prints as 0,
         // and the unset velocity as a dash.
         e.Volume = 0;
       }),
       {T("p(-,0)")},
       "p(-,0)"},
      {"decrescendo", std::make_unique<TDynamicVariance>(1), {T("decresc.")}, "decresc."},
      {"unknown dynamic variance", std::make_unique<TDynamicVariance>(9), {T("***")}, "***"},
      {"controller",
       Make<TGenericControl>([](auto& e) { e.ControllerKind = 13; }),
       {T("{mpc:reverb}")},
       "{mpc:reverb}"},
      {"pedal down", std::make_unique<TSustainPedal>(true), {S(kSignPedalDown)}, ""},
      {"pedal up", std::make_unique<TSustainPedal>(false), {S(kSignPedalRelease)}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Item->Label(), c.Label) << c.Name;
    EXPECT_EQ(c.Item->LabelText(), c.Text) << c.Name;
  }
}

}  // namespace
}  // namespace ql
