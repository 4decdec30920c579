#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notation/song_note.h"
#include "readable_files.h"

namespace ql::test {
namespace {

using namespace readable;

// The directions of the ties each item starts, from its lowest note up: "v" a tie curving
// down, "^" up, "-" a note without one; items without ties are left out.
std::string TieDirections(const TMusicStaff& staff) {
  std::string text;
  for (int i = 1; i < staff.LastIndex(); ++i) {
    const TNotatedItem& item = *staff.GetItem(i);
    if (!item.HasPitches()) continue;
    std::string word;
    bool tied = false;
    for (int n = 0; n < item.GetNoteCount(); ++n) {
      const TMusicNote& note = *item.GetNote(n);
      const bool out = note.HasAttribute(TSongNote::TieOut);
      tied = tied || out;
      word += out ? (note.TieDown ? "v" : "^") : "-";
    }
    if (!tied) continue;
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

TEST(ReadableTies, TheTiesOfAChordCurveAwayFromEachOther) {
  const struct {
    const char* Name;
    std::vector<TNote> Notes;
    const char* Ties;
  } kCases[] = {
      {"two notes tied over the bar", {{384, 72, 768}, {384, 76, 768}}, "v^"},
      // The C held on from the top of the first chord is the bottom of the stems-down
      // chord after it: there its tie curves down, under the E's.
      {"a top note held on to the bottom of the next chord",
       {{0, 67, 384}, {0, 72, 1152}, {384, 76, 768}},
       "-^ v^"},
      {"a bottom note held on to the top of the next chord",
       {{0, 64, 1152}, {0, 67, 384}, {384, 60, 768}},
       "v- v^"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const TConverted converted = Readable(File({Track(c.Notes)}));
    ASSERT_EQ(converted.Staffs(), 1);
    EXPECT_EQ(TieDirections(converted.Staff(0)), c.Ties);
  }
}

}  // namespace
}  // namespace ql::test
