/*
 * Walks a staff the way playback does, asking each item where to go next, and checks the order in
 * which its notes come up. The walk is written out as a string of letters, so repeats, endings and
 * jumps can be compared at a glance. A table covers chosen combinations, and random staffs check
 * that the walk ends. An item limit turns an endless loop into a failed expectation instead of a
 * hang.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "notation/play_state.h"
#include "staff_builder.h"

namespace ql {
namespace {

using test::TStaffBuilder;

// The items a staff plays, in the order it plays them, as the letters of its notes: a note
// at position p plays as the letter 'A' + p.
std::string PlayedNotes(TMusicStaff& staff, int limit = 10000) {
  // Carries what has been repeated or jumped so far; it must be reset before the first item and
  // belongs to one walk only.
  TStaffPlayState state;
  ResetPlayState(state);
  std::string played;
  // The limit counts items of any kind, not just notes, and has to be larger than the number
  // played, or the result gets the three dots.
  for (int index = 0; index < staff.ItemCount() && limit-- > 0;) {
    TNotatedItem& item = *staff.GetItem(index);
    if (item.IsNote()) played += static_cast<char>('A' + item.GetStaffPosition());
    // Asked before the update, so the item decides from the state left by the items before it, not
    // from its own changes.
    const int next = item.NextPlayIndex(state, staff, index);
    item.UpdatePlayState(state);
    index = next;
  }
  return limit > 0 ? played : played + "...";
}

TEST(PlayFlow, RepeatsEndingsAndJumps) {
  struct Case {
    const char* Name;
    void (*Build)(TStaffBuilder&);
    const char* Played;
  };
  const Case cases[] = {
      {"master repeat without an open bar",
       [](TStaffBuilder& b) {
         // With no open bar to return to, the repeat goes back to the start of the staff.
         b.Note(0);
         b.Bar(kBarMasterRepeatClose);
         b.Note(1);
       },
       "AAB"},
      {"first and second endings",
       [](TStaffBuilder& b) {
         b.Bar(kBarMasterRepeatOpen);
         b.Note(0);
         // Endings are bits, 0x01 for the first pass and 0x02 for the second; the second pass
         // skips B and goes on at C.
         b.Make<TSpecialEnding>(0x01);
         b.Note(1);
         b.Bar(kBarMasterRepeatClose);
         b.Make<TSpecialEnding>(0x02);
         b.Note(2);
         b.Bar(kBarSectionClose);
       },
       "ABAC"},
      {"local repeat played three times",
       [](TStaffBuilder& b) {
         b.Bar(kBarLocalRepeatOpen);
         b.Note(0);
         // The count is the number of passes in all, not of extra ones.
         b.Bar(kBarLocalRepeatClose, 3);
         b.Note(1);
       },
       "AAAB"},
      {"local repeat counts 0 and 1 do not repeat",
       [](TStaffBuilder& b) {
         b.Note(0);
         b.Bar(kBarLocalRepeatClose, 0);
         b.Note(1);
         b.Bar(kBarLocalRepeatClose, 1);
         b.Note(2);
       },
       "ABC"},
      {"local repeat inside a master repeat",
       [](TStaffBuilder& b) {
         b.Bar(kBarMasterRepeatOpen);
         b.Note(0);
         b.Bar(kBarLocalRepeatOpen);
         b.Note(1);
         // The local repeat starts counting afresh on the second master pass, so B comes twice
         // each time.
         b.Bar(kBarLocalRepeatClose, 2);
         b.Bar(kBarMasterRepeatClose);
         b.Note(2);
       },
       "ABBABBC"},
      {"D.C. al Fine skips master repeats the second time",
       [](TStaffBuilder& b) {
         // Fine is passed over on the way to the D.C. and stops play only after it: A A B C, then
         // A B.
         b.Bar(kBarMasterRepeatOpen);
         b.Note(0);
         b.Bar(kBarMasterRepeatClose);
         b.Note(1);
         b.Make<TFlowDirection>(kFlowFine);
         b.Note(2);
         b.Make<TFlowDirection>(kFlowDaCapoAlFine);
       },
       "AABCAB"},
      {"D.S. al Coda with To Coda",
       [](TStaffBuilder& b) {
         b.Note(0);
         b.Make<TFlowDirection>(kFlowSegno);
         b.Note(1);
         // Ignored the first time; after the D.S. has gone back to B, it jumps over C to the coda.
         b.Make<TFlowDirection>(kFlowToCoda);
         b.Note(2);
         b.Make<TFlowDirection>(kFlowDalSegnoAlCoda);
         b.Make<TFlowDirection>(kFlowCoda);
         b.Note(3);
       },
       "ABCBD"},
      {"D.S. without a segno goes on",
       [](TStaffBuilder& b) {
         b.Note(0);
         b.Make<TFlowDirection>(kFlowDalSegno);
         b.Note(1);
       },
       "AB"},
      {"To Coda without a coda goes on after the D.C.",
       [](TStaffBuilder& b) {
         b.Note(0);
         // After the D.C. there is no coda to jump to, so play leaves here for the item after the
         // D.C.: B is skipped and C follows.
         b.Make<TFlowDirection>(kFlowToCoda);
         b.Note(1);
         b.Make<TFlowDirection>(kFlowDaCapo);
         b.Note(2);
       },
       "ABAC"},
      {"a coda before its To Coda does not loop",
       [](TStaffBuilder& b) {
         b.Make<TFlowDirection>(kFlowCoda);
         b.Note(0);
         // The coda lies behind, so this is passed over both times, and the D.C. is not taken
         // twice: A B, A B, C.
         b.Make<TFlowDirection>(kFlowToCoda);
         b.Note(1);
         b.Make<TFlowDirection>(kFlowDaCapo);
         b.Note(2);
       },
       "ABABC"},
      {"after a D.C. only the default ending plays",
       [](TStaffBuilder& b) {
         b.Note(0);
         b.Make<TSpecialEnding>(0x01);
         b.Note(1);
         b.Bar(kBarDouble);
         // 0x80 marks the default ending: passed over at first, while ending 1 plays, and chosen
         // after the D.C.
         b.Make<TSpecialEnding>(0x80);
         b.Note(2);
         b.Bar(kBarDouble);
         b.Make<TFlowDirection>(kFlowDaCapo);
       },
       "ABAC"},
  };
  for (const Case& c : cases) {
    TStaffBuilder b;
    c.Build(b);
    EXPECT_EQ(PlayedNotes(*b.Staff), c.Played) << c.Name;
  }
}

// Whatever bar lines, endings and jumps a staff holds, play reaches its end.
TEST(PlayFlow, RandomStaffsAlwaysEnd) {
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    TStaffBuilder b;
    test::AddRandomFlowItems(b, random, 1 + static_cast<int>(random() % 40));
    const std::string played = PlayedNotes(*b.Staff, 2000000);
    // Spells out the staff as item types with their styles, counts, endings or flow types, so a
    // failing round can be rebuilt by hand.
    std::string items;
    for (const auto& item : b.Staff->Items) {
      items += std::to_string(item->GetItemType());
      if (item->GetItemType() == kBarLineItem)
        items += "/" + std::to_string(static_cast<TBarLineData&>(*item).BarStyle) + "x" +
                 std::to_string(static_cast<TBarLineData&>(*item).RepeatCount);
      if (item->GetItemType() == kSpecialEndingItem)
        items += "/" + std::to_string(static_cast<TSpecialEnding&>(*item).Endings);
      if (item->GetItemType() == kFlowDirectionItem)
        items += "/" + std::to_string(static_cast<TFlowDirection&>(*item).FlowType);
      items += " ";
    }
    // The size is tested first because substr throws when its start lies past the end, as it would
    // for fewer than three letters.
    ASSERT_TRUE(played.size() < 3 || played.substr(played.size() - 3) != "...")
        << "round " << round << " does not end: " << items;
  }
}

}  // namespace
}  // namespace ql
