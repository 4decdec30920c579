#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app/play_time.h"
#include "app/player_options.h"

namespace ql {
namespace {

TEST(CommandLine, EachArgumentIsOneToken) {
  struct Case {
    std::vector<std::string> Args;
    std::string File;
    bool Play, Close;
  };
  const Case cases[] = {
      // The shell has taken the quotes off; spaces stay in the name.
      {{"/home/me/My Songs/hymn 1.qlc", "/play", "/close"},
       "/home/me/My Songs/hymn 1.qlc",
       true,
       true},
      {{"my song.qlc", "/play"}, "my song.qlc", true, false},
      {{"song.qlc", "/close"}, "song.qlc", false, false},  // "/close" alone does nothing
      {{"song.qlc", "/PLAY", "/Close"}, "song.qlc", true, true},
      {{"song.qlc", "--play", "--close"}, "song.qlc", true, true},
      {{"/playx"}, "/playx", false, false},  // extra letters: a file name
      {{"first.qlc", "second.qlc", "/play"}, "first.qlc", true, false},
      {{"music/song.qlc"}, "music/song.qlc", false, false},  // a folder in a relative name
      {{"../a/b/c.mid", "/play"}, "../a/b/c.mid", true, false},
      {{"/close"}, "", false, false},
      {{"", "song.qlc"}, "song.qlc", false, false},
      {{}, "", false, false},
  };
  for (const Case& c : cases) {
    const TCommandLine line = ParseCommandLine(c.Args);
    EXPECT_EQ(line.FileName, c.File) << testing::PrintToString(c.Args);
    EXPECT_EQ(line.Play, c.Play) << testing::PrintToString(c.Args);
    EXPECT_EQ(line.CloseAfterPlay, c.Close) << testing::PrintToString(c.Args);
  }
  EXPECT_TRUE(ParseCommandLine({"--help"}).ShowHelp);
  EXPECT_TRUE(ParseCommandLine({"song.qlc", "--version"}).ShowVersion);
  const std::string longName(5000, 'x');  // longer than any buffer the format had
  EXPECT_EQ(ParseCommandLine({longName}).FileName, longName);
}

TEST(HeaderHeights, FollowTheScreenWithTheirLeast) {
  const THeaderHeights tall = HeaderHeightsFor(768);
  EXPECT_EQ(tall.Title, 38);
  EXPECT_EQ(tall.Author, 19);
  EXPECT_EQ(tall.Copyright, 13);
  const THeaderHeights small = HeaderHeightsFor(400);
  EXPECT_EQ(small.Title, 24);
  EXPECT_EQ(small.Author, 14);
  EXPECT_EQ(small.Copyright, 10);
}

TEST(PlayTime, ShowsHoursMinutesSecondsAndChangesOnceASecond) {
  EXPECT_EQ(TPlayTime::Format(59'000), "0:00:59");
  EXPECT_EQ(TPlayTime::Format((3600 + 2 * 60 + 5) * 1000 + 999), "1:02:05");
  EXPECT_EQ(TPlayTime::Format(100LL * 3600 * 1000), "100:00:00");
  TPlayTime time;
  time.Start(5000);
  EXPECT_EQ(time.Update(5000), "0:00:00");
  EXPECT_EQ(time.Update(5999), "");  // the same text is not set again
  EXPECT_EQ(time.Update(6000), "0:00:01");
  time.Start(9000);  // a new start shows 0:00:00 again
  EXPECT_EQ(time.Update(9000), "0:00:00");
}

}  // namespace
}  // namespace ql
