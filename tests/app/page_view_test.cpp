// View > Page View: the upper pane's wrapped systems, remembered, zoomed, following the play.
#include <QAction>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"
#include "notation/bar_line.h"
#include "note_records_writer.h"
#include "signature_records_writer.h"
#include "song_writer.h"

namespace ql::test {
namespace {

// Two staffs of sixty bars at a fast tempo: many systems, played in a few seconds.
std::string WriteLongFastSong(const std::string& path) {
  // Each staff gets 240 notes on its own channel and starts with its own tempo record. The value n
  // - bar % 5 shifts the four notes down by one per bar and starts over after five: 0 to 3 in bar
  // 0, -4 to -1 in bar 4. The path is returned so that the call can stand inside Start().
  TSongSpec song;
  song.Title = "Long and Fast";
  for (int s = 0; s < 2; ++s) {
    TStaffSpec staff;
    staff.Name = "Voice " + std::to_string(s + 1);
    staff.Channel = s;
    TTempoFields fast;
    fast.Tempo = 2000;
    staff.Items.push_back(TempoRecord(song.Revision, fast));
    for (int bar = 0; bar < 60; ++bar) {
      for (int n = 0; n < 4; ++n)
        staff.Items.push_back(MusicNoteRecord(song.Revision, n - bar % 5));
      staff.Items.push_back(BarLineRecord(15, kBarSingle));
    }
    song.Staffs.push_back(staff);
  }
  WriteFile(path, WriteSong(song));
  return path;
}

TEST_F(AppTest, PageViewIsChosenInTheViewMenuAndRemembered) {
  Start();
  TQLPlayerFrame& frame = App->Frame();
  // 125 and 126 are the command numbers of the two views. They exclude each other, and the
  // continuous view is the one a first start shows.
  ASSERT_NE(frame.Action(125), nullptr);
  EXPECT_EQ(frame.Action(125)->text(), "&Page View");
  EXPECT_EQ(frame.Action(126)->text(), "&Continuous View");
  EXPECT_TRUE(frame.Action(126)->isChecked());
  EXPECT_FALSE(Client().PageViewShown());
  frame.Action(125)->trigger();
  EXPECT_TRUE(Client().PageViewShown());
  EXPECT_TRUE(frame.Action(125)->isChecked());
  EXPECT_FALSE(frame.Action(126)->isChecked());
  const auto* stack = frame.findChild<QStackedWidget*>(QStringLiteral("TopStack"));
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->currentWidget(), &Client().PageView());
  frame.close();
  App->EndInstance();
  // The settings file is read only after the frame has closed, the instance has ended and the
  // settings are flushed.
  SysInfo().Flush();
  EXPECT_NE(Home.ReadSettings().find("PageView=1"), std::string::npos);
  App.reset();

  // The second start plays the part of the program's next run: the view must come from the stored
  // setting, as nothing is triggered before the check.
  SysInfo().ClearStatus();
  Start();
  EXPECT_TRUE(Client().PageViewShown());
  EXPECT_TRUE(App->Frame().Action(125)->isChecked());
  App->Frame().Action(126)->trigger();
  EXPECT_FALSE(Client().PageViewShown());
  EXPECT_TRUE(Client().TopView().isVisible());
}

TEST_F(AppTest, PageViewZoomsAndKeepsThePlayingSystemInSight) {
  Start({WriteLongFastSong(File("long.qlc"))});
  WaitUntil([&] { return Client().CurrentScore() != nullptr; });
  App->Frame().CmPageView(true);
  TPageScoreView& pages = Client().PageView().View();
  // The play can only be followed if the systems do not all fit in the pane, so the test waits for
  // several and then checks that there is something to scroll.
  ASSERT_TRUE(WaitUntil([&] { return pages.Systems.Systems.size() > 3; }));
  EXPECT_GT(pages.ScrollRange(), 0);
  const int space = pages.Zoom();
  const std::size_t systems = pages.Systems.Systems.size();
  Client().CmZoom(2);
  EXPECT_EQ(pages.Zoom(), space + 2);
  // One zoom command changes the staff space of both views, the hidden continuous one too.
  EXPECT_EQ(Client().TopView().View().Painter->Space, space + 2);
  // Larger notation fits less on a line, so the count may grow or stay but not fall.
  EXPECT_GE(pages.Systems.Systems.size(), systems);
  Client().CmZoom(-2);

  // The view must start at the top, or a scroll position above 0 later would not show that it
  // followed the play.
  EXPECT_EQ(pages.ScrollTop(), 0);
  Client().CmPlay();
  ASSERT_TRUE(Client().Playing());
  // The play moves on through the systems, and the view scrolls down after it.
  EXPECT_TRUE(WaitUntil([&] { return pages.ScrollTop() > 0; }, 15000));
  Client().CmStop();
}

}  // namespace
}  // namespace ql::test
