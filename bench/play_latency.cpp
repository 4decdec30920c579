// How long a note takes from the built-in synth to the desktop's sound server: play_latency
// [ROUNDS] opens the synth as a song's Play does, sends a note on, and times until a recording
// of the default sink's monitor hears it. The figure includes the recorder's own delay of one
// fragment, so it bounds from above the time to the first sample reaching the server. Run by
// hand with a PulseAudio or PipeWire (pipewire-pulse) server whose default sink is idle.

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

// Sends a note and answers how long until the monitor heard it, in ms; -1 if it did not.
double TimeNote(uint32_t synth) {
  HeardNs = 0;
  Waiting = true;
  const auto sent = Clock::now();
  QLmidiOutShortMsg(synth, 0x90 | 60U << 8 | 100U << 16);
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
  uint32_t synth = 0;
  if (QLmidiOutOpen(&synth, 0) != kQLMidiOk) {
    std::fprintf(stderr, "play_latency: the built-in synth does not open: %s\n", QLmidiLastError());
    return 1;
  }
  char output[256] = {};
  QLmidiAudioOutput(output, sizeof output);
  std::printf("audio: %s\n", output);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // The piano's samples load when its preset is chosen, not at the first note.
  QLmidiOutShortMsg(synth, 0xC0);
  std::thread listener(Listen, recorder);
  std::this_thread::sleep_for(1s);  // the stream settles
  // The first note after the synth opens pays for what happens only once: told apart.
  const double first = TimeNote(synth);
  std::vector<double> ms;
  for (int round = 0; round < rounds; ++round)
    if (const double taken = TimeNote(synth); taken >= 0) ms.push_back(taken);
  Done = true;
  listener.join();
  QLmidiOutClose(synth);
  pa_simple_free(recorder);
  std::printf("the first note after the synth opened: %.1f ms\n", first);
  if (ms.empty()) return 1;
  std::sort(ms.begin(), ms.end());
  std::printf(
      "note on to the server's monitor, %zu rounds: min %.1f ms, median %.1f ms, max %.1f ms\n",
      ms.size(), ms.front(), ms[ms.size() / 2], ms.back());
  return 0;
}
