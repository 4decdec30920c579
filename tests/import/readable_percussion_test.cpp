#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/readable/percussion_staff.h"
#include "import/readable/readable_conversion.h"
#include "import_test_support.h"
#include "notation/signatures.h"
#include "perform/midi_buffer.h"
#include "perform/sounding_items.h"
#include "recording_ui.h"
#include "session/midi_file_score.h"
#include "session/open_file.h"
#include "song_writer.h"
#include "temp_dir.h"

namespace ql::test {
namespace {

constexpr int kDrums = 9;

// A drum track: one group of keys struck together on each quarter, each hit an eighth long.
TSmfTrackWriter Hits(const std::vector<std::vector<int>>& beats) {
  TSmfTrackWriter track;
  uint32_t rest = 0;
  for (const std::vector<int>& keys : beats) {
    for (std::size_t k = 0; k < keys.size(); ++k)
      track.NoteOn(k == 0 ? rest : 0, kDrums, keys[k], 100);
    for (std::size_t k = 0; k < keys.size(); ++k) track.NoteOff(k == 0 ? 96 : 0, kDrums, keys[k]);
    rest = 96;
  }
  track.EndOfTrack();
  return track;
}

// In D major, so that a drum on an F or C line would take a natural if it were spelled.
SmfBytes DrumFile(const std::vector<std::vector<int>>& beats) {
  TSmfTrackWriter conductor;
  TimeSignature(conductor, 0, 4, 2);
  KeySignature(conductor, 0, 2);
  conductor.EndOfTrack();
  return WriteSmf(1, 192, {conductor.bytes(), Hits(beats).bytes()});
}

std::unique_ptr<TMusicScore> Convert(const SmfBytes& bytes, TMidiNotation notation) {
  TRecordingUi ui;
  return ConvertMidiFileScore(*ParseSmf(bytes), "drums.mid", {notation});
}

// The pitched items of a staff, in order.
std::vector<const TNotatedItem*> Struck(const TMusicStaff& staff) {
  std::vector<const TNotatedItem*> items;
  for (const auto& item : staff.Items)
    if (item->HasPitches()) items.push_back(item.get());
  return items;
}

TEST(ReadablePercussion, EachDrumHasItsLineAndHead) {
  struct Case {
    int Drum;
    int Position;
    uint8_t Head;
    int Stem = 1;  // the hands' voice up, the feet's down
  };
  const Case cases[] = {
      {36, 3, kHeadNormal, -1},     // bass drum: bottom space, F
      {38, -1, kHeadNormal},        // snare: third space, C
      {37, -1, kHeadCross},         // side stick: the snare's space, a cross
      {41, 1, kHeadNormal},         // floor tom
      {48, -3, kHeadNormal},        // hi-mid tom
      {42, -5, kHeadCross},         // closed hi-hat above the staff
      {46, -5, kHeadCircledCross},  // open hi-hat on the same line, circled
      {44, 5, kHeadCross, -1},      // pedal hi-hat below the staff
      {49, -6, kHeadCross},         // crash on the first ledger line
      {51, -4, kHeadCross},         // ride on the top line, F
      {53, -4, kHeadCross},         // ride bell
      {56, 0, kHeadNormal},         // cowbell, like any drum without a line of its own
  };
  std::vector<std::vector<int>> beats;
  for (const Case& c : cases) beats.push_back({c.Drum});
  const std::unique_ptr<TMusicScore> score = Convert(DrumFile(beats), TMidiNotation::Readable);
  ASSERT_EQ(score->StaffCount(), 1);
  const TMusicStaff& staff = *score->GetStaff(0);
  EXPECT_TRUE(staff.Percussion);
  EXPECT_EQ(staff.CountOfType(kKeyItem), 0);
  const std::vector<const TNotatedItem*> struck = Struck(staff);
  ASSERT_EQ(struck.size(), std::size(cases));
  for (std::size_t i = 0; i < struck.size(); ++i) {
    const Case& c = cases[i];
    ASSERT_EQ(struck[i]->GetNoteCount(), 1) << c.Drum;
    const TMusicNote& note = *struck[i]->GetNote(0);
    EXPECT_EQ(note.Position, c.Position) << c.Drum;
    EXPECT_EQ(note.HeadShape, c.Head) << c.Drum;
    EXPECT_EQ(note.Accidental, kAccidentalNone) << c.Drum;
    EXPECT_EQ(note.StemSign(), c.Stem) << c.Drum;
  }
  // The items report the neutral clef, none of the song-file clefs.
  for (const TSoundingItem& item : SoundingItems(staff))
    EXPECT_EQ(item.Clef, kSoundingPercussionClef) << item.Tick;
}

TEST(ReadablePercussion, AChordKeepsEachNotesHeadWithTheFeetStemsDown) {
  // Bass drum with hi-hat, snare with hi-hat, then crash with bass drum and pedal hi-hat.
  const std::unique_ptr<TMusicScore> score =
      Convert(DrumFile({{36, 42}, {38, 42}, {49, 36, 44}}), TMidiNotation::Readable);
  const std::vector<const TNotatedItem*> struck = Struck(*score->GetStaff(0));
  ASSERT_EQ(struck.size(), 3u);
  const struct {
    std::vector<int> Positions;
    std::vector<uint8_t> Heads;
    std::vector<int> Stems;  // the feet's down, the hands' up
  } expected[] = {
      {{3, -5}, {kHeadNormal, kHeadCross}, {-1, 1}},
      {{-1, -5}, {kHeadNormal, kHeadCross}, {1, 1}},
      {{5, 3, -6}, {kHeadCross, kHeadNormal, kHeadCross}, {-1, -1, 1}},
  };
  for (std::size_t i = 0; i < struck.size(); ++i) {
    const auto& chord = static_cast<const TChordData&>(*struck[i]);
    ASSERT_EQ(chord.GetItemType(), kChordItem) << i;
    std::vector<int> positions;
    std::vector<uint8_t> heads;
    std::vector<int> stems;
    for (int n = 0; n < chord.GetNoteCount(); ++n) {
      positions.push_back(chord.GetNote(n)->Position);
      heads.push_back(chord.GetNote(n)->HeadShape);
      stems.push_back(chord.GetNote(n)->StemSign());
    }
    EXPECT_EQ(positions, expected[i].Positions) << i;
    EXPECT_EQ(heads, expected[i].Heads) << i;
    EXPECT_EQ(stems, expected[i].Stems) << i;
    // The beams go with the hands, above the staff.
    EXPECT_EQ(chord.StemSign(), 1) << i;
  }
}

TEST(ReadablePercussion, TheExactNotationStaysPitched) {
  const std::unique_ptr<TMusicScore> score =
      Convert(DrumFile({{36, 42}, {51}}), TMidiNotation::Exact);
  const TMusicStaff& staff = *score->GetStaff(0);
  EXPECT_FALSE(staff.Percussion);
  EXPECT_GT(staff.CountOfType(kKeyItem), 0);
  for (const TNotatedItem* item : Struck(staff))
    for (int n = 0; n < item->GetNoteCount(); ++n)
      EXPECT_EQ(item->GetNote(n)->HeadShape, kHeadNormal);
  for (const TSoundingItem& item : SoundingItems(staff))
    EXPECT_NE(item.Clef, kSoundingPercussionClef);
}

TEST(ReadablePercussion, TheDrumsStillPlayTheFilesOwnKeys) {
  // The lines stand for other keys than the drums': playing the notation would change
  // the instruments.
  TTempDir dir;
  const std::string path = dir.File("kit.mid");
  WriteFile(path, DrumFile({{36, 42}, {38, 46}, {49, 44}, {56}}));
  TRecordingUi ui;
  TMidiSongEventBuf exactEvents(16);
  TMidiSongEventBuf readableEvents(16);
  const TOpenedFile exact = OpenFile(path, {.Events = &exactEvents});
  const TOpenedFile readable =
      OpenFile(path, {.Events = &readableEvents, .Conversion = {TMidiNotation::Readable}});
  ASSERT_TRUE(exact.Opened() && readable.Opened());
  ASSERT_TRUE(readable.Score->GetStaff(0)->Percussion);
  EXPECT_EQ(EventsOf(readableEvents), EventsOf(exactEvents));
  std::vector<int> keys;
  for (const TMidiEvent& event : EventsOf(readableEvents))
    if (event.IsNoteStart()) keys.push_back(event.Data1());
  EXPECT_EQ(keys, (std::vector<int>{36, 42, 38, 46, 49, 44, 56}));
}

}  // namespace
}  // namespace ql::test
