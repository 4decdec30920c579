#include "midiengine/offline_render.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <optional>

#include "midiengine/audio_formats.h"
#include "midiengine/song_clock.h"
#include "midiengine/synth.h"

namespace ql::midiengine {

namespace {

constexpr int kChunkFrames = 4096;
constexpr int kSilentBlock = 64;
constexpr float kSilence = 1e-4f;

class TRenderer {
 public:
  TRenderer(TSynthCore& synth, const TSampleSink& sink) : Synth(synth), Sink(sink) {
    Buffer.resize(kChunkFrames * 2);
  }
  // Renders up to frame target; answers the loudest sample of what it rendered.
  float RenderTo(int64_t target) {
    float peak = 0;
    while (Done < target) {
      const int count = static_cast<int>(std::min<int64_t>(kChunkFrames, target - Done));
      fluid_synth_write_float(Synth.Synth(), count, Buffer.data(), 0, 2, Buffer.data(), 1, 2);
      for (int i = 0; i < count * 2; ++i) peak = std::max(peak, std::fabs(Buffer[i]));
      Sink(Buffer.data(), count);
      Done += count;
    }
    return peak;
  }
  int64_t Frames() const { return Done; }

 private:
  TSynthCore& Synth;
  const TSampleSink& Sink;
  std::vector<float> Buffer;
  int64_t Done = 0;
};

}  // namespace

TRenderResult RenderSong(std::span<const TMidiEvent> events, const TRenderOptions& options,
                         const TSampleSink& sink) {
  TRenderResult result;
  if (options.SampleRate < 8000 || options.SampleRate > 192000) {
    result.Error = "The sample rate must lie between 8000 and 192000 Hz.";
    return result;
  }
  TSynthCore synth;
  const std::string soundFont = options.SoundFont.empty() ? FindSoundFont() : options.SoundFont;
  if (!synth.Open(soundFont, options.SampleRate, result.Error)) return result;

  TRenderer renderer(synth, sink);
  TSongClock clock;
  std::bitset<16 * 128> down;
  std::bitset<16> pedal;
  int64_t lastUs = 0;
  const auto frameOf = [&](int64_t us) { return us * options.SampleRate / 1000000; };
  for (const TMidiEvent& event : events) {
    const int64_t due = clock.TimeOf(event.Time);
    renderer.RenderTo(frameOf(due));
    clock.Apply(event);
    lastUs = std::max(lastUs, due);
    if (!event.IsChannelMessage()) continue;
    const uint32_t message = PackMessage(event);
    synth.Send(message);
    const unsigned channel = event.Channel();
    if (event.IsNoteStart()) down.set(channel * 128 + event.Data1());
    if (event.IsNoteEnd()) down.reset(channel * 128 + event.Data1());
    if ((event.Status() & 0xF0) == 0xB0 && event.Data1() == 64)
      pedal.set(channel, event.Data2() >= 64);
  }
  // As the live player does at the end: nothing may ring on but the release.
  for (unsigned channel = 0; channel < 16; ++channel) {
    for (unsigned key = 0; key < 128; ++key)
      if (down.test(channel * 128 + key)) synth.Send((0x80 | channel) | (key << 8));
    if (pedal.test(channel)) synth.Send((0xB0 | channel) | (64u << 8));
  }
  result.SongFrames = frameOf(lastUs);
  const int64_t maxTail = static_cast<int64_t>(options.MaxReleaseSeconds * options.SampleRate);
  int quietBlocks = 0;
  const int quietNeeded = options.SampleRate / 10 / kSilentBlock;  // a tenth of a second
  while (renderer.Frames() < result.SongFrames + maxTail && quietBlocks < quietNeeded) {
    const float peak = renderer.RenderTo(renderer.Frames() + kSilentBlock);
    quietBlocks = peak < kSilence ? quietBlocks + 1 : 0;
  }
  result.TotalFrames = renderer.Frames();
  result.Ok = true;
  return result;
}

TRenderResult RenderSongToFile(std::span<const TMidiEvent> events, const TRenderOptions& options,
                               const std::string& path) {
  TRenderResult result;
  const std::optional<TAudioFormat> format = AudioFormatOf(path);
  if (!format) {
    result.Error =
        std::string("The sound file's name must end in ") + kAudioExtensions + ": " + path;
    return result;
  }
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    result.Error = "The file cannot be written: " + path;
    return result;
  }
  fchmod(fd, 0644);
  SF_INFO info{};
  info.samplerate = options.SampleRate;
  info.channels = 2;
  switch (*format) {
    case TAudioFormat::Wav:
      info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
      break;
    case TAudioFormat::Flac:
      info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
      break;
    case TAudioFormat::Ogg:
      info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
      break;
  }
  SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
  if (file == nullptr) {
    close(fd);
    unlink(temp.c_str());
    result.Error = "The file cannot be written: " + path;
    return result;
  }
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  bool written = true;
  result = RenderSong(events, options, [&](const float* frames, int count) {
    written = written && sf_writef_float(file, frames, count) == count;
  });
  written = sf_close(file) == 0 && written;
  if (result.Ok && !written) {
    result.Ok = false;
    result.Error = "The file cannot be written: " + path;
  }
  if (!result.Ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    if (result.Ok) result = {false, "The file cannot be written: " + path, 0, 0};
  }
  return result;
}

}  // namespace ql::midiengine

int QLrenderSongToFile(const ql::TMidiEvent* events, int32_t count, const char* soundFont,
                       int32_t sampleRate, const char* path, char* error, uint32_t errorSize) {
  ql::midiengine::TRenderOptions options;
  if (soundFont != nullptr) options.SoundFont = soundFont;
  options.SampleRate = sampleRate;
  const auto result = ql::midiengine::RenderSongToFile(
      std::span<const ql::TMidiEvent>(events, count > 0 ? static_cast<std::size_t>(count) : 0),
      options, path != nullptr ? path : "");
  if (!result.Ok && error != nullptr && errorSize > 0)
    std::snprintf(error, errorSize, "%s", result.Error.c_str());
  return result.Ok ? 1 : 0;
}
