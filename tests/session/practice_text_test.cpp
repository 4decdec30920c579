// A practice setup as the settings file keeps it: read back as it was written, and text that
// is not a setup, or a setup out of its ranges, read as none.

#include "session/practice/practice_text.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

TEST(PracticeText, ASetupReadsBackAsItWasWritten) {
  TPracticeSettings settings;
  settings.TempoPercent = 80;
  settings.Transpose = -2;
  settings.FromBar = 3;
  settings.ToBar = 5;
  settings.Passes = 0;
  settings.CountIn = true;
  settings.Staffs = {{}, {.Mute = true}, {.Solo = true, .VolumePercent = 60}};
  const std::string text = PracticeSettingsText(settings);
  EXPECT_EQ(text,
            "tempo=80;transpose=-2;from=3;to=5;loop=1;metronome=0;countin=1;staffs=0:0:100,1:0:"
            "100,0:1:60");
  const auto back = PracticeSettingsFromText(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(PracticeSettingsText(*back), text);
  EXPECT_TRUE(PracticeSettingsFromText(PracticeSettingsText({}))->IsDefault());
}

TEST(PracticeText, TextThatIsNoSetupIsNone) {
  for (const char* text : {"tempo", "tempo=fast", "tempo=300", "transpose=20", "staffs=1:0",
                           "from=4;to=2", "staffs=0:0:200"})
    EXPECT_FALSE(PracticeSettingsFromText(text)) << text;
}

}  // namespace
}  // namespace ql
