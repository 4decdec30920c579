#include <gtest/gtest.h>

#include "import_test_support.h"
#include "notation/expressions.h"
#include "notation/pitch.h"
#include "notation/play_state.h"
#include "notation/signatures.h"
#include "recording_ui.h"

namespace ql::test {
namespace {

TEST(Conversion, NotesOnTheTimeGrid) {
  const struct {
    const char* Name;
    std::vector<TPlayedNote> Notes;
    const char* Staff;
  } kCases[] = {
      {"a quarter", {{0, 60, 192}, {0, 62, 192}}, "n6:192 n5:192"},
      {"five quarters tie a whole to a quarter", {{0, 60, 960}}, "n6:768~ n6:192"},
      {"a rest before a late note", {{96, 72, 96}}, "r96 n-1:96"},
      {"shorter than the grid still sounds", {{0, 60, 4}, {188, 62, 192}}, "n6:12 r144 r36 n5:192"},
      {"off the grid by less than half rounds", {{0, 60, 190}, {0, 62, 194}}, "n6:192 n5:192"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    auto data = ParseSmf(OneTrackFile(Melody(c.Notes)));
    EXPECT_EQ(Describe(*RawStaff(*data)), c.Staff);
  }
}

TEST(Conversion, NotesTogetherBecomeChords) {
  // Struck 5 ticks apart the notes share a grid point; 6 ticks apart they do not.
  TSmfTrackWriter close;
  close.NoteOn(0, 0, 60, 90).NoteOn(5, 0, 64, 90).NoteOff(187, 0, 60).NoteOff(0, 0, 64);
  EXPECT_EQ(Describe(*RawStaff(*ParseSmf(OneTrackFile(close)))), "c4,6:192");
  TSmfTrackWriter apart;
  apart.NoteOn(0, 0, 60, 90).NoteOn(6, 0, 64, 90).NoteOff(186, 0, 60).NoteOff(0, 0, 64);
  // The first note ends where the second starts, which holds on alone.
  EXPECT_EQ(Describe(*RawStaff(*ParseSmf(OneTrackFile(apart)))), "n6:24 n4:144~ n4:24");

  // Overlapping notes follow each other: a new start ends what is held, and a note that
  // has ended there is not taken up again.
  TSmfTrackWriter overlap;
  overlap.NoteOn(0, 0, 60, 90).NoteOn(96, 0, 64, 90).NoteOff(96, 0, 60).NoteOff(96, 0, 64);
  EXPECT_EQ(Describe(*RawStaff(*ParseSmf(OneTrackFile(overlap)))), "n6:96 n4:192");

  // A and A sharp at once: the A sharp moves to B flat so that both show.
  TSmfTrackWriter cluster;
  cluster.NoteOn(0, 0, 70, 90).NoteOn(0, 0, 69, 90).NoteOff(192, 0, 70).NoteOff(0, 0, 69);
  auto staff = RawStaff(*ParseSmf(OneTrackFile(cluster)));
  ASSERT_EQ(Describe(*staff), "c0,1:192");
  EXPECT_EQ(staff->GetItem(1)->FindNoteAt(0)->Accidental, kAccidentalFlat);
}

TEST(Conversion, ANoteWithNoLengthIsTheShortestAndEndsAtOnce) {
  // Each note's note-off is stored just before its note-on, at the same tick.
  const struct {
    const char* Name;
    std::vector<int> Keys;  // struck at once, with no length
    const char* Staff;
  } kCases[] = {
      {"a note", {60}, "n6:12 r144 r36 n4:192"},
      {"a chord", {60, 64}, "c4,6:12 r144 r36 n4:192"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TSmfTrackWriter track;
    for (const int key : c.Keys) track.NoteOff(0, 0, key);
    for (const int key : c.Keys) track.NoteOn(0, 0, key, 90);
    // A later note, and a stray note-off of the first key that ends nothing.
    track.NoteOn(192, 0, 64, 90).NoteOff(192, 0, 64).NoteOff(192, 0, 60).EndOfTrack();
    EXPECT_EQ(Describe(*RawStaff(*ParseSmf(OneTrackFile(track)))), c.Staff);
  }
}

TEST(Conversion, AChordTakesThirtyNotes) {
  // 31 white keys from A0 up, each on a letter of its own.
  static constexpr int kWhite[7] = {0, 2, 3, 5, 7, 8, 10};  // A B C D E F G
  std::vector<int> keys;
  for (int i = 0; i < 31; ++i) keys.push_back(21 + 12 * (i / 7) + kWhite[i % 7]);
  TSmfTrackWriter track;
  for (int key : keys) track.NoteOn(0, 0, key, 90);
  track.NoteOff(192, 0, keys.front());
  auto staff = RawStaff(*ParseSmf(OneTrackFile(track)));
  ASSERT_EQ(staff->ItemCount(), 3);
  EXPECT_EQ(staff->GetItem(1)->GetNoteCount(), 30);  // the 31st key is dropped
  EXPECT_EQ(staff->GetItem(1)->FindNoteAt(SpellKey(keys.back(), false).Position), nullptr);
}

TEST(Conversion, SpellingOfKeys) {
  const struct {
    int Key;
    bool Flats;
    int Position;
    int Accidental;
  } kCases[] = {
      {60, false, 6, kAccidentalNatural}, {61, false, 6, kAccidentalSharp},
      {61, true, 5, kAccidentalFlat},     {68, true, 1, kAccidentalFlat},  // A flat, an octave up
      {71, false, 0, kAccidentalNatural}, {127, false, -33, kAccidentalNatural},
      {0, false, 41, kAccidentalNatural},  // far below the staff, in its own octave
      {8, true, 36, kAccidentalFlat},      // A flat on the A of its own octave
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Key);
    const TSpelledKey spelled = SpellKey(c.Key, c.Flats);
    EXPECT_EQ(spelled.Position, c.Position);
    EXPECT_EQ(spelled.Accidental, c.Accidental);
  }
  // Keys of six and seven accidentals write their own enharmonic letters.
  TStaffPlayState state;
  state.KeyFlats = 0x7F;                                            // seven flats
  EXPECT_EQ(SpellKeyInKey(71, state).Accidental, kAccidentalFlat);  // C flat
  EXPECT_EQ(SpellKeyInKey(71, state).Position, -1);
  EXPECT_EQ(SpellKeyInKey(64, state).Position, SpellKey(65, false).Position);  // F flat
  state.KeyFlats = 0;
  state.KeySharps = 0x7F;
  EXPECT_EQ(SpellKeyInKey(60, state).Position, SpellKey(59, false).Position);  // B sharp
  EXPECT_EQ(SpellKeyInKey(65, state).Accidental, kAccidentalSharp);            // E sharp
  state.KeySharps = 0;
  state.Clef = kClefBass;
  state.OctaveShift = kOctaveShiftUp;
  EXPECT_EQ(SpellKeyInKey(50, state).Position, 7);  // D3 under an octave-up bass clef
}

TEST(Conversion, KeySignaturesSetTheSpelling) {
  // C major at the start adds nothing; three flats spell what follows with flats; an
  // absurd key keeps its remainder by seven.
  TSmfTrackWriter track;
  KeySignature(track, 0, 0);
  track.NoteOn(0, 0, 61, 90).NoteOff(192, 0, 61);
  KeySignature(track, 0, -3);
  track.NoteOn(0, 0, 61, 90).NoteOff(192, 0, 61);
  KeySignature(track, 0, 20);
  track.EndOfTrack();
  auto data = ParseSmf(OneTrackFile(track));
  int keySpelling = 0;
  TImportProgress progress(1);
  auto staff = BuildStaff(*data, {}, keySpelling, progress);
  EXPECT_EQ(Describe(*staff), "n6:192 K n5:192 K");
  const auto& flats = static_cast<const TKeyData&>(*staff->GetItem(2));
  EXPECT_EQ(flats.Flats, (1 << kLetterB) | (1 << kLetterE) | (1 << kLetterA));
  const auto& absurd = static_cast<const TKeyData&>(*staff->GetItem(4));
  EXPECT_EQ(absurd.Sharps, 0b1111101);  // six sharps: all but B... F C G D A E
  EXPECT_EQ(keySpelling, 6);
}

TEST(Conversion, ConductorPedalAndPatches) {
  TSmfTrackWriter conductor;
  conductor.Tempo(0, 500000);
  TimeSignature(conductor, 0, 3, 2);
  conductor.Tempo(576, 0).Tempo(0, 400000).EndOfTrack();
  TSmfTrackWriter notes;
  notes.Event(0, {0xC0, 40}).Event(0, {0xB0, 64, 127}).NoteOn(0, 0, 60, 90);
  notes.NoteOff(192, 0, 60).Event(0, {0xB0, 64, 0}).Event(0, {0xB0, 64, 0}).EndOfTrack();
  auto data = ParseSmf(WriteSmf(1, 192, {conductor.bytes(), notes.bytes()}));

  int keySpelling = 0;
  TImportProgress progress(1);
  auto tempoTrack = BuildConductorStaff(*data, keySpelling, progress);
  EXPECT_STREQ(tempoTrack->StaffName, "Tempo Track");
  EXPECT_STREQ(tempoTrack->GroupName, "Conductor");
  EXPECT_EQ(Describe(*tempoTrack), "Q T r576 Q");  // the tempo of no time is dropped
  EXPECT_EQ(static_cast<const TTempoData&>(*tempoTrack->GetItem(4)).Tempo, 150);

  TSMFImportInstructions plain;
  plain.Track = 1;
  auto staff = RawStaff(*data, plain);
  EXPECT_EQ(Describe(*staff), "n6:192");
  EXPECT_EQ(staff->Patch.Program, 41);
  TSMFImportInstructions marks = plain;
  marks.ImportPedal = true;
  marks.ImportPatches = true;
  // The pedal goes down while the note is held, so it stands before it; a second release
  // changes nothing.
  EXPECT_EQ(Describe(*RawStaff(*data, marks)), "I P n6:192 P");
}

TEST(Conversion, StaffsByChannelAndSpan) {
  // One track: channel 0 plays a melody, channel 9 chords wider than 16 semitones.
  TSmfTrackWriter track;
  track.Text(0, 3, "  Band\t");
  track.NoteOn(0, 0, 72, 90).NoteOff(192, 0, 72);
  track.NoteOn(0, 9, 36, 90).NoteOn(0, 9, 60, 90).NoteOff(192, 9, 36).NoteOff(0, 9, 60);
  track.EndOfTrack();
  auto data = ParseSmf(OneTrackFile(track));
  TImportInstructionList list;
  BuildImportInstructions(*data, true, 16, list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].ChannelMask, 1);
  EXPECT_EQ(list[1].ChannelMask, 1 << 9);
  EXPECT_EQ(list[1].LowKey, 36 + 24 / 2);
  EXPECT_EQ(list[2].HighKey, 36 + 24 / 2 - 1);
  TImportInstructionList together;
  BuildImportInstructions(*data, false, 30, together);
  ASSERT_EQ(together.size(), 1u);
  EXPECT_EQ(together[0].ChannelMask, 1 | (1 << 9));

  auto score = ConvertToNotation(*data, list);
  ASSERT_EQ(score->StaffCount(), 4);
  EXPECT_STREQ(score->GetStaff(0)->StaffName, "Band");
  EXPECT_STREQ(score->GetStaff(1)->StaffName, "Band-2");
  EXPECT_STREQ(score->GetStaff(2)->StaffName, "Band-3");
  EXPECT_EQ(score->GetStaff(1)->Channel, 9);
  EXPECT_STREQ(score->GetStaff(3)->StaffName, "Tempo Track");
  EXPECT_STREQ(score->Title, "  Band\t");  // the title keeps the text as it stands
}

// Counts the progress and cancels after a number of polls.
class TProgressUi : public TRecordingUi {
 public:
  explicit TProgressUi(int pollsBeforeCancel = -1) : PollsLeft(pollsBeforeCancel) {}
  void SetLongTaskText(const std::string& text) override { Texts.push_back(text); }
  void SetLongTaskProgress(int percent) override { Percents.push_back(percent); }
  bool LongTaskCancelled() override {
    return PollsLeft >= 0 && PollsLeft-- == 0 ? (Cancel = true) : Cancel;
  }

  int PollsLeft;
  bool Cancel = false;
  std::vector<std::string> Texts;
  std::vector<int> Percents;
};

TEST(Conversion, ProgressAndCancel) {
  TSmfTrackWriter a = Melody({{0, 60, 192}});
  TSmfTrackWriter b = Melody({{0, 64, 384}});
  a.Text(0, 3, "Alto");
  auto data =
      ParseSmf(WriteSmf(1, 192, {TSmfTrackWriter().EndOfTrack().bytes(), a.bytes(), b.bytes()}));
  TImportInstructionList list;
  BuildImportInstructions(*data, true, 16, list);
  ASSERT_EQ(list.size(), 2u);
  {
    TProgressUi ui;
    auto score = ConvertToNotation(*data, list);
    ASSERT_EQ(score->StaffCount(), 3);
    EXPECT_EQ(ui.Texts.front(), "Converting MIDI data to notation");
    EXPECT_NE(std::find(ui.Texts.begin(), ui.Texts.end(), "Formatting Staff: Alto"),
              ui.Texts.end());
    // Two staffs built and three staffs formatted (the conductor's too), of 8 steps.
    EXPECT_EQ(ui.Percents.size(), 2u + 3u * 3u);
    EXPECT_EQ(ui.Percents[1], 25);
    EXPECT_EQ(ui.Percents.back(), 100);
  }
  {
    TProgressUi ui(1);  // cancelled while the staffs are built
    auto score = ConvertToNotation(*data, list);
    EXPECT_LT(score->StaffCount(), 3);
    for (const auto& text : ui.Texts) EXPECT_EQ(text.find("Formatting"), std::string::npos);
  }
}

}  // namespace
}  // namespace ql::test
