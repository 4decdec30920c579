/*
 * Checks the items that set up how a staff is read: clefs, keys, time signatures, bar lines and
 * endings. The first test drives one of each through their common base class; the others take one
 * kind at a time, mostly as tables of input and expected result. Values outside the valid range
 * are tried too, and the results show which are replaced by a default and which are kept. Keys
 * hold sharps and flats as two bit masks by letter, and comparing them with the masks of the
 * previous key yields the cancellations.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "notation/bar_line.h"
#include "notation/signatures.h"

namespace ql {
namespace {

TEST(Signatures, TypesPositionsAndVisibility) {
  struct Case {
    const char* Name;
    std::unique_ptr<TNotatedItem> Item;
    int Type, Position, Top, Bottom, Visibility;
  };
  Case cases[] = {
      {"clef", std::make_unique<TClefData>(), kClefItem, 0, -6, 6, kVisibilityAlways},
      {"key", std::make_unique<TKeyData>(), kKeyItem, 0, -6, 6, kVisibilityAlways},
      {"time signature", std::make_unique<TTimeSignatureData>(), kTimeSignatureItem, 0, -4, 4,
       kVisibilityAlways},
      {"bar line", std::make_unique<TBarLineData>(), kBarLineItem, 0, -4, 4, kVisibilityAlways},
      {"ending", std::make_unique<TSpecialEnding>(), kSpecialEndingItem, -10, 0, 0,
       kVisibilityOnTopStaff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Item->GetItemType(), c.Type);
    EXPECT_EQ(c.Item->GetStaffPosition(), c.Position);
    EXPECT_EQ(c.Item->GetTopPosition(), c.Top);
    EXPECT_EQ(c.Item->GetBottomPosition(), c.Bottom);
    EXPECT_EQ(c.Item->DefaultVisibility(), c.Visibility);
    EXPECT_FALSE(c.Item->IsExpression());
    EXPECT_FALSE(c.Item->IsDurational());
    EXPECT_EQ(c.Item->GetDuration(), 0);
  }
}

TEST(Signatures, ClefAndClefInForceFallBackToTreble) {
  TClefData clef;
  for (int type : {-1, 4, 300}) {
    clef.SetClefType(type);
    EXPECT_EQ(clef.ClefType, kClefTreble) << type;
  }
  clef.SetClefType(kClefTenor);
  EXPECT_EQ(clef.ClefType, kClefTenor);
  TKeyData key;
  key.SetClefInForce(4);
  EXPECT_EQ(key.ClefInForce, kClefTreble);
  key.SetClefInForce(kClefAlto);
  EXPECT_EQ(key.ClefInForce, kClefAlto);
}

// Sets one bit for each letter given. Letters must lie in 0 to 15: a higher bit is lost in the
// cast to 16 bits.
constexpr uint16_t Bits(std::initializer_list<int> letters) {
  uint16_t bits = 0;
  for (int letter : letters) bits = static_cast<uint16_t>(bits | 1u << letter);
  return bits;
}

TEST(Signatures, AccidentalOfLetterPrefersTheSharp) {
  // The flats come first and the sharps second, so F is in both masks here.
  const TKeyData key(Bits({kLetterB, kLetterF}), Bits({kLetterF, kLetterC}));
  EXPECT_EQ(key.AccidentalOfLetter(kLetterF), kKeySharp);  // both bits set
  EXPECT_EQ(key.AccidentalOfLetter(kLetterC), kKeySharp);
  EXPECT_EQ(key.AccidentalOfLetter(kLetterB), kKeyFlat);
  EXPECT_EQ(key.AccidentalOfLetter(kLetterA), kKeyNatural);
  // The masks have bits 0 to 15, so 16 is the first letter number without a bit.
  for (int letter : {-1, 16, 99}) EXPECT_EQ(key.AccidentalOfLetter(letter), kKeyNatural);
}

TEST(Signatures, SharpAndFlatOrders) {
  const int sharps[] = {kLetterF, kLetterC, kLetterG, kLetterD, kLetterA, kLetterE, kLetterB};
  const int flats[] = {kLetterB, kLetterE, kLetterA, kLetterD, kLetterG, kLetterC, kLetterF};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(TKeyData::kSharpOrder[i], sharps[i]);
    EXPECT_EQ(TKeyData::kFlatOrder[i], flats[i]);
  }
}

TEST(Signatures, Cancellations) {
  constexpr uint16_t kThreeSharps = Bits({kLetterF, kLetterC, kLetterG});
  constexpr uint16_t kTwoSharps = Bits({kLetterF, kLetterC});
  constexpr uint16_t kTwoFlats = Bits({kLetterB, kLetterE});
  constexpr uint16_t kThreeFlats = Bits({kLetterB, kLetterE, kLetterA});
  struct Case {
    const char* Name;
    uint16_t PreviousSharps, PreviousFlats, Sharps, Flats, SharpCancels, FlatCancels;
  };
  // When both keys use the same kind, the accidentals missing from the new key are cancelled:
  // going from F, C, G to F, C leaves G. A change of kind cancels the whole old set. If either key
  // mixes sharps and flats, nothing is cancelled, even where a letter drops out.
  const Case cases[] = {
      {"fewer sharps", kThreeSharps, 0, kTwoSharps, 0, Bits({kLetterG}), 0},
      {"sharps to a flat", kThreeSharps, 0, 0, Bits({kLetterB}), kThreeSharps, 0},
      {"flats to sharps", 0, kTwoFlats, kTwoSharps, 0, 0, kTwoFlats},
      {"fewer flats", 0, kThreeFlats, 0, Bits({kLetterB}), 0, Bits({kLetterE, kLetterA})},
      {"to C major", kThreeSharps, 0, 0, 0, kThreeSharps, 0},
      {"more sharps", kTwoSharps, 0, kThreeSharps, 0, 0, 0},
      {"the same key", 0, kTwoFlats, 0, kTwoFlats, 0, 0},
      {"after a key mixing both", kThreeSharps, kTwoFlats, 0, 0, 0, 0},
      {"key mixing both", kThreeSharps, 0, Bits({kLetterF}), kTwoFlats, 0, 0},
      {"nothing before", 0, 0, kTwoSharps, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TKeyData key(c.Flats, c.Sharps);
    // The constructor is given the new key only; the key before it is set through these fields and
    // must be in place before the cancellations are asked for.
    key.PreviousSharps = c.PreviousSharps;
    key.PreviousFlats = c.PreviousFlats;
    EXPECT_EQ(key.SharpCancellations(), c.SharpCancels) << c.Name;
    EXPECT_EQ(key.FlatCancellations(), c.FlatCancels) << c.Name;
  }
}

TEST(Signatures, TimeSignatureRangesAndBarTicks) {
  struct Case {
    int Beats, BeatValue, StoredBeats, StoredValue, Ticks;
  };
  // A bar is the beat count times 768 halved BeatValue times: 3 beats of value 3 are 3 * 96 = 288.
  // 99 beats and value 5 are still kept; the two rows beyond both limits fall back to 4 and 2,
  // which is 4 * 192 = 768.
  const Case cases[] = {
      {150, 9, 4, 2, 768}, {3, 3, 3, 3, 288}, {99, 5, 99, 5, 99 * 24}, {100, 6, 4, 2, 768},
      {6, 3, 6, 3, 576},   {2, 1, 2, 1, 768}, {0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TTimeSignatureData signature(c.Beats, c.BeatValue);
    EXPECT_EQ(signature.Beats, c.StoredBeats) << c.Beats << "/" << c.BeatValue;
    EXPECT_EQ(signature.BeatValue, c.StoredValue) << c.Beats << "/" << c.BeatValue;
    EXPECT_EQ(signature.BarTicks(), c.Ticks) << c.Beats << "/" << c.BeatValue;
  }
}

TEST(Signatures, SignatureStyleBringsItsNumbers) {
  struct Case {
    int Style, Beats, BeatValue;
  };
  // Starting from 3 and 3 shows whether a style brings numbers of its own. The last two leave them
  // alone, and style 7 is stored as given.
  for (const Case& c : {Case{kSignatureCommonTime, 4, 2}, Case{kSignatureAllaBreve, 2, 1},
                        Case{kSignatureStandard, 3, 3}, Case{7, 3, 3}}) {
    TTimeSignatureData signature(3, 3);
    signature.SetSignatureStyle(c.Style);
    EXPECT_EQ(signature.SignatureStyle, c.Style);
    EXPECT_EQ(signature.Beats, c.Beats) << c.Style;
    EXPECT_EQ(signature.BeatValue, c.BeatValue) << c.Style;
  }
}

TEST(Signatures, EndingLabels) {
  struct Case {
    int Endings;
    const char* Label;
  };
  // Bit n stands for ending n + 1, except that bit 7 is written as D: 0x83 has bits 0, 1 and 7
  // set. The leading space stays even when no bit is set.
  for (const Case& c : {Case{0x01, " 1."}, Case{0x05, " 1.3."}, Case{0x80, " D."},
                        Case{0x83, " 1.2.D."}, Case{0x7F, " 1.2.3.4.5.6.7."}, Case{0, " "}}) {
    EXPECT_EQ(TSpecialEnding(static_cast<uint8_t>(c.Endings)).Label(), c.Label) << c.Endings;
  }
}

TEST(Signatures, ClosingAndOpeningBars) {
  struct Case {
    int Style;
    bool Closing, Opening;
    int Opener;
  };
  // Closing bars have an opener to look for, the one of their own kind; the other styles give -1,
  // as does 9, which is past the list.
  const Case cases[] = {
      {kBarSingle, false, false, -1},
      {kBarDouble, false, false, -1},
      {kBarSectionOpen, false, true, -1},
      {kBarSectionClose, true, false, kBarSectionOpen},
      {kBarLocalRepeatOpen, false, true, -1},
      {kBarLocalRepeatClose, true, false, kBarLocalRepeatOpen},
      {kBarMasterRepeatOpen, false, true, -1},
      {kBarMasterRepeatClose, true, false, kBarMasterRepeatOpen},
      {9, false, false, -1},
  };
  for (const Case& c : cases) {
    const TBarLineData bar(static_cast<uint8_t>(c.Style));
    EXPECT_EQ(bar.IsClosingBar(), c.Closing) << c.Style;
    EXPECT_EQ(bar.IsOpeningBar(), c.Opening) << c.Style;
    EXPECT_EQ(bar.MatchingOpener(), c.Opener) << c.Style;
  }
}

}  // namespace
}  // namespace ql
