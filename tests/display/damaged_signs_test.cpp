/*
 * Feeds a whole layout and drawing pass with notation whose fields hold random values, to show
 * that damaged song data is laid out and drawn without a crash. For each seed the test fills three
 * staffs through the builder, sets the score's measure numbering at random too, then opens the
 * line, which moves the staffs into the score and lays them out, and draws it. The seeds are
 * fixed, so a failure comes back on the next run.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "drawn_line.h"
#include "notation/signatures.h"

namespace ql {
namespace {

using test::TDrawnLine;
using test::TStaffBuilder;

// Signs and expressions with every member at any value its storage holds, as a damaged or
// foreign file may leave them.
void AddDamagedSigns(TStaffBuilder& b, std::mt19937& random, int count) {
  // Gives a random number of that many bits: any(8) is 0 to 255, any(1) is 0 or 1. The shift is on
  // an unsigned int, so bits must stay below its width.
  auto any = [&](int bits) { return static_cast<int>(random() & ((1u << bits) - 1)); };
  for (int i = 0; i < count; ++i) {
    TNtnGeneralExpression* expression = nullptr;
    // Bars take two of the sixteen values and so come up twice as often; 15 falls to the default,
    // a note.
    switch (random() % 16) {
      case 0: {
        auto& clef = b.Make<TClefData>();
        clef.ClefType = static_cast<uint8_t>(any(8));
        clef.OctaveShift = static_cast<uint8_t>(any(8));
        break;
      }
      case 1: {
        auto& key =
            b.Make<TKeyData>(static_cast<uint16_t>(any(16)), static_cast<uint16_t>(any(16)));
        key.ClefInForce = static_cast<uint8_t>(any(8));
        key.PreviousFlats = static_cast<uint16_t>(any(16));
        key.PreviousSharps = static_cast<uint16_t>(any(16));
        break;
      }
      case 2: {
        auto& time = b.Make<TTimeSignatureData>();
        time.Beats = static_cast<uint8_t>(any(8));
        time.BeatValue = static_cast<uint8_t>(any(8));
        time.SignatureStyle = static_cast<uint8_t>(any(8));
        break;
      }
      case 3:
      case 4: {
        auto& bar = b.Bar(any(6), any(8));
        bar.NotCounted = any(1);
        break;
      }
      case 5:
        b.Make<TSpecialEnding>(static_cast<uint8_t>(any(8)));
        break;
      case 6:
        expression = &b.Make<TFlowDirection>();
        // Covers the signed byte range, -128 to 127, so negative kinds are tried as well.
        static_cast<TFlowDirection*>(expression)->FlowType = any(8) - 128;
        break;
      case 7: {
        auto& text = b.Make<TTextExpression>();
        text.FontIndex = static_cast<uint8_t>(any(8));
        text.Text = std::string(static_cast<std::size_t>(any(4)), 'x');
        expression = &text;
        break;
      }
      case 8: {
        auto& tempo = b.Make<TTempoData>(any(16) - 1000);
        tempo.TempoBase = static_cast<uint8_t>(any(8));
        tempo.TempoText = any(1) ? "Lento" : "";
        expression = &tempo;
        break;
      }
      case 9: {
        auto& variance = b.Make<TTempoVariance>();
        variance.TempoVarianceKind = static_cast<int8_t>(any(8));
        variance.PauseLength = static_cast<uint8_t>(any(8));
        expression = &variance;
        break;
      }
      case 10:
        expression = &b.Make<TDynamicLevelData>();
        static_cast<TDynamicLevelData*>(expression)->DynamicLevel = static_cast<uint8_t>(any(8));
        break;
      case 11:
        expression = &b.Make<TDynamicVariance>(any(8) - 128);
        break;
      case 12:
        expression = &b.Make<TGenericControl>();
        static_cast<TGenericControl*>(expression)->ControllerKind = any(8) - 128;
        break;
      case 13:
        expression = &b.Make<TPerformanceStyle>();
        static_cast<TPerformanceStyle*>(expression)->StyleIndex = static_cast<int8_t>(any(8));
        break;
      case 14:
        b.Rest(any(3)).LengthWord = static_cast<uint16_t>(any(16));
        break;
      default:
        b.Note(any(5) - 16, any(3));
    }
    // Still null after a clef, key, time signature, bar, ending, rest or note; the fields below
    // are set just for the expressions.
    if (expression) {
      expression->ExpressionPosition = static_cast<int8_t>(any(8));
      expression->Justification = static_cast<uint8_t>(any(2));
      expression->Placement = static_cast<uint8_t>(any(2));
      expression->PreserveWidth = any(1);
      expression->Visibility = static_cast<uint8_t>(any(2));
    }
  }
}

TEST(DamagedSignsTest, AnyValuesAreLaidOutAndDrawnWithoutHarm) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    TDrawnLine line;
    for (int s = 0; s < 3; ++s) {
      auto& staff = line.AddStaff(static_cast<int>(random() % 6));
      staff.Staff->BoundaryTop = -static_cast<int>(random() % 40);
      staff.Staff->BoundaryBottom = static_cast<int>(random() % 40);
      AddDamagedSigns(staff, random, 60);
    }
    line.Score.MeasureNumberStyle = static_cast<int>(random() % 6);
    line.Score.MeasureNumberInterval = static_cast<int>(random() % 4);
    // All the generator's bits are kept, so the first measure's number may be negative or close to
    // the limits of int.
    line.Score.MeasureStart = static_cast<int>(random());
    line.Open(8);
    line.View->DrawScoreLine(TClip{}, 0, 0);
    // Getting this far without a crash is the main check; the recorded operations show that the
    // pass did draw something.
    EXPECT_FALSE(line.Draw.Ops.empty()) << seed;
  }
}

}  // namespace
}  // namespace ql
