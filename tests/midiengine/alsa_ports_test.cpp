#include <gtest/gtest.h>

#include <unistd.h>
#include <string>
#include <vector>

#include "midiengine/qlmid32b.h"

namespace ql {
namespace {

// Every writable ALSA sequencer port is an output device after the built-in synth, named as
// ALSA reports it ("client:port name"). Where the machine has no sequencer there are none.
TEST(AlsaPorts, SequencerPortsAreListedAfterTheSynth) {
  if (::access("/dev/snd/seq", R_OK | W_OK) != 0)
    GTEST_SKIP() << "no ALSA sequencer here (/dev/snd/seq is missing or not usable)";
  const int count = QLmidiOutGetNumDevs();
  ASSERT_GE(count, 1);
  std::vector<std::string> names;
  for (int id = 0; id < count; ++id) {
    char name[64] = {};
    QLmidiOutGetDevName(static_cast<int16_t>(id), name, sizeof name);
    names.emplace_back(name);
  }
  EXPECT_NE(names[0].find("Synth"), std::string::npos) << names[0];
  for (std::size_t i = 1; i < names.size(); ++i) {
    if (names[i] != "Capture") {
      EXPECT_NE(names[i].find(':'), std::string::npos) << names[i];
    }
  }
}

}  // namespace
}  // namespace ql
