#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "mixed_items.h"
#include "note_records_writer.h"
#include "perform/score_player.h"
#include "signature_records_writer.h"
#include "song_writer.h"
#include "songfile/song_reader.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace ql {
namespace {

using test::Bytes;
using test::TSongSpec;
using test::TStaffSpec;

constexpr int kRev = 15;
constexpr char kOverflowWarning[] = "Midi Data Overflow Detected. Not all of the song will play.";

using test::RunShell;
using test::TRun;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class CliTest : public ::testing::Test {
 protected:
  TRun Run(const std::string& args) {
    std::filesystem::create_directories(Dir.path() / "tmp");
    return RunShell("TMPDIR=" + Dir.File("tmp") + " " + QLPLAYER_CLI + " " + args,
                    Dir.File("stderr.txt"));
  }

  std::string Song(const std::string& name, const TSongSpec& spec) {
    const std::string path = Dir.File(name);
    test::WriteFile(path, test::WriteSong(spec));
    return path;
  }

  test::TTempDir Dir;
};

// Item records that the tests put together.
Bytes Quarter(int position) {
  return test::MusicNoteRecord(kRev, position, 0, 2);
}
Bytes TenutoQuarter(int position) {
  test::TNoteFields note;
  note.Position = position;
  note.AttributeWord = test::kFileTenuto;
  return test::MusicNoteRecord(kRev, note);
}
Bytes Half(int position) {
  return test::MusicNoteRecord(kRev, position, 0, 1);
}
Bytes Bar(int style, int repeatCount = 1) {
  return test::BarLineRecord(kRev, style, repeatCount);
}
Bytes Ending(int endings) {
  return test::SpecialEndingRecord(kRev, {.Endings = endings});
}
Bytes Pause(int kind, int quarters) {
  return test::TempoVarianceRecord(kRev, {.Kind = kind, .PauseLength = quarters});
}
Bytes Tempo(int bpm) {
  return test::TempoRecord(kRev, {.Tempo = bpm});
}
enum : int { kBreathMark = 0, kFermata = 1 };
enum : int {
  kDoubleBar = 1,
  kLocalOpen = 4,
  kLocalClose = 5,
  kMasterOpen = 6,
  kMasterClose = 7,
};
// Note-name sets of a key signature: bit 0 is A, bit 6 is G.
constexpr int kNameA = 1 << 0, kNameB = 1 << 1, kNameC = 1 << 2, kNameE = 1 << 4, kNameF = 1 << 5;

using EventsCommand = CliTest;

// The exact lines for a small song: two staffs on two ports, the start events of each,
// signatures, a tempo, a breath mark and notes that interleave at equal times.
TEST_F(EventsCommand, PrintsEveryEventOfTheSongInPlayingOrder) {
  TSongSpec spec;
  TStaffSpec melody;
  melody.Volume = 100;
  melody.Items = {test::KeyRecord(kRev, {.Flats = kNameB | kNameE | kNameA}),
                  test::TimeSignatureRecord(kRev, {.Beats = 3, .BeatValue = 2}),
                  Tempo(90),
                  Quarter(0),
                  Pause(kBreathMark, 2),
                  Quarter(-1)};
  TStaffSpec bass;
  bass.Channel = 9;
  bass.Device = 1;
  bass.BankSelect = 1;
  bass.Bank = 130;
  bass.Program = 5;
  bass.Items = {Half(0)};
  spec.Staffs = {melody, bass};
  TRun run = Run("events " + Song("two.qlc", spec));
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  // Payload bytes print unsigned: three flats are 0xFFFD; 90 bpm is 666,666 microseconds,
  // low byte first.
  EXPECT_EQ(run.Out,
            "0 0 0 176 7 100\n"
            "0 0 0 176 10 64\n"
            "0 0 1 185 0 1\n"
            "0 0 1 185 32 2\n"
            "0 0 1 201 4 0\n"
            "0 0 1 185 7 127\n"
            "0 0 1 185 10 64\n"
            "0 3 0 253 255 0\n"
            "0 2 0 3 2 0\n"
            "0 1 0 42 44 10\n"
            "0 0 0 144 70 110\n"
            "0 0 1 153 71 110\n"
            "160 0 0 144 70 0\n"
            "192 4 0 2 0 0\n"
            "192 0 0 144 72 110\n"
            "336 0 1 153 71 0\n"
            "352 0 0 144 72 0\n"
            "# events 17 overflow 0\n");
}

// Repeats are followed: |: A :|| 1. B :|| 2. C || plays A B A C, then a local repeat of
// count 3 plays D three times.
TEST_F(EventsCommand, FollowsRepeatsAndEndings) {
  TSongSpec spec;
  TStaffSpec staff;
  staff.Items = {Bar(kMasterOpen),  Quarter(0),  Ending(1),          Quarter(-1),
                 Bar(kMasterClose), Ending(2),   Quarter(-2),        Bar(kDoubleBar),
                 Bar(kLocalOpen),   Quarter(-3), Bar(kLocalClose, 3)};
  spec.Staffs = {staff};
  TRun run = Run("events " + Song("repeats.qlc", spec));
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(run.Out,
            "0 0 0 176 7 127\n"
            "0 0 0 176 10 64\n"
            "0 0 0 144 71 110\n"
            "160 0 0 144 71 0\n"
            "192 0 0 144 72 110\n"
            "352 0 0 144 72 0\n"
            "384 0 0 144 71 110\n"
            "544 0 0 144 71 0\n"
            "576 0 0 144 74 110\n"
            "736 0 0 144 74 0\n"
            "768 0 0 144 76 110\n"
            "928 0 0 144 76 0\n"
            "960 0 0 144 76 110\n"
            "1120 0 0 144 76 0\n"
            "1152 0 0 144 76 110\n"
            "1312 0 0 144 76 0\n"
            "# events 16 overflow 0\n");
}

// Over several blocks of the buffer and every port slot the player's own buffer comes out
// line for line: nothing skipped at a block's edge, every field where the contract puts it.
TEST_F(EventsCommand, MatchesThePlayersBufferAcrossBlocks) {
  TSongSpec spec;
  for (int s = 0; s < 4; ++s) {
    TStaffSpec staff;
    staff.Channel = s * 5;
    staff.Device = s * 3;  // 9 keeps its low three bits: port 1
    staff.Program = s * 20;
    staff.Items = test::MixedItems(kRev, 1500, static_cast<unsigned>(s + 7));
    spec.Staffs.push_back(staff);
  }
  const std::string path = Song("mixed.qlc", spec);

  TLoadInfo info;
  std::unique_ptr<TMusicScore> score = LoadSong(path.c_str(), info);
  ASSERT_TRUE(score);
  TMidiSongEventBuf buffer(16);
  buffer.Allocate(16);
  buffer.Reset();
  TScoreMidiPlayer player;
  player.Attach(score.get());
  player.Generate(buffer);
  ASSERT_GT(buffer.Count(), 3 * 1024);
  std::string expected;
  for (int i = 0; i < buffer.Count(); ++i) {
    const TMidiEvent e = buffer.EventAt(i);
    expected += std::to_string(e.Time) + " " + std::to_string(e.KindPort >> 4) + " " +
                std::to_string(e.KindPort & 0x0F);
    for (int b = 0; b < 3; ++b) expected += " " + std::to_string(unsigned{e.Payload[b]});
    expected += "\n";
  }
  expected += "# events " + std::to_string(buffer.Count()) + " overflow 0\n";

  TRun run = Run("events " + path);
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_TRUE(run.Out == expected) << "the tool's lines differ from the player's buffer";
}

// More notes than the buffer holds: 8 staffs of 270 notes repeated 255 times. Both
// commands warn, still put out the million events that were kept, in order, and succeed.
TEST_F(EventsCommand, KeepsWhatFitsAndWarnsOnOverflow) {
  TSongSpec spec;
  for (int s = 0; s < 8; ++s) {
    TStaffSpec staff;
    staff.Channel = s;
    staff.Items.push_back(Bar(kLocalOpen));
    for (int n = 0; n < 270; ++n) staff.Items.push_back(Quarter(-(n % 9)));
    staff.Items.push_back(Bar(kLocalClose, 255));
    spec.Staffs.push_back(staff);
  }
  const std::string path = Song("long.qlc", spec);

  TRun run = Run("events " + path);
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_NE(run.Err.find(kOverflowWarning), std::string::npos) << run.Err;
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 1048577u);
  EXPECT_EQ(lines.back(), "# events 1048576 overflow 1");
  long previous = 0;
  std::size_t outOfOrder = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const long time = std::strtol(lines[i].c_str(), nullptr, 10);
    outOfOrder += time < previous;
    previous = time;
  }
  EXPECT_EQ(outOfOrder, 0u);

  const std::string out = Dir.File("long.mid");
  TRun exported = Run("export-midi " + path + " " + out);
  ASSERT_EQ(exported.Exit, 0) << exported.Err;
  EXPECT_NE(exported.Err.find(kOverflowWarning), std::string::npos) << exported.Err;
  EXPECT_EQ(ReadAll(out).substr(0, 4), "MThd");
}

struct TExitCase {
  const char* Args;  // SONG, BAD, OUT and DIR stand for paths in the test's directory
  int Exit;
};

TEST_F(EventsCommand, ExitCodes) {
  TSongSpec spec;
  spec.Staffs = {TStaffSpec{}};
  const std::string song = Song("song.qlc", spec);
  const std::string bad = Dir.File("bad.qlc");
  test::WriteFile(bad, Bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'n', 'g'});
  const TExitCase cases[] = {
      {"events", 2},
      {"events SONG BAD SONG", 1},
      {"events --all", 2},
      {"events DIR/missing.qlc", 1},
      {"events BAD", 1},
      {"events SONG", 0},
      {"export-midi SONG", 2},
      {"export-midi SONG OUT extra", 2},
      {"export-midi -x SONG", 2},
      {"export-midi SONG SONG", 2},  // would replace the song with its own export
      {"export-midi DIR/missing.qlc OUT", 1},
      {"export-midi BAD OUT", 1},
      {"export-midi SONG DIR/no/such/dir/out.mid", 1},
      {"export-midi SONG OUT", 0},
  };
  const Bytes songBytes = test::WriteSong(spec);
  for (const TExitCase& c : cases) {
    std::string args;
    std::istringstream words(c.Args);
    for (std::string word; words >> word;) {
      if (word == "SONG")
        word = song;
      else if (word == "BAD")
        word = bad;
      else if (word == "OUT")
        word = Dir.File("out.mid");
      else if (word.rfind("DIR/", 0) == 0)
        word = Dir.File(word.substr(4));
      args += (args.empty() ? "" : " ") + word;
    }
    std::filesystem::remove(Dir.File("out.mid"));
    TRun run = Run(args);
    EXPECT_EQ(run.Exit, c.Exit) << c.Args << "\n" << run.Err;
    if (c.Exit != 0) {
      EXPECT_FALSE(run.Err.empty()) << c.Args;
      EXPECT_FALSE(std::filesystem::exists(Dir.File("out.mid"))) << c.Args;
    }
    EXPECT_EQ(ReadAll(song), std::string(songBytes.begin(), songBytes.end())) << c.Args;
  }
}

using ExportMidiCommand = CliTest;

// A file that fails to be written leaves nothing behind, and an existing file is either
// replaced whole or left alone.
TEST_F(ExportMidiCommand, ReplacesTheOutputWholeOrNotAtAll) {
  TSongSpec spec;
  TStaffSpec staff;
  staff.Items = {Quarter(0), Quarter(-1)};
  spec.Staffs = {staff};
  const std::string song = Song("song.qlc", spec);
  const std::string fresh = Dir.File("fresh.mid");
  ASSERT_EQ(Run("export-midi " + song + " " + fresh).Exit, 0);
  const std::string image = ReadAll(fresh);

  // An older, longer file of that name: nothing of it may remain.
  const std::string out = Dir.File("out.mid");
  std::ofstream(out, std::ios::binary) << std::string(100000, 'x');
  TRun replaced = Run("export-midi " + song + " " + out);
  ASSERT_EQ(replaced.Exit, 0) << replaced.Err;
  EXPECT_TRUE(ReadAll(out) == image);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(std::filesystem::status(out).permissions(),
            static_cast<std::filesystem::perms>(0666 & ~mask));

  // A song that cannot be used does not touch it.
  const std::string bad = Dir.File("bad.qlc");
  test::WriteFile(bad, Bytes{1, 2, 3});
  EXPECT_EQ(Run("export-midi " + bad + " " + out).Exit, 1);
  EXPECT_TRUE(ReadAll(out) == image);

  // The name is taken by a directory: the new file cannot be put in place, and its
  // temporary copy goes again.
  const std::filesystem::path taken = Dir.path() / "taken";
  std::filesystem::create_directories(taken / "inside");
  TRun failed = Run("export-midi " + song + " " + taken.string());
  EXPECT_EQ(failed.Exit, 1);
  EXPECT_NE(failed.Err.find("Is a directory"), std::string::npos) << failed.Err;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Dir.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"bad.qlc", "fresh.mid", "out.mid", "song.qlc",
                                             "stderr.txt", "taken", "tmp"}));
}

// Reads a MIDI file with mido and prints what it holds, one fact a line, so that the test
// compares text: the header, each track's port and framing, the meta events of the
// conductor track, and every note as port, channel, key, start and end in ticks.
constexpr char kMidoReader[] = R"(import sys
import mido

song = mido.MidiFile(sys.argv[1])
print('header', song.type, song.ticks_per_beat, len(song.tracks))
notes = []
held = {}
for number, track in enumerate(song.tracks):
    now = 0
    port = None
    messages = 0
    for message in track:
        now += message.time
        if message.type == 'midi_port':
            port = message.port
        elif message.type == 'set_tempo':
            print('meta', number, now, 'tempo', message.tempo)
        elif message.type == 'time_signature':
            print('meta', number, now, 'time_signature', message.numerator,
                  message.denominator, message.clocks_per_click,
                  message.notated_32nd_notes_per_beat)
        elif message.type == 'key_signature':
            print('meta', number, now, 'key', message.key)
        if message.is_meta:
            continue
        messages += 1
        key = (port, message.channel, getattr(message, 'note', None))
        if message.type == 'note_on' and message.velocity > 0:
            held.setdefault(key, []).append(now)
        elif message.type in ('note_on', 'note_off'):
            if held.get(key):
                notes.append(key + (held[key].pop(0), now))
            else:
                print('unmatched note end', key, now)
    print('track', number, 'port', '-' if port is None else port, 'first', track[0].type,
          'last', track[-1].type, 'end', now, 'channel_messages', messages)
for note in sorted(notes):
    print('note', *note)
for key, starts in held.items():
    for start in starts:
        print('unended note', key, start)
)";

bool MidoAvailable() {
  return std::system("/usr/bin/python3 -c 'import mido' >/dev/null 2>&1") == 0;
}

// What the file must hold, worked out from the `events` lines: a pause moves everything
// after it in the buffer later by its length in quarters, notes pair start with end.
struct TExpectedFile {
  std::vector<std::string> Meta;
  std::vector<std::string> Notes;
  std::map<int, int> Messages;  // channel messages by port
  long End = 0;                 // of the last event or pause
};

std::string KeyName(int sharps, bool minor) {
  static const char* const kMajor[] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                       "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
  static const char* const kMinor[] = {"Abm", "Ebm", "Bbm", "Fm",  "Cm",  "Gm",  "Dm", "Am",
                                       "Em",  "Bm",  "F#m", "C#m", "G#m", "D#m", "A#m"};
  return (minor ? kMinor : kMajor)[sharps + 7];
}

TExpectedFile FromEventLines(const std::string& out) {
  TExpectedFile file;
  std::map<std::tuple<int, int, int>, std::vector<long>> held;
  std::vector<std::tuple<int, int, int, long, long>> notes;
  long shift = 0;
  for (const std::string& line : Lines(out)) {
    if (line.rfind("#", 0) == 0) continue;
    long time;
    int kind, port, b4, b5, b6;
    std::istringstream(line) >> time >> kind >> port >> b4 >> b5 >> b6;
    const long at = time + shift;
    switch (kind) {
      case 0: {
        ++file.Messages[port];
        const int type = b4 & 0xF0;
        const auto key = std::make_tuple(port, b4 & 0x0F, b5);
        if (type == 0x90 && b6 > 0) {
          held[key].push_back(at);
        } else if (type == 0x80 || type == 0x90) {
          if (held[key].empty()) {
            ADD_FAILURE() << "a note end without a start: " << line;
            break;
          }
          notes.emplace_back(port, b4 & 0x0F, b5, held[key].front(), at);
          held[key].erase(held[key].begin());
        }
        break;
      }
      case 1:
        file.Meta.push_back("meta 0 " + std::to_string(at) + " tempo " +
                            std::to_string(b4 | b5 << 8 | b6 << 16));
        break;
      case 2:
        file.Meta.push_back("meta 0 " + std::to_string(at) + " time_signature " +
                            std::to_string(b4) + " " + std::to_string(1 << b5) + " 24 8");
        break;
      case 3:
        file.Meta.push_back(
            "meta 0 " + std::to_string(at) + " key " +
            KeyName(std::clamp<int>(static_cast<int16_t>(b4 | b5 << 8), -7, 7), b6 == 1));
        break;
      case 4:
        shift += (b4 | b5 << 8) * 192L;
        break;
    }
    file.End = std::max(file.End, time + shift);
  }
  std::sort(notes.begin(), notes.end());
  for (const auto& [port, channel, key, on, off] : notes)
    file.Notes.push_back("note " + std::to_string(port) + " " + std::to_string(channel) + " " +
                         std::to_string(key) + " " + std::to_string(on) + " " +
                         std::to_string(off));
  return file;
}

std::vector<std::string> StartingWith(const std::vector<std::string>& lines,
                                      const std::string& prefix) {
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0) kept.push_back(line);
  return kept;
}

// An independent reader finds in the exported file the notes, tempos and signatures of
// the `events` output at the same times, later by the pauses before them, and the file's
// framing: format 1, 192 ticks, a conductor track, one track per port that starts with
// its port, an end on every track.
TEST_F(ExportMidiCommand, AnIndependentReaderFindsTheSameNotesAtTheSameTimes) {
  if (!MidoAvailable())
    GTEST_SKIP() << "needs /usr/bin/python3 with mido (Debian package python3-mido)";
  TSongSpec spec;
  TStaffSpec melody;
  melody.Items = {test::KeyRecord(kRev, {.Sharps = kNameF | kNameC}),
                  test::TimeSignatureRecord(kRev, {.Beats = 3, .BeatValue = 2}),
                  Tempo(100),
                  TenutoQuarter(0),       // sounds to 192, the time of the breath mark
                  Pause(kBreathMark, 2),  // what follows it is heard 384 ticks later
                  Quarter(-1),
                  Quarter(-2),
                  Bar(kMasterOpen),
                  Quarter(-3),
                  Pause(kFermata, 1),  // a tick into the half note: it sounds longer
                  Half(-4),
                  Bar(kMasterClose),
                  Tempo(60),
                  Quarter(1)};
  TStaffSpec second;
  second.Channel = 3;
  second.Device = 2;
  second.Program = 20;
  second.Items = {Half(2),
                  Bar(kLocalOpen),
                  Quarter(3),
                  Quarter(4),
                  Bar(kLocalClose, 2),
                  Half(5),
                  test::KeyRecord(kRev, {.Flats = kNameB}),
                  Half(6)};
  spec.Staffs = {melody, second};
  const std::string song = Song("export.qlc", spec);

  TRun events = Run("events " + song);
  ASSERT_EQ(events.Exit, 0) << events.Err;
  const TExpectedFile expected = FromEventLines(events.Out);
  ASSERT_EQ(expected.Messages.size(), 2u);
  const std::string out = Dir.File("export.mid");
  TRun exported = Run("export-midi " + song + " " + out);
  ASSERT_EQ(exported.Exit, 0) << exported.Err;

  const std::string script = Dir.File("read_midi.py");
  std::ofstream(script) << kMidoReader;
  TRun read = RunShell("/usr/bin/python3 " + script + " " + out, Dir.File("python.txt"));
  ASSERT_EQ(read.Exit, 0) << read.Err;
  const std::vector<std::string> lines = Lines(read.Out);
  EXPECT_EQ(StartingWith(lines, "header"), std::vector<std::string>{"header 1 192 3"});
  // Every track lasts as long as the song does.
  const std::string end = std::to_string(expected.End);
  EXPECT_EQ(
      StartingWith(lines, "track"),
      (std::vector<std::string>{
          "track 0 port - first key_signature last end_of_track end " + end + " channel_messages 0",
          "track 1 port 0 first midi_port last end_of_track end " + end + " channel_messages " +
              std::to_string(expected.Messages.at(0)),
          "track 2 port 2 first midi_port last end_of_track end " + end + " channel_messages " +
              std::to_string(expected.Messages.at(2)),
      }));
  EXPECT_EQ(StartingWith(lines, "meta"), expected.Meta);
  EXPECT_EQ(StartingWith(lines, "note"), expected.Notes);
  EXPECT_EQ(StartingWith(lines, "un"), std::vector<std::string>{});
  // Worked out by hand: the tenuto quarter ends at the breath mark but before it, so it
  // is not moved; the quarter after the breath mark is played at 192 and heard at 576;
  // the half note under the fermata starts at 768, before the pause a tick later, so only
  // its end moves by the fermata too.
  const auto heard = [&](const std::string& times) {
    return std::any_of(expected.Notes.begin(), expected.Notes.end(), [&](const std::string& n) {
      return n.rfind("note 0 0 ", 0) == 0 && n.ends_with(times);
    });
  };
  EXPECT_TRUE(heard(" 0 192"));
  EXPECT_TRUE(heard(" 576 736"));
  EXPECT_TRUE(heard(" 1152 1680"));
}

}  // namespace
}  // namespace ql
