// The play client's state machine against the real engine through its capture device,
// driven as its owners drive it: notices from a queue, one call at a time.

#include "session/play_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "capture_lines.h"
#include "mididev/notice_queue.h"
#include "recording_ui.h"
#include "session/song_buffer.h"
#include "temp_dir.h"

namespace ql {
namespace {

using namespace std::chrono_literals;

class TCountingObserver : public TPlayObserver {
 public:
  void PlayStarting() override { ++Starts; }
  void PlayStopped() override { ++Stops; }
  int Starts = 0;
  int Stops = 0;
};

class PlaySessionTest : public ::testing::Test {
 protected:
  // Passes the engine's notices on until the session stops playing or `ends` songs ended.
  void Drive(TPlaySession& session, int ends = 1) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (session.Playing() && ends > 0 && std::chrono::steady_clock::now() < deadline) {
      const auto code = Notices.Wait(5ms);
      if (!code) continue;
      if (*code == kQLMidiSeqEnded) --ends;
      session.OnNotice(*code);
    }
  }
  int NoteOns() const {
    int count = 0;
    for (const auto& c : Capture.Lines()) count += (c.Status & 0xF0) == 0x90 && c.Data2 > 0;
    return count;
  }

  test::TTempDir Dir;
  test::TCaptureDevice Capture{Dir.path()};
  test::TRecordingUi Ui;
  TMidiNoticeQueue Notices;
  TCountingObserver Observer;
};

// Notes every 2 ticks at 20 ms a quarter: several blocks in well under a second.
std::unique_ptr<TMidiSongEventBuf> FastSong(int notes) {
  auto song = NewSongBuffer();
  song->Add(TMidiEvent::Tempo(0, 20000));
  for (int i = 0; i < notes; ++i) {
    const auto key = static_cast<uint8_t>(40 + i % 40);
    song->Add(TMidiEvent::Message(2 * i, 0x90, key, 90));
    song->Add(TMidiEvent::Message(2 * i + 1, 0x80, key, 0));
  }
  return song;
}

TEST_F(PlaySessionTest, PlaysEveryBlockAndStopsAtTheEnd) {
  const auto song = FastSong(1300);
  ASSERT_GE(song->LastUsed(), 2);
  TMidiManager manager;
  manager.ListMapperPort();
  TPlaySession session(manager, *song, Notices.Sink(), &Observer);
  ASSERT_EQ(session.Play(), TPlayStart::Started);
  EXPECT_TRUE(session.Playing());
  EXPECT_TRUE(manager.PortsAreOpen());
  Drive(session);
  EXPECT_FALSE(session.Playing());
  EXPECT_FALSE(manager.PortsAreOpen());
  EXPECT_EQ(Observer.Starts, 1);
  EXPECT_EQ(Observer.Stops, 1);
  EXPECT_EQ(NoteOns(), 1300);
  EXPECT_TRUE(test::NotesLeftOn(Capture.Lines()).empty());
  EXPECT_TRUE(Ui.Messages.empty());
}

TEST_F(PlaySessionTest, RepeatStartsAgainAndStopEndsIt) {
  const auto song = FastSong(200);
  TMidiManager manager;
  manager.ListMapperPort();
  TPlaySession session(manager, *song, Notices.Sink(), &Observer);
  session.SetRepeat(true);
  ASSERT_EQ(session.Play(), TPlayStart::Started);
  Drive(session, 2);
  EXPECT_TRUE(session.Playing());  // the second end started a third performance
  EXPECT_EQ(Observer.Starts, 3);
  session.Stop();
  EXPECT_FALSE(session.Playing());
  EXPECT_EQ(Observer.Stops, 3);
  // An end notice that arrives after Stop restarts nothing.
  session.OnNotice(kQLMidiSeqEnded);
  EXPECT_FALSE(session.Playing());
  EXPECT_GE(NoteOns(), 400);
}

TEST_F(PlaySessionTest, NothingToPlayAndStopWhileIdle) {
  TMidiManager manager;
  manager.ListMapperPort();
  const auto empty = NewSongBuffer();
  TPlaySession session(manager, *empty, Notices.Sink(), &Observer);
  EXPECT_EQ(session.Play(), TPlayStart::NothingToPlay);
  EXPECT_FALSE(session.Playing());
  EXPECT_EQ(Observer.Starts, 0);
  EXPECT_TRUE(Capture.Lines().empty());

  // Stop with nothing playing silences every port: 16 channels of controllers, the
  // pitch wheel and 128 note-offs.
  session.Stop();
  EXPECT_EQ(Capture.Lines().size(), 16u * (4 + 128));
  EXPECT_FALSE(manager.PortsAreOpen());
  EXPECT_EQ(Observer.Stops, 0);
  EXPECT_EQ(Ui.WaitCursorDepth, 0);
}

TEST_F(PlaySessionTest, TheEngineInUseElsewhereIsShown) {
  const auto song = FastSong(2000);
  TMidiManager other;
  other.ListMapperPort();
  TMidiNoticeQueue otherNotices;
  TPlaySession elsewhere(other, *song, otherNotices.Sink());
  ASSERT_EQ(elsewhere.Play(), TPlayStart::Started);

  TMidiManager manager;
  manager.ListMapperPort();
  TPlaySession session(manager, *song, Notices.Sink(), &Observer);
  EXPECT_EQ(session.Play(), TPlayStart::InUse);
  EXPECT_FALSE(session.Playing());
  ASSERT_EQ(Ui.Messages.size(), 1u);
  EXPECT_EQ(Ui.Messages[0].Caption, "Play Not Possible");
  EXPECT_EQ(Observer.Starts, 0);
  elsewhere.StopAndSilence();
  EXPECT_FALSE(elsewhere.Playing());
  EXPECT_TRUE(test::NotesLeftOn(Capture.Lines()).empty());
}

}  // namespace
}  // namespace ql
