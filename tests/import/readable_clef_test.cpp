#include <gtest/gtest.h>

#include <vector>

#include "notation/signatures.h"
#include "perform/sounding_items.h"
#include "readable_files.h"

namespace ql::test {
namespace {

using namespace readable;

constexpr int kCello = 42;
constexpr int kFlute = 73;
constexpr uint32_t kBar = 4 * 192;

std::vector<TNote> operator+(std::vector<TNote> a, const std::vector<TNote>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Clef changes after the first clef, and the notes that need three ledger lines or more.
struct TClefs {
  std::vector<TSoundingItem> Items;
  int Changes = 0;
  int Hard = 0;
};

TClefs Clefs(const std::vector<TNote>& notes, int program) {
  const TConverted converted = Readable(File({Track(notes, 0, program)}));
  EXPECT_EQ(converted.Staffs(), 1);
  TClefs clefs{SoundingItems(converted.Staff(0))};
  bool first = true;
  for (const TSoundingItem& item : clefs.Items) {
    if (item.Type == kClefItem) {
      clefs.Changes += first ? 0 : 1;
      first = false;
    }
    for (int position : item.Positions) clefs.Hard += position <= -10 || position >= 10 ? 1 : 0;
  }
  return clefs;
}

TEST(ReadableClefs, AHighStretchInABassLineTakesTrebleForItsStretch) {
  // Two bars low; then one low beat and seven high ones, the high stretch starting within
  // the bar; then low again.
  const std::vector<TNote> low = Line({43, 47, 50, 45, 43, 47, 50, 45}, 192, 192);
  const std::vector<TNote> notes =
      low + Line({43}, 192, 192, 2 * kBar) +
      Line({76, 79, 81, 79, 76, 77, 79, 81, 79, 77, 76, 74, 76, 77}, 96, 96, 2 * kBar + 192) +
      Line({43, 47, 50, 45, 43, 47, 50, 45}, 192, 192, 4 * kBar);
  const TClefs clefs = Clefs(notes, kCello);
  EXPECT_EQ(clefs.Changes, 2);
  EXPECT_EQ(clefs.Hard, 0);
  for (const TSoundingItem& item : clefs.Items) {
    if (!item.Pitched) continue;
    SCOPED_TRACE(item.Tick);
    EXPECT_EQ(item.Clef, item.Keys.front() >= 72 ? kClefTreble : kClefBass);
  }
}

TEST(ReadableClefs, AShortExcursionKeepsTheClef) {
  const std::vector<TNote> high = Line({72, 74, 76, 77, 79, 77, 76, 74}, 192, 192);
  const std::vector<TNote> bass = Line({43, 45, 47, 48, 50, 48, 47, 45}, 192, 192);
  const struct {
    const char* Name;
    std::vector<TNote> Notes;
    int Program;
    int Clef;
  } kCases[] = {
      // Each beat of the dip alone would read better in the other clef: the clef holds.
      {"a beat's dip in a high line",
       high + Line({52, 50}, 96, 96, 2 * kBar) + Line({72, 74, 76}, 192, 192, 2 * kBar + 192) +
           Line({77, 76, 74, 72}, 192, 192, 3 * kBar),
       kFlute, kClefTreble},
      {"a beat's leap in a bass line",
       bass + Line({76, 77}, 96, 96, 2 * kBar) + Line({47, 45, 43}, 192, 192, 2 * kBar + 192) +
           Line({45, 47, 48, 43}, 192, 192, 3 * kBar),
       kCello, kClefBass},
      // One low note does not take a bar of high notes into the bass clef.
      {"a single low note in a high bar",
       high + Line({67, 69}, 192, 192, 2 * kBar) + Line({36, 71}, 96, 96, 2 * kBar + 384) +
           Line({72}, 192, 192, 2 * kBar + 576) + Line({71, 69, 67, 69}, 192, 192, 3 * kBar),
       kFlute, kClefTreble},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const TClefs clefs = Clefs(c.Notes, c.Program);
    EXPECT_EQ(clefs.Changes, 0);
    EXPECT_EQ(clefs.Items.back().Clef, c.Clef);
  }
}

TEST(ReadableClefs, EachClefHoldsForSomeBeats) {
  // The line jumps between two ranges every beat and a half, and for a few beats at a time:
  // no clef is written for less than three beats.
  std::vector<TNote> notes;
  const int kRanges[] = {40, 79, 40, 79, 79, 40, 40, 40, 79, 79, 79, 40, 79, 40};
  uint32_t t = 0;
  for (const int key : kRanges)
    for (int i = 0; i < 3; ++i, t += 96) notes.push_back({t, key + i, 96});
  const TClefs clefs = Clefs(notes, kCello);
  int since = -1;  // tick of the last clef
  for (const TSoundingItem& item : clefs.Items) {
    if (item.Type != kClefItem) continue;
    if (since >= 0) {
      EXPECT_GE(item.Tick - since, 3 * 192) << item.Tick;
    }
    since = item.Tick;
  }
  EXPECT_GT(clefs.Changes, 0);
}

TEST(ReadableClefs, NoChangeBetweenTiedHeads) {
  // Middle C tied over the bar line from a low bar into a high one: the bar line would be the
  // cheapest place to change, but the tied heads must share a clef.
  const std::vector<TNote> notes = Line({43, 47, 50}, 192, 192) + Line({60}, 384, 384, 576) +
                                   Line({77, 76, 74, 72, 74, 76}, 96, 96, kBar + 192) +
                                   Line({76, 77, 79, 81, 79, 77, 76, 74}, 96, 96, 2 * kBar) +
                                   Line({43, 47, 50, 45}, 192, 192, 3 * kBar);
  const TClefs clefs = Clefs(notes, kCello);
  int ties = 0;
  for (std::size_t i = 1; i < clefs.Items.size(); ++i) {
    const TSoundingItem& item = clefs.Items[i];
    if (!item.Pitched || !item.TieIn) continue;
    ++ties;
    std::size_t before = i - 1;
    while (!clefs.Items[before].Pitched) --before;
    EXPECT_EQ(clefs.Items[before].Clef, item.Clef) << item.Tick;
  }
  EXPECT_GT(ties, 0);
  EXPECT_EQ(clefs.Hard, 0);
}

}  // namespace
}  // namespace ql::test
