#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

#include "../import/import_test_support.h"
#include "perform/midi_buffer.h"
#include "platform/terminal_ui.h"
#include "recording_ui.h"
#include "session/open_file.h"
#include "song_writer.h"
#include "temp_dir.h"

namespace ql::test {
namespace {

// A format 1 file at 192 ticks a quarter. The first track holds nothing but a tempo of 500000
// microseconds a quarter, 120 beats a minute, so it gives no staff of its own.
SmfBytes TwoTracks() {
  TSmfTrackWriter conductor;
  conductor.Tempo(0, 500000).EndOfTrack();
  TSmfTrackWriter piano = Melody({{0, 60, 192}, {0, 64, 192}});
  return WriteSmf(1, 192, {conductor.bytes(), piano.bytes()});
}

// Says yes at the first poll, so a long task is cancelled as soon as it asks.
class TCancellingUi : public TRecordingUi {
 public:
  bool LongTaskCancelled() override { return true; }
};

TEST(OpenFile, ShapesTheConvertedSong) {
  TTempDir dir;
  const std::string path = dir.File("Moonlight.sonata.mid");
  WriteFile(path, TwoTracks());
  TRecordingUi ui;
  TMidiSongEventBuf buffer(16);
  TOpenedFile opened = OpenFile(path, {.Events = &buffer});
  ASSERT_EQ(opened.Result, TOpenResult::Opened);
  const TMusicScore& score = *opened.Score;
  EXPECT_STREQ(score.Title, "Moonlight.sonata");  // the name without folder and extension
  ASSERT_EQ(score.StaffCount(), 1);               // the conductor staff is gone
  EXPECT_STREQ(score.GetStaff(0)->StaffName, "Staff");
  // A MIDI file has no place for these view settings, so the values must come from opening or
  // converting it.
  EXPECT_EQ(score.ViewStaffSpace, 6);
  EXPECT_EQ(score.ShowStaffNames, 1);
  EXPECT_EQ(score.MeasureNumberStyle, 3);
  EXPECT_EQ(score.MeasureNumberInterval, 3);
  EXPECT_EQ(buffer.Count(), 5);  // the file's own events: a tempo and two notes
  EXPECT_EQ(ui.WaitCursorDepth, 0);
  EXPECT_TRUE(ui.Messages.empty());
}

TEST(OpenFile, TheReadableNotationIsAskedForAndReported) {
  TTempDir dir;
  const std::string path = dir.File("tune.mid");
  WriteFile(path, TwoTracks());
  TRecordingUi ui;
  TMidiSongEventBuf exactEvents(16);
  TMidiSongEventBuf readableEvents(16);
  // No Conversion is given here, and the result must be Exact: the readable notation has to be
  // asked for.
  const TOpenedFile exact = OpenFile(path, {.Events = &exactEvents});
  const TOpenedFile readable =
      OpenFile(path, {.Events = &readableEvents, .Conversion = {TMidiNotation::Readable}});
  ASSERT_TRUE(exact.Opened() && readable.Opened());
  EXPECT_EQ(exact.Notation, TMidiNotation::Exact);
  EXPECT_EQ(readable.Notation, TMidiNotation::Readable);
  EXPECT_STREQ(readable.Score->GetStaff(0)->StaffName, "Acoustic Grand Piano");
  EXPECT_EQ(readable.Score->StaffCount(), 1);
  // Either way the file plays its own events.
  EXPECT_EQ(EventsOf(readableEvents), EventsOf(exactEvents));
}

// A file that does not open is named in full, however it was given: "in/trunc.qlc" says
// little in a box that the person reads long after typing it.
TEST(OpenFile, MessagesNameTheFileInFull) {
  TTempDir dir;
  std::filesystem::create_directories(dir.path() / "in");
  WriteFile(dir.File("in/trunc.qlc"), Bytes{});
  const std::string full = dir.path().string() + "/in/";
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  struct Case {
    std::string Path;
    std::string Named;
  };
  for (const Case& c :
       {Case{"in/trunc.qlc", full + "trunc.qlc"}, Case{"./in/../in/trunc.qlc", full + "trunc.qlc"},
        Case{"in/gone.mid", full + "gone.mid"}}) {
    SCOPED_TRACE(c.Path);
    TRecordingUi ui;
    EXPECT_EQ(OpenFile(c.Path).Result, TOpenResult::Unusable);
    ASSERT_EQ(ui.Messages.size(), 1u);
    const bool midi = c.Path.ends_with(".mid");
    // A song file's text names the file on its first line, the reason below it.
    const std::string& named = midi ? ui.Messages[0].Caption : ui.Messages[0].Text;
    EXPECT_EQ(named.substr(0, named.find('\n')), c.Named);
  }
  std::filesystem::current_path(here);
}

TEST(OpenFile, UnreadableAndCancelledMidiFiles) {
  TTempDir dir;
  TMidiSongEventBuf buffer(16);
  // One event goes in beforehand. The count of 1 at the end shows that none of the three failures
  // below cleared the buffer or added to it.
  buffer.AddTempo(0, 100);
  {
    TRecordingUi ui;
    const std::string missing = dir.File("missing.mid");
    EXPECT_EQ(OpenFile(missing, {.Events = &buffer}).Result, TOpenResult::Unusable);
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_EQ(ui.Messages[0].Text, "There was a problem reading the file!");
    EXPECT_EQ(ui.Messages[0].Caption, missing);
  }
  {
    TCancellingUi ui;
    const std::string path = dir.File("song.mid");
    WriteFile(path, TwoTracks());
    TOpenedFile opened = OpenFile(path, {.Events = &buffer});
    EXPECT_EQ(opened.Result, TOpenResult::Cancelled);
    EXPECT_FALSE(opened.Score);
    EXPECT_EQ(ui.WaitCursorDepth, 0);
  }
  {
    // Cancelled while the file is read, through the reading's own receiver.
    struct TCancelReading : TProgressReceiver {
      bool Cancelled(uint64_t, uint64_t) override { return true; }
    } cancel;
    TRecordingUi ui;
    // The file is still there from the block above, since both share dir.
    const std::string path = dir.File("song.mid");
    const TOpenedFile opened = OpenFile(path, {.Events = &buffer, .Progress = &cancel});
    EXPECT_EQ(opened.Result, TOpenResult::Cancelled);
    EXPECT_TRUE(ui.Messages.empty());
    EXPECT_EQ(ui.WaitCursorDepth, 0);
  }
  EXPECT_EQ(buffer.Count(), 1);  // the buffer is filled only after a good conversion
}

TEST(OpenFile, InterruptCancelsTheTerminalsLongTask) {
  std::FILE* sink = std::tmpfile();
  ASSERT_TRUE(sink);
  TTerminalUiServices terminal(sink);
  terminal.BeginLongTask("Working");
  EXPECT_FALSE(terminal.LongTaskCancelled());
  ::raise(SIGINT);  // caught: the task only learns of it
  // raise returns only after the handler has run in this thread, so the answer can be checked at
  // once, without waiting.
  EXPECT_TRUE(terminal.LongTaskCancelled());
  terminal.EndLongTask();
  // Ending the task also forgets the interrupt; otherwise the next task would start out cancelled.
  EXPECT_FALSE(terminal.LongTaskCancelled());
  // With a null new action, sigaction only reports the current one. The check below relies on
  // SIGINT having its default action when the test begins.
  struct sigaction now = {};
  ::sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);  // put back as it was
  std::fclose(sink);
}

Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

Bytes OneStaffSong() {
  TSongSpec song;
  song.Staffs.emplace_back();
  return WriteSong(song);
}

// The content says what a file is before its name does; bytes that are neither a song
// file nor a MIDI file go by the name.
TEST(OpenFile, TheContentDecidesTheKindBeforeTheName) {
  struct TCase {
    const char* Name;
    Bytes Content;
    TFileKind Kind;
    bool Opens;
  };
  // MIDI bytes count as MIDI under .qlc or with no extension, and song bytes count as a song under
  // .mid or .KAR. HTML is neither, so page.mid is a MidiFile and page.qlc a SongFile, and both
  // fail to open.
  const TCase cases[] = {
      {"wrapped.mid", WrapRmid(TwoTracks()), TFileKind::MidiFile, true},
      {"wrapped.qlc", WrapRmid(TwoTracks()), TFileKind::MidiFile, true},
      {"plain.rmi", TwoTracks(), TFileKind::MidiFile, true},
      {"plain", TwoTracks(), TFileKind::MidiFile, true},
      {"song.mid", OneStaffSong(), TFileKind::SongFile, true},
      {"song.KAR", CompressSong(OneStaffSong()), TFileKind::SongFile, true},
      {"page.mid", Text("<!DOCTYPE html>\n<html><head><META charset=utf-8>"), TFileKind::MidiFile,
       false},
      {"notes.kar", Text("just some notes, no header here\n"), TFileKind::MidiFile, false},
      {"empty.rmi", {}, TFileKind::MidiFile, false},
      {"page.qlc", Text("<html></html>"), TFileKind::SongFile, false},
  };
  TTempDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir.File(c.Name);
    WriteFile(path, c.Content);
    TRecordingUi ui;
    TMidiSongEventBuf buffer(16);
    const TOpenedFile opened = OpenFile(path, {.Events = &buffer});
    EXPECT_EQ(opened.Kind, c.Kind);
    EXPECT_EQ(opened.Opened(), c.Opens);
    // Notation is left unset here and a score is still expected, so conversion is on unless it is
    // switched off.
    EXPECT_EQ(opened.Score != nullptr, c.Opens);
    EXPECT_EQ(buffer.Count() > 0, c.Opens);
    if (c.Kind == TFileKind::MidiFile && !c.Opens) {
      ASSERT_EQ(ui.Messages.size(), 1u);
      EXPECT_EQ(ui.Messages[0].Text, "There was a problem reading the file!");
    }
    EXPECT_EQ(ui.WaitCursorDepth, 0);
  }
}

// A MIDI file cut short inside its track: what was read plays, and the report says where
// the reading stopped.
SmfBytes CutShort() {
  // The piano track is the last in the file, so the 6 bytes are lost from its end and the
  // conductor track stays whole.
  SmfBytes bytes = TwoTracks();
  bytes.resize(bytes.size() - 6);
  return bytes;
}

TEST(OpenFile, ADamagedMidiFileOpensWithTheReadersReport) {
  TTempDir dir;
  const std::string path = dir.File("cut.mid");
  WriteFile(path, CutShort());
  TRecordingUi ui;
  TMidiSongEventBuf buffer(16);
  const TOpenedFile opened = OpenFile(path, {.Notation = false, .Events = &buffer});
  ASSERT_TRUE(opened.Opened());
  EXPECT_FALSE(opened.Score);  // not converted when only its events were asked for
  ASSERT_TRUE(opened.Midi);
  EXPECT_TRUE(opened.Midi->ReadInPart);
  ASSERT_FALSE(opened.Midi->ReaderLines.empty());
  // Searching backwards from position 0 can match only at the start, so this asks whether the line
  // begins with the prefix.
  EXPECT_EQ(opened.Midi->ReaderLines[0].rfind("Error[", 0), 0u) << opened.Midi->ReaderLines[0];
  EXPECT_GT(buffer.Count(), 0);
  EXPECT_TRUE(ui.Messages.empty());  // problems inside a MIDI file are not shown
}

}  // namespace
}  // namespace ql::test
