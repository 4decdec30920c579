// What practice plays, from writer-made songs: the range, its passes, the tempo, the staffs'
// mix, the transposition and the clicks, each against the song's own performance.

#include "session/practice/practice_build.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "example_records.h"
#include "loaded_song.h"
#include "notation/bar_line.h"
#include "session/open_file.h"
#include "session/practice/song_time.h"
#include "session/song_buffer.h"
#include "temp_dir.h"

namespace ql {
namespace {

using test::examples::Bar;
using test::examples::kRev;
using test::examples::Time;
using test::examples::TN;

// One started note, reduced to what a listener could tell apart. The defaulted comparison covers
// all four fields, so comparing two vectors of these checks the order and the number of notes as
// well as their values.
struct TNote {
  int Time, Channel, Key, Velocity;
  friend bool operator==(const TNote&, const TNote&) = default;
};

// Picks the note starts in the half-open window from `from` up to but not including `to`, in
// buffer order. A note on a range's last tick boundary therefore belongs to the next range, and
// the ends of notes are left to LeftOn.
std::vector<TNote> NotesOf(const std::vector<TMidiEvent>& events, int from = 0,
                           int to = INT32_MAX) {
  std::vector<TNote> notes;
  for (const TMidiEvent& e : events)
    if (e.IsNoteStart() && e.Time >= from && e.Time < to)
      notes.push_back({e.Time, e.Channel(), e.Data1(), e.Data2()});
  return notes;
}

// Keys still sounding after the events.
int LeftOn(const std::vector<TMidiEvent>& events) {
  // Counts starts per channel and key instead of keeping a flag, since two staffs can share a
  // channel. An end with no start before it is ignored, so it can't go below zero and hide a note
  // left on elsewhere.
  std::map<std::pair<int, int>, int> on;
  for (const TMidiEvent& e : events) {
    if (e.IsNoteStart()) ++on[{e.Channel(), e.Data1()}];
    if (e.IsNoteEnd() && on[{e.Channel(), e.Data1()}] > 0) --on[{e.Channel(), e.Data1()}];
  }
  int left = 0;
  for (const auto& [key, count] : on) left += count;
  return left;
}

// Flattens the buffer's blocks into one vector, so that the tests can compare whole songs with ==.
std::vector<TMidiEvent> EventsOf(const TMidiSongEventBuf& buffer) {
  std::vector<TMidiEvent> events;
  for (int i = 0; i < buffer.Count(); ++i) events.push_back(buffer.EventAt(i));
  return events;
}

// Four bars of four quarters on each staff, each bar a step higher; the staffs named Upper
// and Lower share channel 0, Drums plays on channel 9.
test::Bytes FourBars(std::vector<test::Bytes> extraInBarTwo = {}, int extraBar = 1) {
  test::TSongSpec song;
  const auto staff = [&](const char* name, int channel, int base, bool extra) {
    test::TStaffSpec spec;
    spec.Name = name;
    spec.Channel = channel;
    spec.Items = {Time(4, 2)};
    for (int bar = 0; bar < 4; ++bar) {
      if (bar > 0) spec.Items.push_back(Bar());
      // The extra records go after the bar line and before the bar's first note, on the Upper
      // staff only. `extraBar` counts from 0: the default 1 means bar 2, and 2 means bar 3.
      if (bar == extraBar && extra)
        spec.Items.insert(spec.Items.end(), extraInBarTwo.begin(), extraInBarTwo.end());
      for (int beat = 0; beat < 4; ++beat) spec.Items.push_back(TN(base - bar));
    }
    return spec;
  };
  // Upper and Lower stay six staff positions apart in every bar, so the two never strike the same
  // key at the same time although they share channel 0. StaffOfNote depends on this.
  song.Staffs = {staff("Upper", 0, 0, true), staff("Lower", 0, 6, false),
                 staff("Drums", 9, 2, false)};
  return test::WriteSong(song);
}

class PracticeBuildTest : public ::testing::Test {
 protected:
  // Performs the loaded score twice by separate ways: into Song, the plain performance, and into
  // Source, the input for practice. The ASSERT leaves only this helper, not the calling test.
  void Load(const test::Bytes& bytes) {
    Loaded = test::LoadSongBytes(Dir, bytes);
    ASSERT_TRUE(Loaded.Score);
    Song = NewSongBuffer();
    PerformScore(*Loaded.Score, *Song);
    Source = PracticeSourceOfScore(*Loaded.Score);
  }
  // Runs the steps in the order a caller needs: the settings by themselves, then the range against
  // the song's bars, then the build into a fresh buffer. The checks are EXPECTs because a fatal
  // ASSERT can't be used in a function that returns a value.
  std::vector<TMidiEvent> Build(const TPracticeSettings& settings,
                                TPracticeTimeline* line = nullptr) {
    EXPECT_EQ(CheckPracticeSettings(settings), "");
    std::string error;
    EXPECT_TRUE(PracticeRange(Source, settings, &error)) << error;
    const auto out = NewSongBuffer();
    const TPracticeTimeline built = BuildPractice(Source, settings, {}, *out);
    if (line) *line = built;
    return EventsOf(*out);
  }
  // Finds a note's staff by time, channel and key, because the event itself carries only the
  // channel. Source.StaffOf runs parallel to Source.Events, one entry per index. The velocity
  // isn't compared, the first match wins, and -1 means no such note.
  int StaffOfNote(const TNote& note) const {
    for (std::size_t i = 0; i < Source.Events.size(); ++i) {
      const TMidiEvent& e = Source.Events[i];
      if (e.IsNoteStart() && e.Time == note.Time && e.Channel() == note.Channel &&
          e.Data1() == note.Key)
        return Source.StaffOf[i];
    }
    return -1;
  }

  // Declared first, so the directory is destroyed after the members that were loaded through it.
  test::TTempDir Dir;
  test::TLoadedSong Loaded;
  std::unique_ptr<TMidiSongEventBuf> Song;
  TPracticeSource Source;
};

// The other tests take their expected notes from Source.Events, so this one ties that list to the
// song's ordinary performance.
TEST_F(PracticeBuildTest, TheSourceIsTheSongBufferEventForEvent) {
  Load(FourBars());
  EXPECT_EQ(Source.Events, EventsOf(*Song));
  EXPECT_EQ(Source.Bars.FirstBar(), 1);
  EXPECT_EQ(Source.Bars.LastBar(), 4);
}

TEST_F(PracticeBuildTest, EveryDefaultGivesTheSongBufferByteForByte) {
  std::vector<std::string> files;
  for (const char* name : {"evening-canon.qlc", "little-etude.qlc", "old-hundredth.qlc",
                           "old-hundredth.mid", "repeats-and-signs.qlc"})
    files.push_back(std::string(QL_EXAMPLES_DIR) + "/" + name);
  for (const std::string& path : files) {
    const auto events = NewSongBuffer();
    TOpenedFile file = OpenFile(path, {.Notation = true, .Events = events.get()});
    ASSERT_TRUE(file.Opened()) << path;
    // A song file gives its source from the score; other kinds, such as the .mid example, give it
    // from the events read on opening.
    const TPracticeSource source = file.Kind == TFileKind::SongFile
                                       ? PracticeSourceOfScore(*file.Score)
                                       : PracticeSourceOfEvents(*events, file.Score.get());
    const auto out = NewSongBuffer();
    BuildPractice(source, TPracticeSettings{}, {}, *out);
    // Has to hold before the loop, which reads the same block numbers from both buffers. LastUsed
    // is an index, not a count, hence the <= below. The memcmp takes in whole blocks, including
    // whatever lies behind the last event.
    ASSERT_EQ(out->LastUsed(), events->LastUsed()) << path;
    for (int b = 0; b <= events->LastUsed(); ++b)
      EXPECT_EQ(std::memcmp(out->Block(b), events->Block(b), sizeof(TSingleMidiBuf)), 0)
          << path << " block " << b;
  }
}

TEST_F(PracticeBuildTest, ARangePlaysItsBarssNotesAsOftenAsAsked) {
  Load(FourBars());
  struct Case {
    int From, To, Passes;
  };
  // A middle range, the first bar alone, the last bar alone, the whole song and a range up to the
  // end.
  for (const Case c : {Case{2, 3, 3}, Case{1, 1, 2}, Case{4, 4, 1}, Case{1, 4, 2}, Case{3, 4, 1}}) {
    TPracticeSettings settings;
    settings.FromBar = c.From;
    settings.ToBar = c.To;
    settings.Passes = c.Passes;
    // Bars count from 1 and last 768 ticks, four quarters of 192. Bars 2 to 3 give start 768 and
    // end 2304.
    const int start = (c.From - 1) * 768;
    const int end = c.To * 768;
    std::vector<TNote> expected;
    for (int pass = 0; pass < c.Passes; ++pass)
      for (TNote note : NotesOf(Source.Events, start, end)) {
        // Moves the range's start to time 0 and sets the passes end to end. For bars 2 to 3, a
        // note at 768 lands on 0, 1536 and 3072 in the three passes.
        note.Time += pass * (end - start) - start;
        expected.push_back(note);
      }
    const std::vector<TMidiEvent> out = Build(settings);
    EXPECT_EQ(NotesOf(out), expected) << c.From << "-" << c.To << " x" << c.Passes;
    EXPECT_EQ(LeftOn(out), 0) << c.From << "-" << c.To;
  }
}

// The tempo changes only the tempo events, never the ticks: the notes must match exactly, and only
// their time in microseconds doubles.
TEST_F(PracticeBuildTest, HalfTempoDoublesEveryInterval) {
  Load(FourBars());
  TPracticeSettings settings;
  settings.TempoPercent = 50;
  const std::vector<TMidiEvent> out = Build(settings);
  const TSongTime plain(Source.Events);
  const TSongTime slow(out);
  const std::vector<TNote> before = NotesOf(Source.Events);
  const std::vector<TNote> after = NotesOf(out);
  ASSERT_EQ(before, after);  // the same notes at the same song positions
  for (const TNote& note : before)
    EXPECT_EQ(slow.MicrosecondsAt(note.Time), 2 * plain.MicrosecondsAt(note.Time));
}

// Upper and Lower share a channel, so a mix that worked by channel would fail here; notes have to
// be told apart by their staff.
TEST_F(PracticeBuildTest, TheMixTakesOnlyItsStaffsNotes) {
  Load(FourBars());
  const std::vector<TNote> song = NotesOf(Source.Events);
  struct Case {
    const char* What;
    TStaffMix Upper, Lower;
    int Heard;         // the staff whose notes remain, -1 for both of channel 0
    int LowerPercent;  // the velocity of Lower's notes, in percent
  };
  const Case cases[] = {
      {"mute Upper", {.Mute = true}, {}, 1, 100},
      {"solo Lower", {}, {.Solo = true}, 1, 100},
      {"mute Lower", {}, {.Mute = true}, 0, 100},
      {"Lower at 50%", {}, {.VolumePercent = 50}, -1, 50},
  };
  for (const Case& c : cases) {
    TPracticeSettings settings;
    settings.Staffs = {c.Upper, c.Lower, {}};
    std::vector<TNote> expected;
    for (TNote note : song) {
      const int staff = StaffOfNote(note);
      // Drops the silenced one of the two staffs on channel 0. Drums is staff 2 and passes this
      // line, so muting Upper or Lower leaves it playing.
      if (staff <= 1 && c.Heard >= 0 && staff != c.Heard) continue;
      if (staff == 2 && c.Lower.Solo) continue;  // a solo silences every other staff
      // Rounds to the nearest whole velocity, halves upward: at 50 percent, 91 gives (4550 + 50) /
      // 100 = 46. At 100 percent the value is unchanged.
      if (staff == 1) note.Velocity = (note.Velocity * c.LowerPercent + 50) / 100;
      expected.push_back(note);
    }
    const std::vector<TMidiEvent> out = Build(settings);
    EXPECT_EQ(NotesOf(out), expected) << c.What;
    EXPECT_EQ(LeftOn(out), 0) << c.What;
    // Nothing but notes changes.
    std::vector<TMidiEvent> others, songOthers;
    // Tempos, controllers and programs have to survive even for a muted staff, since the other
    // staff on its channel still needs them.
    for (const TMidiEvent& e : out)
      if (!e.IsNoteStart() && !e.IsNoteEnd()) others.push_back(e);
    for (const TMidiEvent& e : Source.Events)
      if (!e.IsNoteStart() && !e.IsNoteEnd()) songOthers.push_back(e);
    EXPECT_EQ(others, songOthers) << c.What;
  }
}

// A rehearsal track's voice to one side: its channel's pan is the setting's from the start,
// the song's own pan there is gone, and the other channels keep theirs.
TEST_F(PracticeBuildTest, APanSettingTakesTheStaffsChannel) {
  Load(FourBars());
  TPracticeSettings settings;
  // Only Lower gets a pan, but the setting acts on channel 0 and so on Upper too. The loop doesn't
  // look at the time, so a later pan event anywhere in the song would show up as an extra pair and
  // fail the comparison.
  settings.Staffs = {{}, {.Pan = 88}, {}};
  std::vector<std::pair<int, int>> pans;  // channel, value at time 0
  for (const TMidiEvent& e : Build(settings))
    if (e.IsChannelMessage() && e.MessageType() == kMidiController && e.Data1() == 10)
      pans.emplace_back(e.Channel(), e.Data2());
  EXPECT_EQ(pans, (std::vector<std::pair<int, int>>{{0, 88}, {9, 64}}));
}

TEST_F(PracticeBuildTest, TransposeShiftsEveryKeyButTheDrums) {
  Load(FourBars());
  for (const int semitones : {3, -12, 12}) {
    TPracticeSettings settings;
    settings.Transpose = semitones;
    std::vector<TNote> expected = NotesOf(Source.Events);
    // Channel 9 is the drum channel, where a key selects an instrument and not a pitch. LeftOn
    // below also proves that the ends move with their starts: an end left on the old key would
    // leave the shifted one sounding.
    for (TNote& note : expected)
      if (note.Channel != 9) note.Key += semitones;
    const std::vector<TMidiEvent> out = Build(settings);
    EXPECT_EQ(NotesOf(out), expected) << semitones;
    EXPECT_EQ(LeftOn(out), 0) << semitones;
  }
}

TEST_F(PracticeBuildTest, ACountInIsOneBarOfClicksBeforeTheSong) {
  Load(FourBars());
  TPracticeSettings settings;
  settings.CountIn = true;
  const std::vector<TMidiEvent> out = Build(settings);
  // A bar of four quarters gives clicks at 0, 192, 384 and 576, the first with its own key and
  // velocity. The song then starts 768 ticks later.
  std::vector<TNote> expected = {{0, 9, kClickKeyFirstBeat, kClickVelocityFirstBeat},
                                 {192, 9, kClickKeyOtherBeat, kClickVelocityOtherBeat},
                                 {384, 9, kClickKeyOtherBeat, kClickVelocityOtherBeat},
                                 {576, 9, kClickKeyOtherBeat, kClickVelocityOtherBeat}};
  for (TNote note : NotesOf(Source.Events)) {
    note.Time += 768;
    expected.push_back(note);
  }
  std::vector<TNote> got = NotesOf(out);
  // Both lists are sorted by time alone, and stably, so notes on the same tick keep their order
  // and that order is still compared.
  std::stable_sort(got.begin(), got.end(),
                   [](const TNote& a, const TNote& b) { return a.Time < b.Time; });
  std::stable_sort(expected.begin(), expected.end(),
                   [](const TNote& a, const TNote& b) { return a.Time < b.Time; });
  EXPECT_EQ(got, expected);
}

TEST_F(PracticeBuildTest, TheMetronomeClicksEveryBeatOfTheRange) {
  Load(FourBars());
  TPracticeSettings settings;
  settings.Metronome = true;
  settings.FromBar = 2;
  settings.ToBar = 3;
  settings.Passes = 2;
  std::vector<int> clicks;
  // The Drums staff plays on channel 9 as well, so a click is recognised by its key and velocity
  // together.
  for (const TNote& note : NotesOf(Build(settings)))
    if ((note.Key == kClickKeyFirstBeat && note.Velocity == kClickVelocityFirstBeat) ||
        (note.Key == kClickKeyOtherBeat && note.Velocity == kClickVelocityOtherBeat))
      clicks.push_back(note.Time);
  std::vector<int> expected;
  // Two bars played twice make 16 beats, from 0 to 2880. The clicks aren't sorted, so they must
  // also come in time order, across the seam between the passes too.
  for (int beat = 0; beat < 16; ++beat) expected.push_back(beat * 192);
  EXPECT_EQ(clicks, expected);
}

// Bar 2 repeated: the play order is 1, 2, 2, 3, and bar 3 starts at the fourth bar's time.
TEST_F(PracticeBuildTest, BarsAreCountedAsThePlayOrderFirstReachesThem) {
  test::TSongSpec song;
  test::TStaffSpec staff;
  staff.Items = {Time(4, 2)};
  for (int bar = 0; bar < 3; ++bar) {
    if (bar == 1) staff.Items.push_back(Bar(kBarLocalRepeatOpen));
    if (bar == 2) staff.Items.push_back(Bar(kBarLocalRepeatClose, 2));
    for (int beat = 0; beat < 4; ++beat) staff.Items.push_back(TN(-bar));
  }
  song.Staffs = {staff};
  Load(test::WriteSong(song));
  std::vector<std::pair<int, int>> passes;
  for (const TBarPass& pass : Source.Bars.Passes()) passes.emplace_back(pass.Bar, pass.Start);
  EXPECT_EQ(passes, (std::vector<std::pair<int, int>>{{1, 0}, {2, 768}, {2, 1536}, {3, 2304}}));
  std::string error;
  // Bar 2 is played at 768 and again at 1536, but the range covers its first pass only.
  const auto range = Source.Bars.Range(2, 2, &error);
  ASSERT_TRUE(range);
  EXPECT_EQ(range->Start, 768);
  EXPECT_EQ(range->End, 1536);
  EXPECT_EQ(Source.Bars.FirstStart(3), 2304);
}

// A tempo mark and a patch in bar 2: starting at bar 3 sends both first.
TEST_F(PracticeBuildTest, StartingLaterSendsWhatIsInForceThere) {
  Load(FourBars({test::TempoRecord(kRev, {.Tempo = 90, .TempoBase = 2}),
                 test::PatchRecord(kRev, {.Program = 41})}));
  TPracticeSettings settings;
  settings.FromBar = 3;
  settings.TempoPercent = 50;
  const std::vector<TMidiEvent> out = Build(settings);
  std::optional<uint32_t> tempo;
  std::optional<int> program;
  for (const TMidiEvent& e : out) {
    // Events come in time order, so this stops after the opening tick. A later event at time 0
    // overwrites an earlier one, which leaves the value in force when the first note sounds.
    if (e.Time != 0) break;
    if (e.Kind() == kMidiTempo) tempo = e.TempoMicroseconds();
    if (e.IsChannelMessage() && e.MessageType() == kMidiProgramChange && e.Channel() == 0)
      program = e.Data1();
  }
  // Half tempo means twice the microseconds per quarter. The division comes first: 60000000 / 90
  // gives 666666, doubled 1333332, where doubling first would give 1333333.
  EXPECT_EQ(tempo, 2 * (kMicrosecondsPerMinute / 90));
  ASSERT_TRUE(program);
  EXPECT_EQ(*program, 40);  // programs count from 1 in the song, from 0 on the wire
}

// A tempo mark where the count-in's bar starts: the clicks go at that tempo, not at the one
// before it that the chase sends (the song's first, halved).
TEST_F(PracticeBuildTest, ACountInClicksAtTheTempoWhereItStarts) {
  Load(FourBars({test::TempoRecord(kRev, {.Tempo = 90, .TempoBase = 2})}, 2));
  TPracticeSettings settings;
  settings.FromBar = 3;
  settings.CountIn = true;
  settings.TempoPercent = 50;
  std::optional<uint32_t> tempo;
  for (const TMidiEvent& e : Build(settings)) {
    if (e.Time > 0) break;
    // Several tempos may stand at time 0; the last one counts, and it must be bar 3's own.
    if (e.Kind() == kMidiTempo) tempo = e.TempoMicroseconds();
  }
  EXPECT_EQ(tempo, kMicrosecondsPerMinute / 90 * 2);
}

TEST_F(PracticeBuildTest, BadRangesAndValuesAreRefusedWithAReason) {
  Load(FourBars());
  struct Case {
    TPracticeSettings Settings;
    const char* Says;
  };
  const auto range = [](int from, int to) {
    TPracticeSettings s;
    s.FromBar = from;
    s.ToBar = to;
    return s;
  };
  const auto tempo = [](int percent) {
    TPracticeSettings s;
    s.TempoPercent = percent;
    return s;
  };
  TPracticeSettings high;
  high.Transpose = 13;
  // Values just outside the limits: the song has bars 1 to 4, the tempo goes from 25 to 200 and
  // the transposition up to 12. The helpers leave the other settings at their defaults, so one
  // thing is wrong at a time.
  const Case cases[] = {
      {range(5, 5), "there is no bar 5"},      {range(0, 2), "there is no bar 0"},
      {range(3, 2), "before its start"},       {tempo(24), "tempo must be 25 to 200"},
      {tempo(201), "tempo must be 25 to 200"}, {high, "transposition must be -12 to +12"},
  };
  for (const Case& c : cases) {
    std::string error = CheckPracticeSettings(c.Settings);
    // Settings that pass by themselves must then be refused against the song's bars, as bar 5 is
    // here. A refusal without a reason fails too, because the text isn't found in an empty string.
    if (error.empty()) {
      EXPECT_FALSE(PracticeRange(Source, c.Settings, &error));
    }
    EXPECT_NE(error.find(c.Says), std::string::npos) << error;
  }
}

// Needs no song or fixture: the map is made directly from a length of 4000 ticks, and asking for a
// second bar is refused.
TEST(PracticeBuild, ASongWithoutBarLinesIsBarOne) {
  const TBarMap map = TBarMap::Whole(4000);
  EXPECT_EQ(map.FirstBar(), 1);
  EXPECT_EQ(map.LastBar(), 1);
  std::string error;
  EXPECT_TRUE(map.Range(1, 1, &error));
  EXPECT_FALSE(map.Range(2, 2, &error));
}

}  // namespace
}  // namespace ql
