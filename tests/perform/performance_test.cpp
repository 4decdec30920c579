/*
 * Builds small scores in memory, turns them into MIDI events and compares those events with
 * expected keys, ticks, velocities and controller values. A staff builder collects items, the
 * score takes over its staff, an audit follows, and the player then generates into a buffer; the
 * order matters, since the player works on the audited score. One fixture runs that chain in its
 * constructor and offers the events again as paired notes, controller values or a list of
 * unmatched keys. The two tests about limits run the chain by hand because they need their own
 * buffer. Times are in ticks, 192 to a quarter note.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "notation/audit.h"
#include "notation/score.h"
#include "perform/score_player.h"
#include "staff_builder.h"

namespace ql {
namespace {

using test::Bit;
using test::TStaffBuilder;

// A sounding note rebuilt from two events, with times in ticks. End is -1 while no end has been
// found, so a key left on shows up in a failed comparison.
struct TNote {
  int Key, Start, End, Velocity;
  bool operator==(const TNote&) const = default;
};

// GoogleTest picks this operator up to print notes readably when an expectation fails.
std::ostream& operator<<(std::ostream& out, const TNote& n) {
  return out << "{key " << n.Key << " " << n.Start << ".." << n.End << " v" << n.Velocity << "}";
}

// A score of the given staffs, audited as a load leaves it, performed into a buffer.
struct TPerformed {
  // Takes the staffs out of the builders, so a builder can be performed only once. The order of
  // the staffs given here is their index in the score.
  explicit TPerformed(const std::vector<TStaffBuilder*>& staffs) {
    for (TStaffBuilder* b : staffs) Score.AddStaff(std::move(b->Staff));
    AuditScore(Score, true);
    Player.Attach(&Score);
    Player.Generate(Buffer);
  }
  // Copies the events out in buffer order, so the helpers below can use plain loops over a vector.
  std::vector<TMidiEvent> Events() const {
    std::vector<TMidiEvent> events;
    for (int i = 0; i < Buffer.Count(); ++i) events.push_back(Buffer.EventAt(i));
    return events;
  }
  // Notes from their note on to the note on of velocity 0 that ends them.
  std::vector<TNote> Notes() const {
    std::vector<TNote> notes;
    for (const TMidiEvent& e : Events()) {
      if (e.IsNoteStart()) notes.push_back({e.Data1(), e.Time, -1, e.Data2()});
      // The oldest open note with the same key gets the end. Port and channel are not compared, so
      // two staffs sounding one key at the same time are told apart only by UnmatchedKeys.
      if (e.IsNoteEnd())
        for (TNote& n : notes)
          if (n.Key == e.Data1() && n.End < 0) {
            n.End = e.Time;
            break;
          }
    }
    return notes;
  }
  // What breaks "every key that goes on goes off again": a key still on after the last event,
  // or an end for a key that is not on. Empty for a sound performance.
  std::string UnmatchedKeys() const {
    // A count rather than a flag, because two staffs on one channel can start the same key twice
    // and then owe two ends.
    std::map<std::tuple<int, int, int>, int> on;  // port, channel, key: notes sounding
    std::ostringstream faults;
    for (const TMidiEvent& e : Events()) {
      const auto note = std::make_tuple(e.Port(), e.Channel(), e.Data1());
      if (e.IsNoteStart()) ++on[note];
      if (e.IsNoteEnd() && on[note]-- == 0) {
        faults << "end of key " << int{e.Data1()} << " not on at " << e.Time << "; ";
        // The decrement in the test above has left -1 here; back at 0, the next start of this key
        // counts as one again instead of being swallowed.
        on[note] = 0;
      }
    }
    for (const auto& [note, count] : on)
      if (count > 0) faults << "key " << std::get<2>(note) << " left on; ";
    return faults.str();
  }
  std::vector<TMidiEvent> OfKind(int kind) const {
    std::vector<TMidiEvent> found;
    for (const TMidiEvent& e : Events())
      if (e.Kind() == kind) found.push_back(e);
    return found;
  }
  // Values sent to one controller, in event order and across all ports and channels. The high four
  // bits 0xB0 mark a control change, whose first data byte is the controller number and second its
  // value.
  std::vector<int> Controller(int number) const {
    std::vector<int> values;
    for (const TMidiEvent& e : Events())
      if (e.IsChannelMessage() && (e.Status() & 0xF0) == 0xB0 && e.Data1() == number)
        values.push_back(e.Data2());
    return values;
  }

  // Declared before Player so that it is destroyed after it, since the player is given its
  // address.
  TMusicScore Score;
  TScoreMidiPlayer Player;
  TMidiSongEventBuf Buffer{16};
};

// Staff positions count downwards from the middle line: in the treble clef 0 is key 71, -1 is 72,
// and -8, seven steps higher, is 84.
TEST(NotePerformance, KeysFromPositionsAccidentalsAndTransposition) {
  TStaffBuilder b;
  b.Note(-1);  // C above middle C... key 72
  b.Make<TMusicNote>(-1, kDurationQuarter, 0, kAccidentalSharp);
  b.Note(-8);  // the sharp holds an octave up
  b.Bar();
  b.Note(-8);  // and no longer after the bar
  b.Make<TClefData>(kClefBass);
  // The same position 0 that means 71 in the treble clef gives 50 after the bass clef.
  b.Note(0);
  TStaffBuilder t;
  t.Staff->Transposition = -12;
  t.Note(-1);
  TPerformed song({&b, &t});
  std::vector<int> keys;
  for (const TNote& n : song.Notes()) keys.push_back(n.Key);
  // Both staffs start a note at tick 0 and the first staff's comes first: 72, then 72 - 12 = 60.
  // The sharp then gives 73 and, an octave up, 85, and the bar line brings back 84.
  EXPECT_EQ(keys, (std::vector<int>{72, 60, 73, 85, 84, 50}));
}

TEST(NotePerformance, SoundingLengthsAndVelocities) {
  struct Case {
    const char* Name;
    int Duration;
    uint16_t Attributes;
    int Style;
    int Length;
  };
  // A plain note stops short of its value: 192 - 32 = 160, 384 - 48 = 336, 768 - 48 = 720.
  // Staccato leaves a third of an eighth's 96 ticks but a quarter of a half's 384, and a slur
  // lengthens a staccato quarter to 120. Tenuto and the legato style fill the whole value.
  const Case cases[] = {
      {"plain quarter", kDurationQuarter, 0, 0, 160},
      {"half", kDurationHalf, 0, 0, 336},
      {"whole", kDurationWhole, 0, 0, 720},
      {"staccato eighth", kDurationEighth, Bit(TSongNote::Staccato), 0, 32},
      {"staccato half", kDurationHalf, Bit(TSongNote::Staccato), 0, 96},
      {"slurred staccato quarter", kDurationQuarter,
       static_cast<uint16_t>(Bit(TSongNote::Staccato) | Bit(TSongNote::SlurOut)), 0, 120},
      {"tenuto quarter", kDurationQuarter, Bit(TSongNote::Tenuto), 0, 192},
      {"eighth under legato", kDurationEighth, 0, 7, 96},
      {"quarter under staccato style", kDurationQuarter, 0, 18, 48},
  };
  for (const Case& c : cases) {
    // A fresh staff for each case, so that a performance style cannot carry over into the next
    // one.
    TStaffBuilder b;
    if (c.Style) b.Make<TPerformanceStyle>(c.Style);
    b.Note(0, c.Duration, c.Attributes);
    TPerformed song({&b});
    ASSERT_EQ(song.Notes().size(), 1u) << c.Name;
    EXPECT_EQ(song.Notes()[0].End - song.Notes()[0].Start, c.Length) << c.Name;
    EXPECT_EQ(song.Notes()[0].Velocity, 110) << c.Name;
  }

  TStaffBuilder accents;
  TDynamicLevelData& loud = accents.Make<TDynamicLevelData>(6);
  loud.VelocitySet = true;
  loud.Velocity = 100;
  accents.Note(0, kDurationQuarter, Bit(TSongNote::Accent));
  TDynamicLevelData& soft = accents.Make<TDynamicLevelData>(6);
  soft.VelocitySet = true;
  soft.Velocity = 80;
  accents.Note(0, kDurationQuarter, Bit(TSongNote::Accent));
  TPerformed song({&accents});
  ASSERT_EQ(song.Notes().size(), 2u);
  // The accent lifts 80 to 112, but 100 would go past the highest MIDI velocity and stops at 127.
  EXPECT_EQ(song.Notes()[0].Velocity, 127);
  EXPECT_EQ(song.Notes()[1].Velocity, 112);
}

TEST(NotePerformance, GraceNotesTiesAndMutedStaffs) {
  TStaffBuilder b;
  b.Note(0, kDurationQuarter, Bit(TSongNote::Grace));
  b.Note(1, kDurationQuarter, Bit(TSongNote::Grace));
  b.Note(2);
  b.Note(3, kDurationQuarter, Bit(TSongNote::TieOut));
  b.Note(3, kDurationHalf);
  TPerformed song({&b});
  // Each grace takes 24 ticks from the quarter after it, which therefore starts at 48 while the
  // following note keeps its place at 192. The tied pair is one note: the quarter's full 192 ticks
  // plus the 336 a half sounds.
  const std::vector<TNote> expected = {
      {71, 0, 22, 110}, {69, 24, 46, 110}, {67, 48, 190, 110}, {65, 192, 192 + 192 + 336, 110}};
  EXPECT_EQ(song.Notes(), expected);

  TStaffBuilder sixteenth;  // too short to give up its time to the graces
  sixteenth.Note(0, kDurationQuarter, Bit(TSongNote::Grace));
  sixteenth.Note(1, kDurationQuarter, Bit(TSongNote::Grace));
  // A sixteenth lasts 48 ticks, just what two graces of 24 would use up.
  sixteenth.Note(2, kDurationSixteenth);
  TPerformed short_({&sixteenth});
  for (const TNote& n : short_.Notes()) {
    if (n.Key == 67) {
      EXPECT_EQ(n.Start, 0);  // starts with the first grace note
    }
  }

  TStaffBuilder muted;
  // Muting takes away the notes and the patch, but volume, pan and tempo are still sent, and time
  // still runs.
  muted.Staff->Muted = 1;
  muted.Staff->Patch.Program = 5;
  muted.Note(0);
  muted.Make<TTempoData>(90);
  TPerformed quiet({&muted});
  EXPECT_TRUE(quiet.Notes().empty());
  ASSERT_EQ(quiet.OfKind(kMidiTempo).size(), 1u);
  EXPECT_EQ(quiet.OfKind(kMidiTempo)[0].Time, 192);  // the note still moved the time
  EXPECT_EQ(quiet.Controller(7), std::vector<int>{127});
  EXPECT_EQ(quiet.Controller(10), std::vector<int>{64});
  for (const TMidiEvent& e : quiet.Events()) {
    EXPECT_NE(e.Status() & 0xF0, 0xC0);  // no patch
  }
}

TEST(NotePerformance, TiesEndTheKeyThatSounded) {
  const uint16_t tie = Bit(TSongNote::TieOut);
  struct Case {
    const char* Name;
    // Lambdas without captures convert to this pointer type, so the tie bit is passed in as an
    // argument.
    void (*Build)(TStaffBuilder&, uint16_t);
    std::vector<TNote> Played;
  };
  const Case cases[] = {
      {"F tied to F sharp",
       [](TStaffBuilder& b, uint16_t t) {
         // The end must go to key 65, which was started, and not to 66, which the second note is
         // written as.
         b.Note(3, kDurationQuarter, t);
         b.Note(3, kDurationHalf, 0, kAccidentalSharp);
       },
       {{65, 0, 192 + 336, 110}}},
      {"F sharp tied over the bar line that cancels the sharp",
       [](TStaffBuilder& b, uint16_t t) {
         // The tied note after the bar is written as a plain F, yet the F sharp, 66, is the key
         // that sounds on and ends.
         b.Note(3, kDurationQuarter, t, kAccidentalSharp);
         b.Bar();
         b.Note(3);
       },
       {{66, 0, 192 + 160, 110}}},
      {"a chain of three over two accidentals",
       [](TStaffBuilder& b, uint16_t t) {
         // Only the first note of the chain starts a key, 64; the end comes at 384 + 160 = 544,
         // the last note's own sounding length.
         b.Note(3, kDurationQuarter, t, kAccidentalFlat);
         b.Note(3, kDurationQuarter, t, kAccidentalNatural);
         b.Note(3, kDurationQuarter, 0, kAccidentalSharp);
       },
       {{64, 0, 384 + 160, 110}}},
      {"a tie to nothing sounds to the staff's end",
       [](TStaffBuilder& b, uint16_t t) {
         b.Note(0);
         // No later note has this position, so the key is held to the end of the staff at 3 * 192
         // = 576.
         b.Note(2, kDurationQuarter, t);
         b.Note(0);
       },
       {{71, 0, 160, 110}, {67, 192, 576, 110}, {71, 384, 544, 110}}},
      {"a repeat goes back over a tie",
       [](TStaffBuilder& b, uint16_t t) {
         b.Bar(kBarLocalRepeatOpen);
         // Going back ends the key at 192 and starts it again there; the second pass then ties
         // into the note after the repeat, 384 + 160 = 544.
         b.Note(0, kDurationQuarter, t);
         b.Bar(kBarLocalRepeatClose, 2);
         b.Note(0);
       },
       {{71, 0, 192, 110}, {71, 192, 384 + 160, 110}}},
  };
  for (const Case& c : cases) {
    TStaffBuilder b;
    c.Build(b, tie);
    TPerformed song({&b});
    EXPECT_EQ(song.Notes(), c.Played) << c.Name;
    EXPECT_EQ(song.UnmatchedKeys(), "") << c.Name;
  }
}

// Whatever notes, accidentals, ties, chords, repeats and jumps a song holds, every key it
// starts is ended, and nothing ends that was not started.
TEST(NotePerformance, RandomSongsEndEveryKeyTheyStart) {
  // A fixed seed, so a build makes the same songs on each run and the round number in a failure
  // leads back to its song.
  std::mt19937 random(18);
  const auto note = [&random] {
    uint16_t attributes = 0;
    if (random() % 3 == 0) attributes |= Bit(TSongNote::TieOut);
    if (random() % 10 == 0) attributes |= Bit(TSongNote::Grace);
    if (random() % 8 == 0) attributes |= Bit(TSongNote::Staccato);
    // The cast comes before the subtraction because the generator's numbers are unsigned;
    // positions run from -4 to 4.
    return std::make_unique<TMusicNote>(static_cast<int>(random() % 9) - 4,
                                        static_cast<int>(random() % 6), attributes,
                                        static_cast<int>(random() % 6));
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<TStaffBuilder> staffs(2);
    for (TStaffBuilder& b : staffs) {
      // Two channels and five transpositions for two staffs make it likely that both sound the
      // same key on the same channel.
      b.Staff->Channel = static_cast<int>(random() % 2);
      b.Staff->Transposition = static_cast<int>(random() % 5);
      for (int run = 1 + static_cast<int>(random() % 12); run > 0; --run) {
        for (int n = static_cast<int>(random() % 6); n > 0; --n) {
          if (random() % 4 == 0) {
            auto chord = std::make_unique<TChordData>();
            for (int k = 0; k < 3; ++k) {
              // Passed by reference: a refused note stays owned by this pointer and is freed at
              // the end of the loop body.
              std::unique_ptr<TMusicNote> member = note();
              chord->AddNote(member);  // a note the chord refuses is dropped
            }
            b.Add(std::move(chord));
          } else {
            b.Add(note());
          }
        }
        test::AddRandomFlowItems(b, random, static_cast<int>(random() % 3));
      }
    }
    std::vector<TStaffBuilder*> parts;
    // The vector has its final size by now, so these pointers stay valid.
    for (TStaffBuilder& b : staffs) parts.push_back(&b);
    TPerformed song(parts);
    EXPECT_EQ(song.UnmatchedKeys(), "") << "round " << round;
  }
}

TEST(ExpressionPerformance, KeysTimesAndPatches) {
  // The sharps are counted in their order, starting from F: without F, the C and G of the second
  // call count for nothing.
  EXPECT_EQ(TKeyData::KeyValue(0b1100100, 0), 3);   // F, C, G
  EXPECT_EQ(TKeyData::KeyValue(0b1000100, 0), 0);   // C and G without F
  EXPECT_EQ(TKeyData::KeyValue(0, 0b0010010), -2);  // B and E flat

  TStaffBuilder b;
  // The constructor takes the flats first and KeyValue the sharps first. This is a key of one
  // sharp, and (0b0010010, 0) below has B and E flat, hence the -2.
  b.Make<TKeyData>(0, 0b0100000);
  b.Make<TTimeSignatureData>(3, 2);
  b.Note(0);
  b.Make<TKeyData>(0, 0b0100000);            // the same key again: nothing
  b.Make<TTimeSignatureData>(3, 2);          // likewise
  b.Make<TKeyData>(0b0010010, 0);            // a new key
  b.Make<TPatchData>().Patch = {0, 300, 0};  // program 0 sends nothing
  TPatchData& patch = b.Make<TPatchData>();
  // Bank 300 is split into 2 * 128 + 44 for controllers 0 and 32, and program 20 goes out as 19
  // because MIDI counts programs from 0.
  patch.Patch = {1, 300, 20};
  TPerformed song({&b});
  ASSERT_EQ(song.OfKind(kMidiKeySignature).size(), 2u);
  EXPECT_EQ(song.OfKind(kMidiKeySignature)[1].KeySharps(), -2);
  EXPECT_EQ(song.OfKind(kMidiTimeSignature).size(), 1u);
  EXPECT_EQ(song.Controller(0), std::vector<int>{2});
  EXPECT_EQ(song.Controller(32), std::vector<int>{44});
  int programs = 0;
  for (const TMidiEvent& e : song.Events())
    if ((e.Status() & 0xF0) == 0xC0 && e.IsChannelMessage()) {
      ++programs;
      EXPECT_EQ(e.Data1(), 19);
    }
  EXPECT_EQ(programs, 1);
}

TEST(ExpressionPerformance, TempoAndVelocitySweeps) {
  TStaffBuilder b;
  b.Make<TTempoData>(100);
  // The sweep runs to the next tempo, 768 ticks away and 20 beats per minute faster. One step per
  // beat per minute falls every 768 / 20 = 38.4 ticks, so the first, to 101, comes at 38.
  b.Make<TTempoVariance>(kTempoAccelerando);
  for (int i = 0; i < 4; ++i) b.Note(0);
  b.Make<TTempoData>(120);
  TPerformed song({&b});
  const std::vector<TMidiEvent> tempos = song.OfKind(kMidiTempo);
  ASSERT_EQ(tempos.size(), 21u);  // 100, 19 steps, 120
  EXPECT_EQ(tempos[1].Time, 38);
  // MIDI stores a tempo as whole microseconds per quarter note, so the division drops the
  // fraction.
  EXPECT_EQ(tempos[1].TempoMicroseconds(), 60000000u / 101);
  EXPECT_EQ(tempos[19].TempoMicroseconds(), 60000000u / 119);

  TStaffBuilder c;
  TDynamicLevelData& start = c.Make<TDynamicLevelData>(3);
  start.VelocitySet = true;
  start.Velocity = 60;
  c.Make<TDynamicVariance>(0);
  c.Note(0);
  c.Note(0);
  TDynamicLevelData& end = c.Make<TDynamicLevelData>(3);
  end.VelocitySet = true;
  end.Velocity = 100;
  c.Note(0);
  TPerformed swell({&c});
  std::vector<int> velocities;
  for (const TNote& n : swell.Notes()) velocities.push_back(n.Velocity);
  // The second note lies halfway between the two levels: 60 + (100 - 60) / 2 = 80. The third
  // follows the new level and takes its 100.
  EXPECT_EQ(velocities, (std::vector<int>{60, 80, 100}));
}

TEST(ExpressionPerformance, MultiPointControllers) {
  TStaffBuilder b;
  TGenericControl& absolute = b.Make<TGenericControl>();
  absolute.ControllerKind = kControlExpression;
  // Point 1 stays disabled. Without a sweep it is passed over and point 2 still sends its 90.
  absolute.PointEnabled[0] = absolute.PointEnabled[2] = 1;
  absolute.PointValue[0] = 10;
  absolute.PointOffset[2] = 1;
  absolute.PointValue[2] = 90;
  TGenericControl& sweep = b.Make<TGenericControl>();
  sweep.ControllerKind = kControlModulationWheel;
  sweep.SweepMode = 1;
  sweep.SweepStep = 10;
  sweep.PointEnabled[0] = sweep.PointEnabled[2] = 1;
  sweep.PointValue[0] = 5;
  TGenericControl& ramp = b.Make<TGenericControl>();
  ramp.ControllerKind = kControlBalance;
  ramp.SweepMode = 1;
  // From 0 to 100 in steps of 20 makes six values, both ends included. They are sent although the
  // staff has no note to fill the quarter.
  ramp.SweepStep = 20;
  ramp.PointEnabled[0] = ramp.PointEnabled[1] = 1;
  ramp.PointValue[0] = 0;
  ramp.PointOffset[1] = 1;  // one quarter later
  ramp.PointValue[1] = 100;
  TPerformed song({&b});
  EXPECT_EQ(song.Controller(11), (std::vector<int>{10, 90}));
  EXPECT_EQ(song.Controller(1), std::vector<int>{5});  // a sweep stops at a disabled point
  EXPECT_EQ(song.Controller(8), (std::vector<int>{0, 20, 40, 60, 80, 100}));
}

TEST(ScorePerformer, StartEventsSlicesAndPositions) {
  TStaffBuilder empty;
  // A staff without notes still sends its patch at the start; bank 129 is 1 * 128 + 1, so both
  // bank controllers get 1.
  empty.Staff->Patch = {1, 129, 41};
  TStaffBuilder longer;
  longer.Staff->Channel = 3;
  for (int i = 0; i < 8; ++i) longer.Note(0, kDurationHalf);
  TPerformed song({&empty, &longer});
  EXPECT_EQ(song.Controller(0), std::vector<int>{1});
  EXPECT_EQ(song.Controller(32), std::vector<int>{1});
  EXPECT_EQ(song.Notes().size(), 8u);
  EXPECT_EQ(song.Notes().back().Start, 7 * 384);
  for (const TMidiEvent& e : song.Events()) {
    if (e.IsNoteStart()) {
      EXPECT_EQ(e.Channel(), 3);
    }
  }

  // Generating has run the player to the end; attaching again puts it back at the beginning. Seek
  // then tells whether a position changed.
  song.Player.Attach(&song.Score);
  EXPECT_TRUE(song.Player.Seek(0));  // the staffs' opening bars are passed at once
  // Item 0 is the opening bar, so the first note is item 1.
  EXPECT_EQ(song.Player.CurrentPosition(1).first, 1);
  EXPECT_FALSE(song.Player.Seek(383));  // inside the first note: it stays current
  EXPECT_TRUE(song.Player.Seek(384));   // at its end: the next one
  EXPECT_EQ(song.Player.CurrentPosition(1).first, 2);
  EXPECT_EQ(song.Player.LastPosition(1).first, 1);
  // The eight halves end at tick 3072; past that, each staff reports -1.
  EXPECT_TRUE(song.Player.Seek(100000));
  EXPECT_EQ(song.Player.CurrentPosition(1).first, -1);
  EXPECT_EQ(song.Player.CurrentPosition(0).first, -1);
}

TEST(ScorePerformer, GenerationStopsAtOverflow) {
  TStaffBuilder b;
  // Each note gives a start and an end, 6000 events, and the staff's volume and pan make 6002.
  for (int i = 0; i < 3000; ++i) b.Note(i % 7, kDurationSixtyfourth);
  TMusicScore score;
  score.AddStaff(std::move(b.Staff));
  AuditScore(score, true);
  TScoreMidiPlayer player;
  player.Attach(&score);
  TMidiSongEventBuf buffer(0);
  buffer.Allocate(2);  // room for 2048 events of the 6002
  player.Generate(buffer);
  EXPECT_TRUE(buffer.Overflowed());
  EXPECT_EQ(buffer.Count(), 2048);
}

// Past so many repeats a staff stops repeating: a song that needed more does not play
// whole and says so, as a full buffer does; one that needed fewer plays whole.
TEST(ScorePerformer, RepeatsRefusedAtTheLimitAreReported) {
  // The limit lies between the two totals, so one song stays under it and the other passes it. A
  // count of 255 means 255 passes, of which 254 are repeats.
  for (const int sections : {60, 65}) {  // 254 repeats each: 15,240 and 16,510
    SCOPED_TRACE(sections);
    TStaffBuilder b;
    for (int s = 0; s < sections; ++s) {
      b.Bar(kBarLocalRepeatOpen);
      b.Note(s % 9 - 4, kDurationSixtyfourth);
      b.Bar(kBarLocalRepeatClose, 255);
    }
    TMusicScore score;
    score.AddStaff(std::move(b.Staff));
    AuditScore(score, true);
    TScoreMidiPlayer player;
    player.Attach(&score);
    TMidiSongEventBuf buffer(16);
    player.Generate(buffer);
    EXPECT_EQ(buffer.Overflowed(), sections == 65);
    // The buffer was not full, so the flag above comes from the refused repeats alone.
    EXPECT_LT(buffer.Count(), kMidiMaxEvents);
  }
}

}  // namespace
}  // namespace ql
