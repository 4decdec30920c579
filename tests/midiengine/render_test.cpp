// The offline renderer against the built-in synth's SoundFont.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "midiengine/offline_render.h"
#include "perform/midi_buffer.h"
#include "platform/output_file.h"
#include "temp_dir.h"

namespace ql {
namespace {

// The sound file at path, written as the command-line tool writes it.
midiengine::TRenderResult RenderToPath(std::span<const TMidiEvent> events,
                                       const midiengine::TRenderOptions& options,
                                       const std::string& path) {
  const auto format = midiengine::AudioFormatOf(path);
  TOutputFile out;
  if (!format || !out.Open(path)) return {false, "cannot open " + path, 0, 0};
  auto result = midiengine::RenderSongToFile(events, options, out.Fd(), *format);
  if (result.Ok && !out.Commit()) result = {false, out.Error(), 0, 0};
  return result;
}

constexpr char kTestSoundFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int kRate = 44100;

// Three short notes, each cut dead (all sound off) soon after, so that every onset rises from
// silence: at 0; after a tempo change, at 0.75 s; after a pause of two quarters, at 1.5 s.
void BuildSong(TMidiSongEventBuf& song) {
  song.Add(TMidiEvent::Tempo(0, 500000));
  song.Add(TMidiEvent::Tempo(192, 250000));
  song.Add(TMidiEvent::Pause(576, 2));
  for (int32_t start : {0, 384, 576}) {
    song.Add(TMidiEvent::Message(start, 0x90, 60, 110));
    song.Add(TMidiEvent::Message(start + 48, 0x80, 60, 0));
    song.Add(TMidiEvent::Message(start + 60, 0xB0, 120, 0));
  }
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kTestSoundFont, R_OK) != 0)
      GTEST_SKIP() << kTestSoundFont << " is missing (Debian package timgm6mb-soundfont)";
    BuildSong(Song);
    Options.SoundFont = kTestSoundFont;
    Options.SampleRate = kRate;
  }
  TMidiSongEventBuf Song{1};
  midiengine::TRenderOptions Options;
};

TEST_F(RenderTest, NotesStartOnTheirSampleAfterTempoAndPause) {
  std::vector<float> left;
  const auto result =
      midiengine::RenderSong(SongEvents(Song), Options, [&](const float* frames, int count) {
        for (int i = 0; i < count; ++i) left.push_back(frames[2 * i]);
      });
  ASSERT_TRUE(result.Ok) << result.Error;
  ASSERT_EQ(static_cast<int64_t>(left.size()), result.TotalFrames);
  // The last event (all sound off at tick 636) comes 60 ticks at 250000 µs after 1.5 s.
  EXPECT_EQ(result.SongFrames, (1500000LL + 60 * 250000LL / 192) * kRate / 1000000);

  std::vector<int64_t> onsets;
  int64_t quietRun = 0;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (std::fabs(left[i]) < 1e-3f) {
      ++quietRun;
    } else {
      if (quietRun > 2000 || onsets.empty()) onsets.push_back(static_cast<int64_t>(i));
      quietRun = 0;
    }
  }
  ASSERT_EQ(onsets.size(), 3u);
  const int64_t expected[] = {0, 750000LL * kRate / 1000000, 1500000LL * kRate / 1000000};
  // The sample's own attack delays every onset alike, so the first note is the reference; the
  // synth starts a note at the next of its 64-frame blocks.
  for (int n = 1; n < 3; ++n)
    EXPECT_LT(std::llabs(onsets[n] - onsets[0] - expected[n]), 64) << "note " << n;
}

TEST_F(RenderTest, WavLastsTheSongPlusReleaseAndIsNotSilent) {
  TMidiSongEventBuf held(1);  // a note held to the end, so the release is heard
  held.Add(TMidiEvent::Message(0, 0x90, 64, 100));
  held.Add(TMidiEvent::Message(384, 0x90, 64, 0));
  test::TTempDir dir;
  const std::string path = dir.File("out.wav");
  const auto result = RenderToPath(SongEvents(held), Options, path);
  ASSERT_TRUE(result.Ok) << result.Error;
  EXPECT_EQ(result.SongFrames, kRate);  // two quarters at 120 a minute
  EXPECT_GT(result.TotalFrames, result.SongFrames);
  EXPECT_LE(result.TotalFrames, result.SongFrames + 3 * kRate + 64);

  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 44 + result.TotalFrames * 4);  // 16-bit stereo after the header
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::vector<int16_t> samples(static_cast<std::size_t>(result.TotalFrames * 2));
  std::fseek(file, 44, SEEK_SET);
  ASSERT_EQ(std::fread(samples.data(), 2, samples.size(), file), samples.size());
  std::fclose(file);
  int peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_GT(peak, 300);  // TimGM6mb at FluidSynth's default gain peaks near 800
  // Only the finished file is left in the folder.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

// The extension names the format, in any case; a name without one the renderer writes names
// none.
TEST_F(RenderTest, TheFormatFollowsTheExtension) {
  test::TTempDir dir;
  struct Case {
    const char* Name;
    const char* Magic;  // the file's first bytes; null: refused
  };
  const Case cases[] = {{"a.wav", "RIFF"},  {"b.FLAC", "fLaC"}, {"c.ogg", "OggS"},
                        {"d.mp3", nullptr}, {"e", nullptr},     {"f.wav.txt", nullptr}};
  for (const Case& c : cases) {
    const std::string path = dir.File(c.Name);
    EXPECT_EQ(midiengine::AudioFormatOf(path).has_value(), c.Magic != nullptr) << c.Name;
    if (!c.Magic) continue;
    const auto result = RenderToPath(SongEvents(Song), Options, path);
    ASSERT_TRUE(result.Ok) << c.Name << ": " << result.Error;
    std::ifstream in(path, std::ios::binary);
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, c.Magic) << c.Name;
  }
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 3);  // the three files, and no temporary one
}

TEST_F(RenderTest, MissingSoundFontSaysWhatToInstall) {
  Options.SoundFont.clear();
  setenv("QLMID_SOUNDFONT", "/nonexistent/none.sf2", 1);
  test::TTempDir dir;
  const auto result = RenderToPath(SongEvents(Song), Options, dir.File("out.wav"));
  unsetenv("QLMID_SOUNDFONT");
  EXPECT_FALSE(result.Ok);
  EXPECT_NE(result.Error.find("/nonexistent/none.sf2"), std::string::npos) << result.Error;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace ql
