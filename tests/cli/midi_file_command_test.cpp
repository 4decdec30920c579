#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "smf_writer.h"
#include "song_writer.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace ql {
namespace {

using test::TRun;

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

TEST(MidiFileCommands, AMidiFileThatCannotBeRead) {
  test::TTempDir dir;
  const std::string missing = dir.File("gone.mid");
  const TRun run = RunTool(dir, "info " + missing);
  EXPECT_EQ(run.Exit, 1);
  EXPECT_NE(run.Err.find("There was a problem reading the file!"), std::string::npos) << run.Err;
  EXPECT_EQ(RunTool(dir, "events " + missing).Exit, 1);
}

}  // namespace
}  // namespace ql
