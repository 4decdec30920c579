// The person's choice of output device and SoundFont against the real engine, with the
// capture device standing in for a device that can be chosen.

#include "session/output_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "capture_lines.h"
#include "mididev/midi_manager.h"
#include "mididev/port_check.h"
#include "temp_dir.h"

namespace ql {
namespace {

class OutputChoiceTest : public ::testing::Test {
 protected:
  // The capture device is listed, and nothing steers the mapper.
  void SetUp() override { unsetenv("QLMID_MAPPER"); }
  void TearDown() override {
    unsetenv("QLMID_SOUNDFONT");
    Manager.Devices().ChooseSoundFont("");
  }

  // What the synth makes of the SoundFont it was given, as its open says.
  std::string SynthOpenError() {
    Manager.ListPort("Built-in Synth (FluidSynth)");
    Manager.OpenPorts(true);
    const std::string why = SilentPortsReason(Manager);
    Manager.OpenPorts(false);
    return why;
  }

  test::TTempDir Dir;
  test::TCaptureDevice Capture{Dir.path()};
  TMidiManager Manager;
};

TEST_F(OutputChoiceTest, TheDevicesAreThoseDevicesListsTheMapperFirst) {
  const std::vector<std::string> names = OutputDeviceNames(Manager.Devices());
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names.front(), "MIDI Mapper");
  EXPECT_EQ(names[1], "Built-in Synth (FluidSynth)");
  EXPECT_EQ(names.back(), "Capture");
}

TEST_F(OutputChoiceTest, AChosenDeviceIsPlayedToAndOneThatIsGoneGivesWayToTheMapper) {
  struct TCase {
    const char* Device;
    const char* Mapper;  // QLMID_MAPPER, or none
    const char* Listed;
    const char* Notice;
  };
  const TCase cases[] = {
      {"", nullptr, "MIDI Mapper", ""},
      {"MIDI Mapper", nullptr, "MIDI Mapper", ""},
      {"Capture", nullptr, "Capture", ""},
      {"Unplugged Keyboard", nullptr, "MIDI Mapper",
       "The output device \"Unplugged Keyboard\" is not there; playing to the MIDI Mapper."},
      // The environment wins, silently: the setting is not even looked at.
      {"Unplugged Keyboard", "Capture", "MIDI Mapper", ""},
      {"Built-in Synth (FluidSynth)", "Capture", "MIDI Mapper", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Device);
    if (c.Mapper != nullptr)
      setenv("QLMID_MAPPER", c.Mapper, 1);
    else
      unsetenv("QLMID_MAPPER");
    const TOutputSettings settings{c.Device, "", ""};
    EXPECT_EQ(UseOutputSettings(Manager, settings), c.Notice);
    ASSERT_EQ(Manager.PortCount(), 1);
    EXPECT_EQ(Manager.PortName(0), c.Listed);
    EXPECT_EQ(settings.Device, c.Device);
  }
  // The chosen capture device opens and takes messages.
  unsetenv("QLMID_MAPPER");
  UseOutputSettings(Manager, {"Capture", "", ""});
  Manager.OpenPorts(true);
  EXPECT_NE(Manager.PortHandle(0), 0u);
  Manager.ResetPorts();
  Manager.OpenPorts(false);
  EXPECT_FALSE(Capture.Lines().empty());
}

TEST_F(OutputChoiceTest, TheChosenSoundFontReachesTheSynthUnlessItIsGoneOrTheEnvironmentNamesOne) {
  const std::string chosen = Dir.File("choir.sf2");
  std::ofstream(chosen) << "no SoundFont at all\n";
  EXPECT_EQ(UseOutputSettings(Manager, {"", chosen, ""}), "");
  EXPECT_EQ(SynthOpenError(),
            "The MIDI output \"Built-in Synth (FluidSynth)\" cannot be opened: The file is not a "
            "SoundFont: " +
                chosen);

  const std::string gone = Dir.File("gone.sf2");
  EXPECT_EQ(UseOutputSettings(Manager, {"", gone, ""}),
            "The SoundFont \"" + gone + "\" is not there; using the first one installed.");
  EXPECT_EQ(SynthOpenError().find(gone), std::string::npos);

  // Both gone: one line says both.
  EXPECT_EQ(UseOutputSettings(Manager, {"Unplugged Keyboard", gone, ""}),
            "The output device \"Unplugged Keyboard\" is not there; playing to the MIDI Mapper. "
            "The SoundFont \"" +
                gone + "\" is not there; using the first one installed.");

  setenv("QLMID_SOUNDFONT", chosen.c_str(), 1);
  EXPECT_EQ(UseOutputSettings(Manager, {"", gone, ""}), "");
  EXPECT_NE(SynthOpenError().find("The file is not a SoundFont: " + chosen), std::string::npos);
}

}  // namespace
}  // namespace ql
