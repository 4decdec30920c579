/*
 * Checks how the readable conversion writes rhythms played steadily early or late, and where it
 * starts a rest after a short note. Each case's notes go through Track, File and Readable, and
 * TripletNotes turns the first staff back into text for comparison with one expected bar. The
 * shifted rhythms are compared in the second bar, because the first opens with a plain note; the
 * rest cases are compared in the first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "perform/sounding_items.h"
#include "readable_files.h"

namespace ql::test::readable {
namespace {

// Three bars: a note on the first beat, then a pattern of {offset, length} (keys rising from
// 60) repeated every `every` ticks to the end, each onset moved by `shift` (negative: early).
std::vector<TNote> Played(const std::vector<std::vector<int>>& pattern, int every, int shift) {
  std::vector<TNote> notes = {{0, 48, static_cast<uint32_t>(every - 10)}};
  // Starting one period in keeps early onsets above zero: with 192 and -7 the first is 185, while
  // a negative sum would wrap in the unsigned Start.
  for (int at = every; at < 3 * 768; at += every)
    for (std::size_t i = 0; i < pattern.size(); ++i)
      notes.push_back({static_cast<uint32_t>(at + pattern[i][0] + shift), 60 + static_cast<int>(i),
                       static_cast<uint32_t>(pattern[i][1])});
  return notes;
}

// Finds a rest under 48 ticks, a sixteenth, anywhere but at the very start of the text, where no
// space comes before the "r".
bool HasShortRest(const std::string& notes) {
  std::size_t at = 0;
  while ((at = notes.find(" r", at)) != std::string::npos) {
    at += 2;
    // The number parse stops at the first non-digit, so "r64t" counts as 64.
    if (std::stoi(notes.substr(at)) < 48) return true;
  }
  return false;
}

TEST(ReadableEarlyTriplets, TripletsPlayedSteadilyOffTheirThirdsAreReadAsTriplets) {
  // At 7 ticks early the second onset falls on 25, one tick from the thirty-second at 24, yet must
  // still be written at 32.
  const std::vector<std::vector<int>> sixteenths = {{0, 30}, {32, 30}, {64, 30}, {96, 90}};
  const std::vector<std::vector<int>> eighths = {{0, 60}, {64, 60}, {128, 60}};
  const std::vector<std::vector<int>> quarters = {{0, 120}, {128, 120}, {256, 120}};
  const struct {
    const char* Name;
    std::vector<TNote> Notes;
    const char* Bar;  // the second
  } kCases[] = {
      {"sixteenth triplets and an eighth on each beat, 7 ticks early", Played(sixteenths, 192, -7),
       "60:32t 61:32t 62:32t 63:96 60:32t 61:32t 62:32t 63:96 60:32t 61:32t 62:32t 63:96 "
       "60:32t 61:32t 62:32t 63:96"},
      {"the same, 6 ticks late", Played(sixteenths, 192, 6),
       "60:32t 61:32t 62:32t 63:96 60:32t 61:32t 62:32t 63:96 60:32t 61:32t 62:32t 63:96 "
       "60:32t 61:32t 62:32t 63:96"},
      {"eighth triplets on every beat, 10 ticks early", Played(eighths, 192, -10),
       "60:64t 61:64t 62:64t 60:64t 61:64t 62:64t 60:64t 61:64t 62:64t 60:64t 61:64t 62:64t"},
      {"quarter triplets, 30 ticks early", Played(quarters, 384, -30),
       "60:128t 61:128t 62:128t 60:128t 61:128t 62:128t"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const TConverted converted = Readable(File({Track(c.Notes)}));
    const std::string notes = TripletNotes(converted.Staff(0));
    // An early pattern strikes before the bar line, at 761 instead of 768 for a shift of -7, and
    // still has to open bar 2.
    EXPECT_EQ(BarOf(notes, 2), c.Bar) << notes;
    EXPECT_FALSE(HasShortRest(notes)) << notes;
  }
}

// Guards the opposite mistake: 7 ticks early, the second sixteenth falls on 41, between the
// triplet place 32 and its own 48.
TEST(ReadableEarlyTriplets, RhythmsInTwosPlayedEarlyStayInTwos) {
  const struct {
    const char* Name;
    std::vector<TNote> Notes;
    const char* Bar;  // the second
  } kCases[] = {
      {"sixteenths, 7 ticks early", Played({{0, 40}, {48, 40}, {96, 40}, {144, 40}}, 192, -7),
       "60:48 61:48 62:48 63:48 60:48 61:48 62:48 63:48 60:48 61:48 62:48 63:48 60:48 61:48 "
       "62:48 63:48"},
      {"a dotted eighth and a sixteenth, 7 ticks early", Played({{0, 130}, {144, 40}}, 192, -7),
       "60:144 61:48 60:144 61:48 60:144 61:48 60:144 61:48"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const TConverted converted = Readable(File({Track(c.Notes)}));
    const std::string notes = TripletNotes(converted.Staff(0));
    EXPECT_EQ(BarOf(notes, 2), c.Bar) << notes;
  }
}

TEST(ReadableEarlyTriplets, ARestAfterANoteLetGoOnAThirtySecondStartsOnTheSixteenths) {
  // Thirty-seconds give the bar the finest grid, on which the ends of the notes fall.
  const std::vector<TNote> run = {{0, 60, 20}, {24, 62, 20}, {48, 64, 20}, {72, 65, 20}};
  const std::vector<TNote> half = {{384, 72, 384}};
  const std::vector<TNote> triplets = {{448, 72, 60}, {512, 74, 60}, {576, 76, 192}};
  // The last note starts at 96, so lengths 60 and 76 release it at 156 and 172; the rest is
  // expected from 144 and 192.
  const struct {
    const char* Name;
    TNote Last;                 // after the run, before a rest up to the third beat
    std::vector<TNote> Beyond;  // from the third beat on
    const char* Bar;
  } kCases[] = {
      {"let go early", {96, 67, 60}, half, "60:24 62:24 64:24 65:24 67:48 r48 r192 72:384"},
      {"let go late", {96, 67, 76}, half, "60:24 62:24 64:24 65:24 67:96 r192 72:384"},
      {"before triplets that start with a rest",
       {96, 67, 60},
       triplets,
       "60:24 62:24 64:24 65:24 67:48 r48 r192 r64t 72:64t 74:64t 76:192"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    std::vector<TNote> notes = run;
    notes.push_back(c.Last);
    notes.insert(notes.end(), c.Beyond.begin(), c.Beyond.end());
    const TConverted converted = Readable(File({Track(notes)}));
    const std::string all = TripletNotes(converted.Staff(0));
    // Cuts at the first bar line, leaving bar 1; without one, the whole text is compared.
    EXPECT_EQ(all.substr(0, all.find(" |")), c.Bar) << all;
  }
}

}  // namespace
}  // namespace ql::test::readable
