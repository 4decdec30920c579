// Practice while the song plays, through the engine's capture device: a pause and a resume,
// and a change of the mix, leave no note sounding and lose no note.

#include "session/practice/practice_play.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "capture_lines.h"
#include "mididev/notice_queue.h"
#include "recording_ui.h"
#include "temp_dir.h"

namespace ql {
namespace {

using namespace std::chrono_literals;

// Keys a quarter apart at 30 ms a quarter, two staffs on one channel, the second
// thirty semitones above the first, played twice over.
TPracticeSource TwoStaffSong() {
  TPracticeSource source;
  source.Events.push_back(TMidiEvent::Tempo(0, 30000));
  source.StaffOf.push_back(-1);
  for (int i = 0; i < 48; ++i)
    for (int staff = 0; staff < 2; ++staff) {
      const auto key = static_cast<uint8_t>(48 + i % 24 + staff * 30);
      source.Events.push_back(TMidiEvent::Message(i * 192, 0x90, key, 90));
      source.StaffOf.push_back(static_cast<int16_t>(staff));
    }
  std::vector<std::pair<TMidiEvent, int16_t>> ends;
  for (int i = 0; i < 48; ++i)
    for (int staff = 0; staff < 2; ++staff)
      ends.emplace_back(TMidiEvent::Message(i * 192 + 150, 0x80,
                                            static_cast<uint8_t>(48 + i % 24 + staff * 30), 0),
                        static_cast<int16_t>(staff));
  // Merged in time order: every end comes before the next start.
  std::vector<TMidiEvent> events;
  std::vector<int16_t> staffs;
  std::size_t e = 0;
  for (std::size_t i = 0; i < source.Events.size(); ++i) {
    while (e < ends.size() && ends[e].first.Time < source.Events[i].Time) {
      events.push_back(ends[e].first);
      staffs.push_back(ends[e++].second);
    }
    events.push_back(source.Events[i]);
    staffs.push_back(source.StaffOf[i]);
  }
  for (; e < ends.size(); ++e) {
    events.push_back(ends[e].first);
    staffs.push_back(ends[e].second);
  }
  source.Events = events;
  source.StaffOf = staffs;
  source.StaffNames = {"Low", "High"};
  source.Bars = TBarMap::Whole(48 * 192);
  return source;
}

class PracticePlayTest : public ::testing::Test {
 protected:
  void DriveFor(TPracticePlay& play, std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    while (play.Playing() && std::chrono::steady_clock::now() < until)
      if (const auto code = Notices.Wait(2ms)) play.OnNotice(*code);
  }
  std::multiset<unsigned> KeysStruck() const {
    std::multiset<unsigned> keys;
    for (const auto& c : Capture.Lines())
      if ((c.Status & 0xF0) == 0x90 && c.Data2 > 0) keys.insert(c.Data1);
    return keys;
  }

  test::TTempDir Dir;
  test::TCaptureDevice Capture{Dir.path()};
  test::TRecordingUi Ui;
  TMidiNoticeQueue Notices;
};

TEST_F(PracticePlayTest, PauseAndResumeLeaveNoNoteOnAndLoseNone) {
  const TPracticeSource source = TwoStaffSong();
  TMidiManager manager;
  manager.ListMapperPort();
  TPracticePlay play(manager, source, Notices.Sink());
  ASSERT_EQ(play.Play(), TPlayStart::Started);
  DriveFor(play, 400ms);
  ASSERT_TRUE(play.Playing());
  play.Pause();
  EXPECT_TRUE(play.Paused());
  const int pausedAt = play.SongTicks();
  EXPECT_GT(pausedAt, 0);
  EXPECT_TRUE(test::NotesLeftOn(Capture.Lines()).empty());
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(play.SongTicks(), pausedAt);
  ASSERT_EQ(play.Resume(), TPlayStart::Started);
  DriveFor(play, 10s);
  EXPECT_FALSE(play.Playing());
  EXPECT_TRUE(test::NotesLeftOn(Capture.Lines()).empty());
  // Every note of the song was struck; one at the pause may be struck again.
  std::multiset<unsigned> expected;
  for (const TMidiEvent& e : source.Events)
    if (e.IsNoteStart()) expected.insert(e.Data1());
  const std::multiset<unsigned> struck = KeysStruck();
  for (const unsigned key : std::set<unsigned>(expected.begin(), expected.end()))
    EXPECT_GE(struck.count(key), expected.count(key)) << "key " << key;
  EXPECT_LE(struck.size(), expected.size() + 2);
}

TEST_F(PracticePlayTest, AMuteWhilePlayingSilencesItsStaffFromThere) {
  const TPracticeSource source = TwoStaffSong();
  TMidiManager manager;
  manager.ListMapperPort();
  TPracticePlay play(manager, source, Notices.Sink());
  ASSERT_EQ(play.Play(), TPlayStart::Started);
  DriveFor(play, 300ms);
  TPracticeSettings settings;
  settings.Staffs = {{}, {.Mute = true}};
  play.SetSettings(settings);
  const std::size_t before = Capture.Lines().size();
  DriveFor(play, 10s);
  EXPECT_FALSE(play.Playing());
  const auto lines = Capture.Lines();
  EXPECT_TRUE(test::NotesLeftOn(lines).empty());
  // After the change, only the low staff's keys (48 to 71) start.
  for (std::size_t i = before; i < lines.size(); ++i)
    if ((lines[i].Status & 0xF0) == 0x90 && lines[i].Data2 > 0) {
      EXPECT_LT(lines[i].Data1, 72u);
    }
}

}  // namespace
}  // namespace ql
