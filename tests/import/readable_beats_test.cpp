#include <gtest/gtest.h>

#include <vector>

#include "readable_files.h"

namespace ql::test {
namespace {

using namespace readable;

// In a compound bar the dotted beats show: a long note ends on a beat or is tied into the
// next, a rest never spans a beat (but the half bar of 12/8), and off the beat the rests
// show the beat's thirds. Ticks of 192 a quarter: an eighth is 96, a dotted beat 288.
TEST(ReadableBeats, NotesAndRestsShowTheDottedBeatsOfACompoundBar) {
  const struct {
    const char* Name;
    std::vector<TNote> Notes;
    int Beats, Power;
    const char* FirstBar;
  } kCases[] = {
      {"a quarter from the last eighth of a beat is tied into the next",
       {{0, 72, 288}, {480, 74, 192}, {672, 76, 192}},
       9,
       3,
       "72:288 r192 74~:96 74:96 76:192"},
      {"a note of a beat and an eighth is a dotted quarter tied to an eighth",
       {{0, 72, 384}, {384, 74, 192}, {576, 76, 288}},
       9,
       3,
       "72~:288 72:96 74:192 76:288"},
      {"a rest of two beats is two", {{0, 72, 288}}, 9, 3, "72:288 r288 r288"},
      {"off the beat a rest shows the beat's eighths",
       {{0, 72, 144}, {480, 74, 48}, {528, 76, 48}, {576, 77, 288}},
       9,
       3,
       "72:144 r48 r96 r192 74:48 76:48 77:288"},
      {"12/8: a half-bar rest from its start, and a rest of two beats across it as two",
       {{576, 72, 288}, {1152, 74, 288}, {1440, 76, 864}},
       12,
       3,
       "r576 72:288 r288"},
      {"12/8: two beats from the second are two",
       {{0, 72, 288}, {864, 74, 288}},
       12,
       3,
       "72:288 r288 r288 74:288"},
      // Common time keeps its syncopations and its half-bar rests.
      {"4/4 is left as it was", {{96, 72, 192}, {288, 74, 96}}, 4, 2, "r96 72:192 74:96 r384"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const TConverted converted = Readable(OneTrackFile(c.Notes, c.Beats, c.Power));
    ASSERT_EQ(converted.Staffs(), 1);
    EXPECT_EQ(Bar(converted.Staff(0), 1), c.FirstBar);
  }
}

}  // namespace
}  // namespace ql::test
