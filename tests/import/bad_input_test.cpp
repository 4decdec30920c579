/*
 * Builds extreme or contradictory MIDI data in memory, converts it to notation and checks that the
 * score still holds together. Track writers yield bytes, ParseSmf turns them into song data, and
 * from there the tests take one of two ways. Some fill an instruction list with
 * BuildImportInstructions and pass it to ConvertToNotation, so the staff count can be checked
 * against the list. The others call ConvertMidiFileScore, which takes the parsed data and a
 * notation directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "import_test_support.h"
#include "notation_checks.h"
#include "session/midi_file_score.h"

namespace ql::test {
namespace {

// Whatever a file holds, the converted score has its conductor last, every staff within its
// capacity, and bars and ties that hold together.
void ExpectSoundScore(const SmfBytes& file, std::size_t noteStaffs) {
  auto data = ParseSmf(file);
  TImportInstructionList list;
  BuildImportInstructions(*data, true, 16, list);
  EXPECT_EQ(list.size(), noteStaffs);
  auto score = ConvertToNotation(*data, list);
  // One staff more than the instructions, for the conductor: a file with no notes gives an empty
  // list and a score of one staff. The assertion leaves only this helper, so the caller's
  // remaining cases still run.
  ASSERT_EQ(score->StaffCount(), static_cast<int>(list.size()) + 1);
  EXPECT_STREQ(score->GetStaff(score->StaffCount() - 1)->StaffName, "Tempo Track");
  for (const auto& staff : score->Staffs) {
    SCOPED_TRACE(staff->StaffName);
    EXPECT_LE(staff->ItemCount(), TMusicStaff::kFullAbove);
    EXPECT_EQ(BarProblem(*staff), "");
    EXPECT_EQ(TieProblem(*staff), "");
  }
}

TEST(BadMidiInput, GivesAScoreThatDisplays) {
  const struct {
    const char* Name;
    std::function<void(TSmfTrackWriter&)> Write;
    std::size_t NoteStaffs;
  } kCases[] = {
      {"no notes", [](TSmfTrackWriter& t) { t.Tempo(0, 500000); }, 0},
      {"notes on all 16 channels",
       [](TSmfTrackWriter& t) {
         // Times count from the previous event, so the ends are staggered: channel 0 stops at tick
         // 100, channel 15 at tick 1600.
         for (int c = 0; c < 16; ++c) t.NoteOn(0, c, 40 + c, 90);
         for (int c = 0; c < 16; ++c) t.NoteOff(100, c, 40 + c);
       },
       16},
      {"overlapping and zero-length notes",
       [](TSmfTrackWriter& t) {
         // Key 60 is struck twice at tick 0 and ended once there, leaving one strike of no length
         // and one that lasts until tick 504. The second end of key 64, at tick 511, has no note
         // left to close.
         t.NoteOn(0, 0, 60, 90).NoteOn(0, 0, 60, 90).NoteOff(0, 0, 60).NoteOn(3, 0, 62, 90);
         t.NoteOn(1, 0, 64, 90).NoteOff(500, 0, 62).NoteOff(0, 0, 60).NoteOff(7, 0, 64);
         t.NoteOff(0, 0, 64).NoteOn(0, 0, 65, 90);  // never ended
       },
       1},
      {"31 notes at once, and again",
       [](TSmfTrackWriter& t) {
         for (int round = 0; round < 2; ++round) {
           // Only the first end carries a delay, so all 31 notes stop together at tick 250, where
           // the second round starts.
           for (int k = 0; k < 31; ++k) t.NoteOn(0, 0, 30 + 2 * k, 90);
           for (int k = 0; k < 31; ++k) t.NoteOff(k == 0 ? 250 : 0, 0, 30 + 2 * k);
         }
       },
       2},  // 60 semitones wide: an upper and a lower staff
      {"absurd key and time signatures",
       [](TSmfTrackWriter& t) {
         KeySignature(t, 0, 100);
         KeySignature(t, 0, -128);
         TimeSignature(t, 0, 0, 0);
         TimeSignature(t, 10, 255, 200);
         TimeSignature(t, 100, 1, 5);
         // Zero and the largest value the three tempo bytes can hold.
         t.Tempo(0, 0).Tempo(0, 0xFFFFFF);
         t.NoteOn(0, 0, 0, 90).NoteOn(0, 0, 127, 90).NoteOff(700, 0, 0).NoteOff(0, 0, 127);
         KeySignature(t, 9, 7);
         t.NoteOn(0, 0, 66, 90).NoteOff(1000, 0, 66);
       },
       2},
      {"notes that formatting splits past what a staff holds",
       [](TSmfTrackWriter& t) {
         // The keys stay within 60 to 64, so pitch span gives no reason for a second staff; length
         // alone strains this one.
         for (int i = 0; i < 6000; ++i) t.NoteOn(0, 0, 60 + i % 5, 90).NoteOff(780, 0, 60 + i % 5);
       },
       1},
      {"more notes than a staff holds",
       [](TSmfTrackWriter& t) {
         for (int i = 0; i < 15000; ++i) t.NoteOn(12, 0, 60 + i % 3, 90).NoteOff(4, 0, 60 + i % 3);
       },
       1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TSmfTrackWriter track;
    c.Write(track);
    // The cases leave the end of track to this loop, so a new case must not write its own.
    track.EndOfTrack();
    ExpectSoundScore(OneTrackFile(track), c.NoteStaffs);
  }
}

TEST(BadMidiInput, StaffsStopAtTheLimit) {
  // 300 tracks of one note each make no more staffs than the views can select.
  std::vector<SmfBytes> tracks;
  for (int i = 0; i < 300; ++i) tracks.push_back(Melody({{0, 60, 96}}).bytes());
  auto data = ParseSmf(WriteSmf(1, 192, tracks));
  TImportInstructionList list;
  BuildImportInstructions(*data, true, 16, list);
  // Must stop the test on failure, as back() on an empty list is undefined.
  ASSERT_EQ(static_cast<int>(list.size()), kMaxImportedStaffs);
  EXPECT_EQ(list.back().Track, kMaxImportedStaffs - 1);
  EXPECT_EQ(ConvertToNotation(*data, list)->StaffCount(), kMaxImportedStaffs + 1);
}

// The staffs past the limit are counted, in either notation, so that the cut can be told: a
// track of chords wider than the span limit wants two.
TEST(BadMidiInput, StaffsPastTheLimitAreCounted) {
  struct Case {
    int OneNoteTracks;
    bool WideChords;
    int LeftOut;
  };
  // The figures imply a limit of 254 staffs: 300 tracks leave out 46, and 253 tracks plus the
  // chord's two staffs make 255, one too many.
  for (const Case c :
       {Case{254, false, 0}, Case{255, false, 1}, Case{300, false, 46}, Case{253, true, 1}}) {
    SCOPED_TRACE(testing::Message() << c.OneNoteTracks << (c.WideChords ? " and wide chords" : ""));
    std::vector<SmfBytes> tracks;
    for (int i = 0; i < c.OneNoteTracks; ++i) tracks.push_back(Melody({{0, 60, 96}}).bytes());
    if (c.WideChords) {
      TSmfTrackWriter chord;
      chord.NoteOn(0, 0, 40, 90).NoteOn(0, 0, 70, 90).NoteOff(96, 0, 40).NoteOff(0, 0, 70);
      tracks.push_back(chord.EndOfTrack().bytes());
    }
    auto data = ParseSmf(WriteSmf(1, 192, tracks));
    TImportInstructionList list;
    EXPECT_EQ(BuildImportInstructions(*data, true, 16, list), c.LeftOut);
    for (const TMidiNotation notation : {TMidiNotation::Exact, TMidiNotation::Readable}) {
      if (c.WideChords && notation == TMidiNotation::Readable) continue;  // hands split otherwise
      // Starts at a value no case expects, so a conversion that never sets the count fails even
      // where 0 is right.
      int leftOut = -1;
      const auto score = ConvertMidiFileScore(*data, "song.mid", {notation}, &leftOut);
      ASSERT_TRUE(score);
      EXPECT_EQ(leftOut, c.LeftOut) << MidiNotationName(notation);
      // No extra staff is expected here, unlike the conductor's in ConvertToNotation's count.
      EXPECT_EQ(score->StaffCount(),
                std::min(kMaxImportedStaffs, c.OneNoteTracks + (c.WideChords ? 2 : 0)));
    }
  }
}

// The lowest and the highest MIDI keys are written at their own pitch, alone or beside their
// neighbours, in both notations.
TEST(BadMidiInput, TheOutermostKeysKeepTheirPitch) {
  const std::vector<std::vector<int>> kChords = {{0}, {0, 1}, {127}, {126, 127}};
  for (const auto& chord : kChords) {
    TSmfTrackWriter track;
    for (const int key : chord) track.NoteOn(0, 0, key, 100);
    // The first end waits 192 ticks and the rest follow at once, so the whole chord stops
    // together.
    track.NoteOff(192, 0, chord.front());
    for (std::size_t k = 1; k < chord.size(); ++k) track.NoteOff(0, 0, chord[k]);
    auto data = ParseSmf(OneTrackFile(track.EndOfTrack()));
    for (const TMidiNotation notation : {TMidiNotation::Exact, TMidiNotation::Readable}) {
      SCOPED_TRACE(std::to_string(chord.front()) + " " + MidiNotationName(notation));
      const auto score = ConvertMidiFileScore(*data, "song.mid", {notation});
      ASSERT_TRUE(score);
      std::vector<int> keys;
      for (const TSoundingNote& note : SoundingNotes(*score->Staffs.front()))
        keys.push_back(note.Key);
      // Sorting makes the order of the notes irrelevant, so each chord above must be listed in
      // ascending order. Comparing whole lists also catches a lost or doubled note.
      std::sort(keys.begin(), keys.end());
      EXPECT_EQ(keys, chord);
    }
  }
}

}  // namespace
}  // namespace ql::test
