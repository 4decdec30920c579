#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "midirecords/midi_event.h"
#include "perform/midi_buffer.h"

namespace {

using ql::TMidiEvent;
using ql::TMidiSongEventBuf;

constexpr int kEvents = ql::kMidiMaxEvents;  // a song that fills the buffer to the last slot
constexpr int kStaffs = 16;
constexpr int32_t kSlice = 384;

// A fixed generator rather than <random>: the figures should be comparable between
// standard libraries, and their distributions differ.
class TXorShift {
 public:
  uint32_t Next() {
    State ^= State << 13;
    State ^= State >> 17;
    State ^= State << 5;
    return State;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

 private:
  uint32_t State = 2463534242u;
};

// As the performer adds them: staff after staff through each half-note slice, every note
// with its start and its end at once, so the end lands ahead and the next note start goes
// back before it; the next staff goes back to the start of the slice. Now and then a
// controller, a patch or the pedal.
const std::vector<TMidiEvent>& NearlyAscending() {
  static const std::vector<TMidiEvent> events = [] {
    std::vector<TMidiEvent> out;
    out.reserve(kEvents);
    TXorShift rng;
    std::vector<int32_t> next(kStaffs, 0);
    for (int32_t sliceEnd = kSlice; static_cast<int>(out.size()) < kEvents; sliceEnd += kSlice) {
      for (int staff = 0; staff < kStaffs && static_cast<int>(out.size()) < kEvents; ++staff) {
        const uint8_t control = ql::MidiStatus(ql::kMidiController, staff);
        const uint8_t noteOn = ql::MidiStatus(ql::kMidiNoteOn, staff);
        int32_t& t = next[staff];
        while (t < sliceEnd) {
          const int32_t length = 24 * (1 + rng.Below(16));
          const auto key = static_cast<uint8_t>(36 + rng.Below(60));
          switch (rng.Below(16)) {
            case 0:
              out.push_back(TMidiEvent::Message(t, control, 7, 100));
              break;
            case 1:
              out.push_back(TMidiEvent::Message(t, control, 64, 127));
              out.push_back(TMidiEvent::Message(t + length - 1, control, 64, 0));
              break;
            default:
              break;
          }
          out.push_back(TMidiEvent::Message(t, noteOn, key, 100));
          out.push_back(TMidiEvent::Message(t + length, noteOn, key, 0));
          t += length;
        }
      }
    }
    out.resize(kEvents);
    return out;
  }();
  return events;
}

const std::vector<TMidiEvent>& RandomOrder() {
  static const std::vector<TMidiEvent> events = [] {
    std::vector<TMidiEvent> out = NearlyAscending();
    TXorShift rng;
    for (std::size_t i = out.size() - 1; i > 0; --i)
      std::swap(out[i], out[static_cast<std::size_t>(rng.Below(static_cast<int>(i + 1)))]);
    return out;
  }();
  return events;
}

// The player's song buffer, new for every run so that its growth is part of the figure;
// reading the count at the end makes it settle, so that is part of it as well.
void AddAll(benchmark::State& state, const std::vector<TMidiEvent>& events) {
  for (auto _ : state) {
    TMidiSongEventBuf buffer(16);
    buffer.Allocate(16);
    for (const TMidiEvent& e : events) buffer.Add(e);
    if (buffer.Count() != kEvents || buffer.Overflowed()) state.SkipWithError("events lost");
    benchmark::DoNotOptimize(buffer.EventAt(kEvents / 2));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kEvents);
}

void BM_Add_NearlyAscending(benchmark::State& state) {
  AddAll(state, NearlyAscending());
}
BENCHMARK(BM_Add_NearlyAscending)->Unit(benchmark::kMillisecond);

void BM_Add_RandomOrder(benchmark::State& state) {
  AddAll(state, RandomOrder());
}
BENCHMARK(BM_Add_RandomOrder)->Unit(benchmark::kMillisecond);

}  // namespace
