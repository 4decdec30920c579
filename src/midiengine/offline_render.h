#pragma once

// The engine library's offline renderer: a song's events through the built-in synth into
// samples or a sound file, as fast as the machine allows, timed by the same song clock as the
// live player so that the file sounds like the playback.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "midiengine/audio_formats.h"
#include "midirecords/midi_event.h"

#define QLMID_CXX_EXPORT __attribute__((visibility("default")))

namespace ql::midiengine {

struct TRenderOptions {
  std::string SoundFont;  // empty: the one the live synth would use
  int SampleRate = 44100;
  double MaxReleaseSeconds = 3.0;  // the tail after the last event ends once it is silent
  // Told the share of the song done so far, in thousandths, each time it grows.
  std::function<void(int permille)> Progress;
};

struct TRenderResult {
  bool Ok = false;
  std::string Error;
  int64_t SongFrames = 0;   // up to the last event
  int64_t TotalFrames = 0;  // with the release
};

// Receives interleaved stereo frames in order.
using TSampleSink = std::function<void(const float* frames, int count)>;

QLMID_CXX_EXPORT TRenderResult RenderSong(std::span<const TMidiEvent> events,
                                          const TRenderOptions& options, const TSampleSink& sink);
// Writes a stereo sound file of the format (16-bit WAV or FLAC, or Ogg Vorbis) to the open
// descriptor, which the caller owns and finishes; one that cannot seek gets the file once it
// is complete. A write failure's reason is the system's.
QLMID_CXX_EXPORT TRenderResult RenderSongToFile(std::span<const TMidiEvent> events,
                                                const TRenderOptions& options, int fd,
                                                TAudioFormat format);

}  // namespace ql::midiengine

// RenderSongToFile for callers that load the engine at run time: count events, the
// SoundFont (null or empty: the live synth's), the sample rate, the descriptor and the
// TAudioFormat as a number; progress (may be null) is called with the context and the share
// done in thousandths. 1 on success; otherwise 0 with the reason in error (at most errorSize
// bytes, NUL included).
extern "C" __attribute__((visibility("default"))) int QLrenderSongToFd(
    const ql::TMidiEvent* events, int32_t count, const char* soundFont, int32_t sampleRate,
    int32_t fd, int32_t format, char* error, uint32_t errorSize,
    void (*progress)(void* context, int32_t permille), void* context);
