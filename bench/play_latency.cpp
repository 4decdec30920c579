// How long a note takes from the built-in synth to the desktop's sound server: play_latency
// [ROUNDS] records the default sink's monitor, then opens the synth as a song's Play does and
// times until the recording hears the song's first note, from the moment Play opens the
// output; then ROUNDS notes more, each from its note on. The figures include the recorder's
// own delay of one fragment, so they bound from above the time to the first sample reaching
// the server. Run by hand with a PulseAudio or PipeWire (pipewire-pulse) server whose default
// sink is idle.

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "midiengine/qlmid32b.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kFragmentFrames = 32;  // the recorder's delay: 0.7 ms at 44.1 kHz
constexpr int kLoud = 64;            // a piano's note on peaks near 700; the idle sink is 0
// A recorder that has just joined an idle null sink's monitor hears what is played in its
// first two seconds only when they are over (985 ms late for a note a second in, 11 ms for
// one three seconds in, whenever the synth opened): it must be running well before Play.
constexpr auto kRecorderSettles = 3s;

std::atomic<bool> Done{false};
std::atomic<bool> Waiting{false};
std::atomic<int64_t> HeardNs{0};
std::atomic<int> Peak{0};

void Listen(pa_simple* recorder) {
  std::array<int16_t, kFragmentFrames> samples{};
  int error = 0;
  while (!Done) {
    if (pa_simple_read(recorder, samples.data(), sizeof samples, &error) < 0) {
      std::fprintf(stderr, "play_latency: the recording stopped: %s\n", pa_strerror(error));
      std::exit(1);
    }
    const auto now = Clock::now().time_since_epoch();
    const bool loud = std::any_of(samples.begin(), samples.end(),
                                  [](int16_t s) { return std::abs(int{s}) > kLoud; });
    for (int16_t s : samples) Peak = std::max(Peak.load(), std::abs(int{s}));
    if (loud && Waiting.exchange(false))
      HeardNs = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  }
}

// Calls play, which sends a note on, and answers how long from the call until the monitor
// heard the note, in ms; -1 if it did not.
template <typename Play>
double TimeNote(uint32_t& synth, Play play) {
  HeardNs = 0;
  Waiting = true;
  const auto sent = Clock::now();
  if (!play()) return -1;
  while (Waiting && Clock::now() - sent < 2s) std::this_thread::sleep_for(100us);
  QLmidiOutShortMsg(synth, 0x80 | 60U << 8);
  std::this_thread::sleep_for(1200ms);  // the release dies away before the next note
  if (HeardNs == 0) {
    std::fprintf(stderr, "play_latency: nothing heard within 2 s (peak %d)\n", Peak.load());
    return -1;
  }
  const auto heard = Clock::time_point(std::chrono::nanoseconds(HeardNs.load()));
  return std::chrono::duration<double, std::milli>(heard - sent).count();
}

bool NoteOn(uint32_t synth) {
  QLmidiOutShortMsg(synth, 0x90 | 60U << 8 | 100U << 16);
  return true;
}

// What a song's Play does before its first note sounds: opens the synth, chooses the piano
// (which loads its samples) and sends the note.
bool OpenAndPlay(uint32_t& synth) {
  if (QLmidiOutOpen(&synth, 0) != kQLMidiOk) {
    std::fprintf(stderr, "play_latency: the built-in synth does not open: %s\n", QLmidiLastError());
    return false;
  }
  QLmidiOutShortMsg(synth, 0xC0);
  return NoteOn(synth);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 1};
  pa_buffer_attr attr{};
  std::memset(&attr, 0xFF, sizeof attr);  // the server's choice, but for the fragment
  attr.fragsize = kFragmentFrames * sizeof(int16_t);
  int error = 0;
  pa_simple* recorder =
      pa_simple_new(nullptr, "play_latency", PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "monitor",
                    &spec, nullptr, &attr, &error);
  if (recorder == nullptr) {
    std::fprintf(stderr, "play_latency: no sound server to record: %s\n", pa_strerror(error));
    return 1;
  }
  std::thread listener(Listen, recorder);
  std::this_thread::sleep_for(kRecorderSettles);
  uint32_t synth = 0;
  const double first = TimeNote(synth, [&] { return OpenAndPlay(synth); });
  if (first < 0) {
    Done = true;
    listener.join();
    return 1;
  }
  char output[256] = {};
  QLmidiAudioOutput(output, sizeof output);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("audio: %s\n", output);
  std::printf("Play to the first note heard, the output opened on the way: %.1f ms\n", first);
  std::vector<double> ms;
  for (int round = 0; round < rounds; ++round)
    if (const double taken = TimeNote(synth, [&] { return NoteOn(synth); }); taken >= 0)
      ms.push_back(taken);
  Done = true;
  listener.join();
  QLmidiOutClose(synth);
  pa_simple_free(recorder);
  if (ms.empty()) return 1;
  std::sort(ms.begin(), ms.end());
  std::printf(
      "note on to the server's monitor, %zu rounds: min %.1f ms, median %.1f ms, max %.1f ms\n",
      ms.size(), ms.front(), ms[ms.size() / 2], ms.back());
  return 0;
}
