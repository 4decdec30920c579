/*
 * Turns MIDI events into stereo samples with no audio device, and can encode them with libsndfile.
 * RenderSong alternates between rendering up to an event's frame and sending that event to the
 * synth, then releases what still sounds and renders the tail. Each chunk goes straight to the
 * sink. RenderSongToFile supplies a sink that feeds the encoder, which writes to the descriptor
 * or, where that cannot seek, to memory copied out at the end. The C entry point only converts its
 * arguments and the result.
 */
#include "midiengine/offline_render.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "midiengine/audio_formats.h"
#include "midiengine/song_clock.h"
#include "midiengine/synth.h"

namespace ql::midiengine {

namespace {

constexpr int kChunkFrames = 4096;
constexpr int kSilentBlock = 64;
constexpr float kSilence = 1e-4f;

// Keeps the count of frames rendered so far, which only grows. It holds references, so the synth
// and the sink must outlive it.
class TRenderer {
 public:
  TRenderer(TSynthCore& synth, const TSampleSink& sink) : Synth(synth), Sink(sink) {
    Buffer.resize(kChunkFrames * 2);
  }
  // Renders up to frame target; answers the loudest sample of what it rendered.
  float RenderTo(int64_t target) {
    float peak = 0;
    // A target at or before Done renders nothing and answers 0, so an event timed earlier than its
    // predecessor takes effect at the current frame.
    while (Done < target) {
      const int count = static_cast<int>(std::min<int64_t>(kChunkFrames, target - Done));
      fluid_synth_write_float(Synth.Synth(), count, Buffer.data(), 0, 2, Buffer.data(), 1, 2);
      for (int i = 0; i < count * 2; ++i) peak = std::max(peak, std::fabs(Buffer[i]));
      // The next chunk overwrites Buffer, so a sink has to use or copy the frames before it
      // returns.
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
  // One bit per key of each channel on each port: port 1, channel 9, key 60 is bit (16 + 9) * 128
  // + 60 = 3260.
  std::bitset<kSynthPorts * 16 * 128> down;
  std::bitset<kSynthPorts * 16> pedal;
  int64_t lastUs = 0;
  // Converts from the absolute time, so rounding down never adds up over a song: 1500000 us at
  // 44100 Hz is frame 66150.
  const auto frameOf = [&](int64_t us) { return us * options.SampleRate / 1000000; };
  int permilleTold = -1;
  std::size_t index = 0;
  for (const TMidiEvent& event : events) {
    if (options.Progress) {
      // Three events tell 0, 333 and 666; the closing 1000 comes after the tail.
      const auto permille = static_cast<int>(index++ * 1000 / events.size());
      if (permille != permilleTold) options.Progress(permilleTold = permille);
    }
    // The time is taken before the event is applied to the clock, and the sound before it is
    // rendered before it is sent, so its effect starts at its own frame.
    const int64_t due = clock.TimeOf(event.Time);
    renderer.RenderTo(frameOf(due));
    clock.Apply(event);
    lastUs = std::max(lastUs, due);
    // Other events still move the clock and the song's end, but do not reach the synth.
    if (!event.IsChannelMessage()) continue;
    const uint32_t message = PackMessage(event);
    synth.Send(message);
    const unsigned channel = event.Port() % kSynthPorts * 16 + event.Channel();
    if (event.IsNoteStart()) down.set(channel * 128 + event.Data1());
    if (event.IsNoteEnd()) down.reset(channel * 128 + event.Data1());
    // Controller 64 is the sustain pedal, down from value 64 up.
    if ((event.Status() & 0xF0) == 0xB0 && event.Data1() == 64)
      pedal.set(channel, event.Data2() >= 64);
  }
  // As the live player does at the end: nothing may ring on but the release.
  for (unsigned channel = 0; channel < kSynthPorts * 16; ++channel) {
    const uint32_t port = (channel / 16) << 24;
    for (unsigned key = 0; key < 128; ++key)
      if (down.test(channel * 128 + key)) synth.Send((0x80 | channel % 16) | (key << 8) | port);
    // Value 0 lifts the pedal, which would otherwise hold the notes just ended.
    if (pedal.test(channel)) synth.Send((0xB0 | channel % 16) | (64u << 8) | port);
  }
  result.SongFrames = frameOf(lastUs);
  const int64_t maxTail = static_cast<int64_t>(options.MaxReleaseSeconds * options.SampleRate);
  int quietBlocks = 0;
  // At 44100 Hz this is 4410 / 64 = 68 blocks.
  const int quietNeeded = options.SampleRate / 10 / kSilentBlock;  // a tenth of a second
  while (renderer.Frames() < result.SongFrames + maxTail && quietBlocks < quietNeeded) {
    const float peak = renderer.RenderTo(renderer.Frames() + kSilentBlock);
    // One louder block restarts the count, so a short gap in a decaying sound does not end the
    // tail.
    quietBlocks = peak < kSilence ? quietBlocks + 1 : 0;
  }
  result.TotalFrames = renderer.Frames();
  if (options.Progress) options.Progress(1000);
  result.Ok = true;
  return result;
}

namespace {

// A sound file held in memory, for an output that cannot seek: a WAV header gets its
// lengths only once the samples are written.
struct TMemoryFile {
  std::vector<unsigned char> Bytes;
  sf_count_t Position = 0;
};

SF_VIRTUAL_IO MemoryIo() {
  SF_VIRTUAL_IO io{};
  io.get_filelen = [](void* user) -> sf_count_t {
    return static_cast<sf_count_t>(static_cast<TMemoryFile*>(user)->Bytes.size());
  };
  io.seek = [](sf_count_t offset, int whence, void* user) -> sf_count_t {
    auto* file = static_cast<TMemoryFile*>(user);
    const sf_count_t base = whence == SEEK_CUR   ? file->Position
                            : whence == SEEK_END ? static_cast<sf_count_t>(file->Bytes.size())
                                                 : 0;
    if (base + offset < 0) return -1;
    file->Position = base + offset;
    return file->Position;
  };
  io.read = [](void* out, sf_count_t count, void* user) -> sf_count_t {
    auto* file = static_cast<TMemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(file->Bytes.size());
    const sf_count_t n = std::clamp<sf_count_t>(size - file->Position, 0, count);
    std::memcpy(out, file->Bytes.data() + file->Position, static_cast<std::size_t>(n));
    file->Position += n;
    return n;
  };
  io.write = [](const void* in, sf_count_t count, void* user) -> sf_count_t {
    auto* file = static_cast<TMemoryFile*>(user);
    const auto end = static_cast<std::size_t>(file->Position + count);
    // Grows but never shrinks: rewriting a header at position 0 leaves the samples behind it
    // intact.
    if (file->Bytes.size() < end) file->Bytes.resize(end);
    std::memcpy(file->Bytes.data() + file->Position, in, static_cast<std::size_t>(count));
    file->Position += count;
    return count;
  };
  io.tell = [](void* user) -> sf_count_t { return static_cast<TMemoryFile*>(user)->Position; };
  return io;
}

// write may take only part of the bytes, so the loop goes on from where it stopped. On failure
// errno is left for the caller.
bool WriteAll(int fd, const unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

TRenderResult RenderSongToFile(std::span<const TMidiEvent> events, const TRenderOptions& options,
                               int fd, TAudioFormat format) {
  SF_INFO info{};
  info.samplerate = options.SampleRate;
  info.channels = 2;
  switch (format) {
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
  const bool seekable = lseek(fd, 0, SEEK_CUR) >= 0;
  TMemoryFile memory;
  SF_VIRTUAL_IO io = MemoryIo();
  // A failed lseek leaves its own error in errno, which would pass for the reason if the open
  // failed without setting one.
  errno = 0;
  // SF_FALSE keeps sf_close from closing the caller's descriptor.
  SNDFILE* file = seekable ? sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE)
                           : sf_open_virtual(&io, SFM_WRITE, &info, &memory);
  // Writing the header is the first write: the system's reason, where there is one.
  if (file == nullptr)
    return {false, errno != 0 ? std::strerror(errno) : sf_strerror(nullptr), 0, 0};
  // Samples beyond full scale are held at the limit instead of wrapping round in the 16-bit
  // formats.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  bool written = true;
  int error = 0;
  TRenderResult result = RenderSong(events, options, [&](const float* frames, int count) {
    // After the first failure later chunks are dropped, so the first error is the one kept.
    if (written && sf_writef_float(file, frames, count) != count) {
      written = false;
      error = errno;
    }
  });
  // Closing flushes the encoder and completes the header, so it must come before the memory is
  // copied out.
  if (sf_close(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && !seekable && !WriteAll(fd, memory.Bytes.data(), memory.Bytes.size())) {
    written = false;
    error = errno;
  }
  // A failure of the rendering itself keeps its own message; EIO stands in where no system error
  // was recorded.
  if (result.Ok && !written) {
    result.Ok = false;
    result.Error = std::strerror(error != 0 ? error : EIO);
  }
  return result;
}

}  // namespace ql::midiengine

int QLrenderSongToFd(const ql::TMidiEvent* events, int32_t count, const char* soundFont,
                     int32_t sampleRate, int32_t fd, int32_t format, char* error,
                     uint32_t errorSize, void (*progress)(void* context, int32_t permille),
                     void* context) {
  ql::midiengine::TRenderOptions options;
  if (soundFont != nullptr) options.SoundFont = soundFont;
  options.SampleRate = sampleRate;
  if (progress != nullptr)
    options.Progress = [progress, context](int permille) { progress(context, permille); };
  // A negative count is treated as an empty song.
  const auto result = ql::midiengine::RenderSongToFile(
      std::span<const ql::TMidiEvent>(events, count > 0 ? static_cast<std::size_t>(count) : 0),
      options, fd, static_cast<ql::midiengine::TAudioFormat>(format));
  if (!result.Ok && error != nullptr && errorSize > 0)
    std::snprintf(error, errorSize, "%s", result.Error.c_str());
  return result.Ok ? 1 : 0;
}
