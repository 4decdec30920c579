/*
 * Converts short made-up melodies and checks which clefs their staffs get and where these change.
 * Notes go through Track and File into a MIDI file in memory, Readable converts it, and the
 * finished staff is read back as sounding items, as clef names or as text. Positions count steps
 * from the centre line, positive downwards, so 10 either way is the third ledger line and 12 the
 * fourth. Each test converts its own notes; only constants and helpers are shared.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "notation/signatures.h"
#include "perform/sounding_items.h"
#include "readable_files.h"

namespace ql::test {
namespace {

using namespace readable;

constexpr int kCello = 42;
constexpr int kFlute = 73;
// One 4/4 bar is 768 ticks, so a start of 2 * kBar + 192 is the second beat of the third bar.
constexpr uint32_t kBar = 4 * 192;

// The right side's notes are appended with the start ticks they have, neither shifted nor sorted,
// so each phrase must be given its own start.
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
  // A fatal ASSERT returns without a value, which a function returning TClefs cannot do.
  EXPECT_EQ(converted.Staffs(), 1);
  TClefs clefs{SoundingItems(converted.Staff(0))};
  bool first = true;
  for (const TSoundingItem& item : clefs.Items) {
    if (item.Type == kClefItem) {
      // The opening clef is no change: bass, treble, bass counts 2.
      clefs.Changes += first ? 0 : 1;
      first = false;
    }
    // Counts heads rather than items, so a chord with two heads this far out adds 2.
    for (int position : item.Positions) clefs.Hard += position <= -10 || position >= 10 ? 1 : 0;
  }
  return clefs;
}

TEST(ReadableClefs, AHighStretchInABassLineTakesTrebleForItsStretch) {
  // Two bars low; then one low beat and seven high ones, the high stretch starting within
  // the bar; then low again.
  const std::vector<TNote> low = Line({43, 47, 50, 45, 43, 47, 50, 45}, 192, 192);
  // The 14 high eighths take 14 * 96 = 1344 ticks, from tick 1728 to 3072, which is where the last
  // low phrase starts.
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
    // Low keys end at 50 and high ones start at 74, so 72 parts them. This ties each change to the
    // exact note where the range turns, which the count of 2 alone would not.
    EXPECT_EQ(item.Clef, item.Keys.front() >= 72 ? kClefTreble : kClefBass);
  }
}

// In treble the dip to keys 52 and 50 lies at positions 11 and 12, in bass at -1 and 0. It lasts
// only 192 ticks, though, and two changes for one beat would be harder to read than the ledger
// lines.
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
    // With no change counted, the clef at the last item stands for the whole staff.
    EXPECT_EQ(clefs.Items.back().Clef, c.Clef);
  }
}

TEST(ReadableClefs, EachClefHoldsForSomeBeats) {
  // The line jumps between two ranges every beat and a half, and for a few beats at a time:
  // no clef is written for less than three beats.
  std::vector<TNote> notes;
  // Each entry is three eighths, 288 ticks. A single entry is shorter than the 576 ticks a clef
  // must hold, a pair such as 79, 79 is exactly that long, and three in a row are 864.
  const int kRanges[] = {40, 79, 40, 79, 79, 40, 40, 40, 79, 79, 79, 40, 79, 40};
  uint32_t t = 0;
  for (const int key : kRanges)
    for (int i = 0; i < 3; ++i, t += 96) notes.push_back({t, key + i, 96});
  const TClefs clefs = Clefs(notes, kCello);
  int since = -1;  // tick of the last clef
  for (const TSoundingItem& item : clefs.Items) {
    if (item.Type != kClefItem) continue;
    // The opening clef sets the first mark, so the distance from it to the first change is checked
    // too.
    if (since >= 0) {
      EXPECT_GE(item.Tick - since, 3 * 192) << item.Tick;
    }
    since = item.Tick;
  }
  // Without a change the loop would have compared nothing and passed.
  EXPECT_GT(clefs.Changes, 0);
}

// Middle C runs from tick 576 to 960, so the bar line at 768 splits it into two tied quarters. It
// lies at position 6 in treble and -6 in bass, so neither clef makes it a hard note.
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
    // Steps back over bar lines and clefs to the head the tie comes from; this relies on a pitched
    // item standing earlier.
    std::size_t before = i - 1;
    while (!clefs.Items[before].Pitched) --before;
    EXPECT_EQ(clefs.Items[before].Clef, item.Clef) << item.Tick;
  }
  EXPECT_GT(ties, 0);
  EXPECT_EQ(clefs.Hard, 0);
}

// The staff's clefs in order: "treble", "bass", "alto", with "-8" for the 8 below and "^8"
// for the 8 above.
std::string ClefKinds(const TMusicStaff& staff) {
  // Indexed by ClefType, so the order must follow the values of the clef constants.
  static constexpr const char* kNames[] = {"treble", "bass", "alto", "tenor"};
  std::string text;
  for (int i = 1; i < staff.LastIndex(); ++i) {
    const TNotatedItem& item = *staff.GetItem(i);
    if (item.GetItemType() != kClefItem) continue;
    const auto& clef = static_cast<const TClefData&>(item);
    if (!text.empty()) text += ' ';
    text += kNames[clef.ClefType & 3];
    if (clef.OctaveShift == kOctaveShiftDown) text += "-8";
    if (clef.OctaveShift == kOctaveShiftUp) text += "^8";
  }
  return text;
}

TEST(ReadableClefs, InstrumentsWrittenAnOctaveUpKeepTheirOctaveClef) {
  // From the guitar's low E to two octaves above, and down again.
  const std::vector<TNote> guitar =
      Line({40, 45, 50, 55, 59, 64, 67, 71, 76, 71, 64, 59, 52, 47, 43, 40}, 192, 192);
  const std::vector<TNote> bass = Line({28, 33, 38, 43, 47, 43, 40, 36}, 192, 192);
  const std::vector<TNote> tenor = Line({48, 52, 55, 60, 64, 67, 64, 60}, 192, 192);
  const struct {
    const char* Name;
    std::vector<TNote> Notes;
    int Program;
    const char* TrackName;
    const char* Clefs;
  } kCases[] = {
      {"a nylon guitar", guitar, 24, "", "treble-8"},
      {"a distorted guitar", guitar, 30, "", "treble-8"},
      {"a bass guitar", bass, 33, "", "bass-8"},
      {"a tenor voice", tenor, 52, "Tenor", "treble-8"},
      {"a tenor voice on the piano", tenor, 0, "Tenors", "treble-8"},
      {"a tenor saxophone is no voice", Line({60, 64, 67, 72, 76, 79, 76, 72}, 192, 192), 66,
       "Tenor Sax", "treble"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const TConverted converted = Readable(File({Track(c.Notes, 0, c.Program, c.TrackName)}));
    ASSERT_EQ(converted.Staffs(), 1);
    EXPECT_EQ(ClefKinds(converted.Staff(0)), c.Clefs);
    // Every head within three ledger lines, the notes still sounding as played.
    for (const TSoundingItem& item : SoundingItems(converted.Staff(0))) {
      // The guitar's low E, key 40, would be at position 18 in plain treble; the octave clef
      // brings it to 11, just inside the limit.
      for (const int position : item.Positions) EXPECT_LT(std::abs(position), 12) << item.Tick;
    }
    // Six characters hold a two-digit key and ":192", so only the first note is compared. A wrong
    // octave from the clef would show here as a key 12 away.
    EXPECT_EQ(Notes(converted.Staff(0)).substr(0, 6), std::to_string(c.Notes[0].Key) + ":192");
  }
}

// Keys 84 to 88 lie at positions -8 to -10 in treble. Eight bars of them earn the octave clef, one
// bar does not.
TEST(ReadableClefs, LongPassagesFarOutTakeAnOctaveClef) {
  const std::vector<TNote> top = Line({84, 86, 88, 86}, 192, 192);
  const std::vector<TNote> bottom = Line({24, 26, 28, 29, 31, 29, 28, 26}, 96, 96);
  std::vector<TNote> longTop;
  std::vector<TNote> longBottom;
  for (uint32_t bar = 0; bar < 8; ++bar) {
    longTop = longTop + Line({84, 86, 88, 86, 84, 88, 86, 88}, 96, 96, bar * kBar);
    longBottom = longBottom + Line({24, 26, 28, 29, 31, 29, 28, 26}, 96, 96, bar * kBar);
  }
  const std::vector<TNote> middle = Line({72, 74, 76, 77, 79, 77, 76, 74}, 192, 192);
  const struct {
    const char* Name;
    std::vector<TNote> Notes;
    int Program;
    const char* Clefs;
  } kCases[] = {
      {"a piccolo's eight bars at the top",
       longTop +
           [&] {
             std::vector<TNote> after = middle;
             // Moves the middle phrase to tick 6144, right after the eight high bars, so the
             // return to plain treble is tested as well.
             for (TNote& note : after) note.Start += 8 * kBar;
             return after;
           }(),
       kFlute, "treble^8 treble"},
      {"a bass line's eight bars at the bottom", longBottom, kCello, "bass-8"},
      {"a bar three ledger lines up is written with them",
       top +
           [&] {
             std::vector<TNote> after = middle;
             for (TNote& note : after) note.Start += kBar;
             return after;
           }(),
       kFlute, "treble"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const TConverted converted = Readable(File({Track(c.Notes, 0, c.Program)}));
    EXPECT_EQ(ClefKinds(converted.Staff(0)), c.Clefs);
  }
}

// The left hand climbs to key 88, position -10 in treble but -22 in bass, so staying in bass for
// the two middle bars would break the limit.
TEST(ReadableClefs, ALeftHandClimbingWhileTheRightRestsTakesAClefThatSuitsIt) {
  const std::vector<TNote> right =
      Line({72, 76, 79, 84}, 192, 192) + Line({72, 76, 79, 84}, 192, 192, 3 * kBar);
  std::vector<TNote> left = Line({36, 43, 48, 43}, 192, 192);
  for (uint32_t bar = 1; bar < 3; ++bar)
    left = left + Line({60, 64, 67, 72, 76, 79, 84, 88}, 96, 96, bar * kBar);
  left = left + Line({36, 43, 48, 43}, 192, 192, 3 * kBar);
  const TConverted converted =
      Readable(File({Track(right, 0, 0, "Piano RH"), Track(left, 1, 0, "Piano LH")}));
  ASSERT_EQ(converted.Staffs(), 2);
  for (const TSoundingItem& item : SoundingItems(converted.Staff(1))) {
    for (const int position : item.Positions) EXPECT_LT(std::abs(position), 12) << item.Tick;
  }
}

TEST(ReadableClefs, AChangeAtABarLineStandsBeforeIt) {
  const std::vector<TNote> notes = Line({43, 47, 50, 45, 43, 47, 50, 45}, 192, 192) +
                                   Line({76, 79, 81, 79, 76, 77, 79, 81}, 192, 192, 2 * kBar);
  const TConverted converted = Readable(File({Track(notes, 0, kCello)}));
  const std::string written = Notes(converted.Staff(0));
  // The clef's token must come before the bar line's. Only the second bar's 45 is followed by 76,
  // so the text can match at just this change.
  EXPECT_NE(written.find("45:192 C0 | 76:192"), std::string::npos) << written;
}

}  // namespace
}  // namespace ql::test
