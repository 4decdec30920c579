#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "smf_writer.h"
#include "song_writer.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace ql {
namespace {

using test::TRun;

// Characters of UTF-8 text, as the columns of a terminal count these.
int DisplayWidthOf(const std::string& text) {
  int width = 0;
  for (unsigned char c : text) width += (c & 0xC0) != 0x80;
  return width;
}

TRun RunTool(const test::TTempDir& dir, const std::string& args) {
  return test::RunShell(std::string(QLPLAYER_CLI) + " " + args, dir.File("stderr.txt"));
}

test::SmfBytes TwoNoteSong() {
  test::TSmfTrackWriter conductor;
  conductor.Text(0, 3, "Kleine Nachtmusik").Text(0, 2, "(c) 1787").Tempo(0, 500000).EndOfTrack();
  test::TSmfTrackWriter melody;
  melody.NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60).NoteOn(0, 0, 64, 90).NoteOff(96, 0, 64);
  melody.EndOfTrack();
  return test::WriteSmf(1, 96, {conductor.bytes(), melody.bytes()});
}

TEST(MidiFileCommands, InfoAndEventsOfAMidiFile) {
  test::TTempDir dir;
  // The extension decides, in any case; ".rmi" files hold the song after a RIFF header.
  const std::string mid = dir.File("song.MID");
  const std::string rmi = dir.File("song.rmi");
  test::WriteFile(mid, TwoNoteSong());
  test::WriteFile(rmi, test::WrapRmid(TwoNoteSong()));
  for (const std::string& path : {mid, rmi}) {
    SCOPED_TRACE(path);
    const TRun info = RunTool(dir, "info " + path + " --json");
    ASSERT_EQ(info.Exit, 0) << info.Err;
    EXPECT_NE(info.Out.find("\"title\":\"Kleine Nachtmusik\""), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("\"copyright1\":\"(c) 1787\""), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("\"midi\":{\"format\":1,\"tracks\":2,\"division\":96}"),
              std::string::npos)
        << info.Out;

    // 96 file ticks are a quarter: 192 of the song's.
    const TRun events = RunTool(dir, "events " + path);
    ASSERT_EQ(events.Exit, 0) << events.Err;
    EXPECT_NE(events.Out.find("0 0 0 144 60 100\n"), std::string::npos) << events.Out;
    EXPECT_NE(events.Out.find("192 0 0 144 64 90\n"), std::string::npos) << events.Out;
    EXPECT_NE(events.Out.find("# events "), std::string::npos);
  }
}

TEST(MidiFileCommands, ItemsOfEachStaffInEitherNotation) {
  test::TTempDir dir;
  const std::string mid = dir.File("song.mid");
  test::WriteFile(mid, TwoNoteSong());
  // Two quarters, C then E: after the clef and the time signature, a note of code 2 at 0.
  const char* kFirstNote =
      "{\"type\":8,\"tick\":0,\"ticks\":192,\"code\":2,\"dotted\":false,\"triplet\":false,"
      "\"grace\":false,\"keys\":[60],\"positions\":[6],\"tie_in\":false,\"tie_out\":false,"
      "\"clef\":0}";
  for (const char* mode : {"", " --readable"}) {
    SCOPED_TRACE(mode);
    const TRun info = RunTool(dir, "info " + mid + " --json --items" + mode);
    ASSERT_EQ(info.Exit, 0) << info.Err;
    EXPECT_NE(info.Out.find(kFirstNote), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("{\"type\":0,\"tick\":0,\"ticks\":0,\"clef\":0}"), std::string::npos);
    EXPECT_NE(info.Out.find(*mode ? "\"notation\":\"Readable\"" : "\"notation\":\"Exact\""),
              std::string::npos);
  }
  // The readable notation names the unnamed staff after its instrument.
  const TRun text = RunTool(dir, "info " + mid + " --readable");
  EXPECT_NE(text.Out.find("Notation:   Readable"), std::string::npos) << text.Out;
  EXPECT_NE(text.Out.find("Acoustic Grand Piano"), std::string::npos) << text.Out;
  // The list is part of the JSON description only.
  EXPECT_EQ(RunTool(dir, "info " + mid + " --items").Exit, 2);
}

// 300 tracks of 401 events each: only the first 256 play, and the tool says so as it
// says it of a full buffer.
TEST(MidiFileCommands, TracksThatAreNotPlayedAreReported) {
  test::TTempDir dir;
  std::vector<test::SmfBytes> tracks;
  for (int i = 0; i < 300; ++i) {
    test::TSmfTrackWriter t;
    t.Event(0, {static_cast<uint8_t>(0xC0 | i % 16), static_cast<uint8_t>(i % 128)});
    for (int n = 0; n < 200; ++n)
      t.NoteOn(0, i % 16, 40 + n % 40, 90).NoteOff(24, i % 16, 40 + n % 40);
    tracks.push_back(t.bytes());
  }
  const std::string path = dir.File("many.mid");
  test::WriteFile(path, test::WriteSmf(1, 96, tracks));
  const TRun events = RunTool(dir, "events " + path);
  ASSERT_EQ(events.Exit, 0) << events.Err;
  EXPECT_NE(events.Err.find("Midi Data Overflow Detected. Not all of the song will play."),
            std::string::npos)
      << events.Err;
  EXPECT_NE(events.Out.find("# events 102656 overflow 1\n"), std::string::npos);
}

// The header texts of a MIDI file show without the line break after a copyright's CR, in
// the text and the JSON, as the window shows them.
TEST(MidiFileCommands, HeaderTextsShowWithoutLineEnds) {
  test::TTempDir dir;
  test::TSmfTrackWriter conductor;
  conductor.Text(0, 3, "Night Song\r\n").Text(0, 2, "(c) 2001\r\nAll rights reserved\r\n");
  conductor.EndOfTrack();
  const std::string path = dir.File("night.mid");
  test::WriteFile(path, test::WriteSmf(1, 96, {conductor.bytes()}));
  const TRun text = RunTool(dir, "info " + path);
  EXPECT_NE(text.Out.find("Title:      Night Song\nCopyright:  (c) 2001\n"
                          "Copyright:  All rights reserved\n"),
            std::string::npos)
      << text.Out;
  const TRun json = RunTool(dir, "info --json " + path);
  EXPECT_NE(json.Out.find("\"title\":\"Night Song\",\"author\":\"\",\"copyright1\":\"(c) "
                          "2001\",\"copyright2\":\"All rights reserved\""),
            std::string::npos)
      << json.Out;
}

// 300 tracks of one note each make more staffs than a score shows: the tool says so as it
// says it of a full buffer, and the description counts those left out.
TEST(MidiFileCommands, StaffsLeftOutAreReported) {
  test::TTempDir dir;
  std::vector<test::SmfBytes> tracks;
  for (int i = 0; i < 300; ++i) {
    test::TSmfTrackWriter t;
    t.NoteOn(0, i % 16, 60, 90).NoteOff(96, i % 16, 60);
    tracks.push_back(t.bytes());
  }
  const std::string path = dir.File("wide.mid");
  test::WriteFile(path, test::WriteSmf(1, 96, tracks));
  const std::string said = "qlplayer-cli: " + path +
                           ": Too Many Staffs Detected. Only 254 of the 300 staffs will show. "
                           "(Midi Display Warning)\n";
  for (const char* mode : {"", " --readable"}) {
    SCOPED_TRACE(mode);
    TRun run = RunTool(dir, "info " + path + " --json" + mode);
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Err, said);
    EXPECT_NE(run.Out.find("\"staffs_left_out\":46}"), std::string::npos) << run.Out;
    run = RunTool(dir, "info " + path + mode);
    EXPECT_NE(run.Out.find("Staffs:     254 (46 more left out)\n"), std::string::npos) << run.Out;
  }
  const TRun render = RunTool(dir, "render " + path + " " + dir.File("wide.png"));
  EXPECT_EQ(render.Exit, 0) << render.Err;
  EXPECT_EQ(render.Err, said);
  // A file within the limit has none left out.
  test::WriteFile(dir.File("two.mid"), TwoNoteSong());
  const TRun described = RunTool(dir, "info " + dir.File("two.mid") + " --json");
  EXPECT_NE(described.Out.find("\"staffs_left_out\":0}"), std::string::npos) << described.Out;
  EXPECT_TRUE(described.Err.empty()) << described.Err;
}

// A header's track count above 32767 is a count, not a negative number, and the tracks
// it promises are read.
TEST(MidiFileCommands, AHeaderOf40000TracksIsReadAsSuch) {
  test::TTempDir dir;
  test::TSmfTrackWriter last;
  last.NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60);
  std::vector<test::SmfBytes> tracks(40000);
  tracks.back() = last.bytes();
  const std::string path = dir.File("wide.mid");
  test::WriteFile(path, test::WriteSmf(1, 96, tracks));
  const TRun info = RunTool(dir, "info " + path + " --json");
  ASSERT_EQ(info.Exit, 0) << info.Err;
  EXPECT_NE(info.Out.find("\"midi\":{\"format\":1,\"tracks\":40000,\"division\":96}"),
            std::string::npos)
      << info.Out;
  const TRun events = RunTool(dir, "events " + path);
  ASSERT_EQ(events.Exit, 0) << events.Err;
  EXPECT_NE(events.Out.find("0 0 0 144 60 100\n"), std::string::npos) << events.Out;
  EXPECT_NE(events.Out.find("# events 2 overflow 0\n"), std::string::npos) << events.Out;
}

// Names in UTF-8 show as UTF-8 and line up by what a terminal shows; the title of a file
// without one comes from its UTF-8 name, in which a backslash is no folder separator.
TEST(MidiFileCommands, Utf8NamesAndTitles) {
  test::TTempDir dir;
  test::TSmfTrackWriter conductor;
  conductor.Tempo(0, 500000).EndOfTrack();
  test::TSmfTrackWriter clarinet;
  clarinet.Text(0, 3, "B\xE2\x99\xAD Clarinet").NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60);
  clarinet.EndOfTrack();
  test::TSmfTrackWriter horn;
  horn.Text(0, 3, "Horn in F").NoteOn(0, 1, 60, 100).NoteOff(96, 1, 60).EndOfTrack();
  const std::string path = dir.File(
      "Ch\xC5\x93ur\\pi\xC3\xA8"
      "ce.mid");  // Chœur\pièce
  test::WriteFile(path, test::WriteSmf(1, 96, {conductor.bytes(), clarinet.bytes(), horn.bytes()}));

  const TRun info = RunTool(dir, "info '" + path + "'");
  ASSERT_EQ(info.Exit, 0) << info.Err;
  EXPECT_NE(info.Out.find("Title:      Ch\xC5\x93ur\\pi\xC3\xA8"
                          "ce\n"),
            std::string::npos)
      << info.Out;
  const auto clarinetLine = info.Out.find("B\xE2\x99\xAD Clarinet");
  const auto hornLine = info.Out.find("Horn in F");
  ASSERT_NE(clarinetLine, std::string::npos) << info.Out;
  ASSERT_NE(hornLine, std::string::npos) << info.Out;
  // The group column starts at the same column on both lines: the flat takes one.
  const auto column = [&](std::size_t at) {
    const std::size_t start = info.Out.rfind('\n', at) + 1;
    const std::string before = info.Out.substr(start, info.Out.find(" group ", at) - start);
    return DisplayWidthOf(before);
  };
  EXPECT_EQ(column(clarinetLine), column(hornLine)) << info.Out;

  const TRun json = RunTool(dir, "info '" + path + "' --json");
  EXPECT_NE(json.Out.find("\"name\":\"B\xE2\x99\xAD Clarinet\""), std::string::npos) << json.Out;
}

TEST(MidiFileCommands, AMidiFileThatCannotBeRead) {
  test::TTempDir dir;
  const std::string missing = dir.File("gone.mid");
  const TRun run = RunTool(dir, "info " + missing);
  EXPECT_EQ(run.Exit, 1);
  EXPECT_NE(run.Err.find("There was a problem reading the file!"), std::string::npos) << run.Err;
  EXPECT_EQ(RunTool(dir, "events " + missing).Exit, 1);
}

// A converted song as info describes it: the file's name as its title, and the staff's
// items as the conversion made them.
TEST(MidiFileCommands, InfoListsTheConvertedStaffs) {
  test::TTempDir dir;
  test::TSmfTrackWriter conductor;
  conductor.Tempo(0, 500000).EndOfTrack();
  test::TSmfTrackWriter piano;
  piano.NoteOn(0, 0, 60, 100).NoteOff(192, 0, 60).NoteOn(0, 0, 64, 100).NoteOff(192, 0, 64);
  piano.EndOfTrack();
  const std::string path = dir.File("two.mid");
  test::WriteFile(path, test::WriteSmf(1, 192, {conductor.bytes(), piano.bytes()}));
  const TRun run = RunTool(dir, "info " + path + " --json");
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_NE(run.Out.find("\"title\":\"two\""), std::string::npos) << run.Out;
  // Boundary bar, clef, time signature, the two quarters, the half rest that completes
  // the bar, and the closing bar.
  EXPECT_NE(run.Out.find("\"staffs\":[{\"name\":\"Staff\""), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("\"types\":[2,0,5,8,8,9,2],\"ticks\":768"), std::string::npos) << run.Out;
}

// What the terminal says of damaged files and of files that are none: one line for a file
// read only in part, the reader's lines with their byte offsets under --verbose, the problem
// message and exit 1 for text named .mid.
TEST(MidiFileCommands, TheToolSaysWhatTheReaderFound) {
  test::TTempDir dir;
  test::SmfBytes cut = TwoNoteSong();
  cut.resize(cut.size() - 6);
  const std::string cutPath = dir.File("cut.mid");
  test::WriteFile(cutPath, cut);
  const std::string page = "<html><body>Not found</body></html>\n";
  const std::string pagePath = dir.File("page.mid");
  test::WriteFile(pagePath, test::SmfBytes(page.begin(), page.end()));

  TRun run = RunTool(dir, "events " + cutPath + " >/dev/null");
  EXPECT_EQ(run.Exit, 0);
  EXPECT_EQ(run.Err, "qlplayer-cli: " + cutPath +
                         ": damaged; only part of it could be read: Premature error detected at "
                         "byte " +
                         std::to_string(cut.size()) + " (--verbose lists every problem)\n");

  run = RunTool(dir, "--verbose info " + cutPath + " >/dev/null");
  EXPECT_EQ(run.Exit, 0);
  EXPECT_NE(run.Err.find(cutPath + ": Error["), std::string::npos) << run.Err;
  EXPECT_NE(
      run.Err.find("damaged; only part of it could be read: Premature error detected at byte " +
                   std::to_string(cut.size()) + "\n"),
      std::string::npos)
      << run.Err;

  run = RunTool(dir, "info " + pagePath);
  EXPECT_EQ(run.Exit, 1);
  EXPECT_TRUE(run.Out.empty());
  EXPECT_EQ(run.Err, "qlplayer-cli: " + pagePath +
                         ": There was a problem reading the file! (not a MIDI file: no MThd "
                         "header)\n");
}

}  // namespace
}  // namespace ql
