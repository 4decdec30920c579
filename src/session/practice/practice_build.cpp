#include "session/practice/practice_build.h"

#include <algorithm>
#include <array>
#include <climits>

namespace ql {

namespace {

constexpr int kDrumChannel = 9;
constexpr int kPorts = kMidiPortMask + 1;
constexpr int kChannels = 16;
constexpr int kChannelModeFirst = 120;  // all sound off, reset, all notes off...: not chased
constexpr int kBankSelect = 0;
constexpr int kBankSelectLow = 32;
constexpr uint32_t kPlainTempo = 500000;  // what the engine plays until the song says
constexpr int kWholeNoteTicks = 768;
// A song as long as this is cut: an event's time must fit its 32 bits with room to spare.
constexpr long long kLongestPractice = INT_MAX / 2;

// A port's channel as an index of the tables below.
std::size_t SlotOf(int port, int channel) {
  return static_cast<std::size_t>(port) * kChannels + static_cast<std::size_t>(channel);
}

// What sequencers send before they start in the middle of a song: the last value of
// everything that stays in force, as it stood before a song position.
struct TChannelState {
  int Program = -1;
  std::array<int16_t, kChannelModeFirst> Controllers;
  int PitchBend = -1;  // 14 bits
  int Pressure = -1;
  TChannelState() { Controllers.fill(-1); }
};

struct TChase {
  std::optional<uint32_t> Tempo;
  std::optional<TMidiEvent> TimeSignature;
  std::optional<TMidiEvent> KeySignature;
  std::vector<TChannelState> Channels = std::vector<TChannelState>(kPorts * kChannels);
};

TChase ChaseBefore(const std::vector<TMidiEvent>& events, int ticks) {
  TChase chase;
  for (const TMidiEvent& event : events) {
    if (event.Time >= ticks) break;
    switch (event.Kind()) {
      case kMidiTempo:
        chase.Tempo = event.TempoMicroseconds();
        break;
      case kMidiTimeSignature:
        chase.TimeSignature = event;
        break;
      case kMidiKeySignature:
        chase.KeySignature = event;
        break;
      case kMidiChannelMessage: {
        TChannelState& state = chase.Channels[SlotOf(event.Port(), event.Channel())];
        switch (event.MessageType()) {
          case kMidiProgramChange:
            state.Program = event.Data1() & 0x7F;
            break;
          case kMidiController:
            if (event.Data1() < kChannelModeFirst)
              state.Controllers[event.Data1()] = static_cast<int16_t>(event.Data2() & 0x7F);
            break;
          case kMidiPitchBend:
            state.PitchBend = (event.Data1() & 0x7F) | ((event.Data2() & 0x7F) << 7);
            break;
          case kMidiChannelPressure:
            state.Pressure = event.Data1() & 0x7F;
            break;
          default:
            break;
        }
        break;
      }
      default:
        break;
    }
  }
  return chase;
}

uint32_t ScaledTempo(uint32_t microseconds, int percent) {
  const long long scaled = static_cast<long long>(microseconds) * 100 / percent;
  return static_cast<uint32_t>(std::clamp<long long>(scaled, 1, kMaxTempoMicroseconds));
}

// The chase sent at a moment, in the order a sequencer sends it: the bank before the
// program, the program before the controllers that the new instrument should keep.
void SendChase(const TChase& chase, int time, int tempoPercent, std::vector<TMidiEvent>& out) {
  const uint32_t tempo = chase.Tempo.value_or(kPlainTempo);
  if (chase.Tempo || tempoPercent != 100)
    out.push_back(TMidiEvent::Tempo(time, ScaledTempo(tempo, tempoPercent)));
  for (const auto& signature : {chase.TimeSignature, chase.KeySignature})
    if (signature) {
      TMidiEvent event = *signature;
      event.Time = time;
      out.push_back(event);
    }
  for (int port = 0; port < kPorts; ++port)
    for (int channel = 0; channel < kChannels; ++channel) {
      const TChannelState& state = chase.Channels[SlotOf(port, channel)];
      const auto send = [&](int type, int data1, int data2) {
        out.push_back(TMidiEvent::Message(time, MidiStatus(type, channel),
                                          static_cast<uint8_t>(data1), static_cast<uint8_t>(data2),
                                          port));
      };
      for (const int bank : {kBankSelect, kBankSelectLow})
        if (state.Controllers[bank] >= 0) send(kMidiController, bank, state.Controllers[bank]);
      if (state.Program >= 0) send(kMidiProgramChange, state.Program, 0);
      for (int c = 0; c < kChannelModeFirst; ++c)
        if (c != kBankSelect && c != kBankSelectLow && state.Controllers[c] >= 0)
          send(kMidiController, c, state.Controllers[static_cast<std::size_t>(c)]);
      if (state.PitchBend >= 0) send(kMidiPitchBend, state.PitchBend & 0x7F, state.PitchBend >> 7);
      if (state.Pressure >= 0) send(kMidiChannelPressure, state.Pressure, 0);
    }
}

// The time signatures of the song, for the clicks: beats a bar and the length of a beat.
struct TMeter {
  int Time = 0;
  int Beats = 4;
  int BeatTicks = kWholeNoteTicks / 4;
};

std::vector<TMeter> MetersOf(const std::vector<TMidiEvent>& events) {
  std::vector<TMeter> meters{{}};
  for (const TMidiEvent& event : events) {
    if (event.Kind() != kMidiTimeSignature) continue;
    const int beats = std::max<int>(1, event.Payload[0]);
    const int power = std::min<int>(event.Payload[1], 6);
    const TMeter meter{event.Time, beats, std::max(1, kWholeNoteTicks >> power)};
    if (meters.back().Time == event.Time)
      meters.back() = meter;
    else
      meters.push_back(meter);
  }
  return meters;
}

const TMeter& MeterAt(const std::vector<TMeter>& meters, int ticks) {
  auto after = std::upper_bound(meters.begin(), meters.end(), ticks,
                                [](int t, const TMeter& m) { return t < m.Time; });
  return after == meters.begin() ? meters.front() : *(after - 1);
}

void AddClick(int time, bool firstBeat, std::vector<TMidiEvent>& out) {
  const uint8_t status = MidiStatus(kMidiNoteOn, kClickChannel);
  const auto key = static_cast<uint8_t>(firstBeat ? kClickKeyFirstBeat : kClickKeyOtherBeat);
  out.push_back(TMidiEvent::Message(
      time, status, key,
      static_cast<uint8_t>(firstBeat ? kClickVelocityFirstBeat : kClickVelocityOtherBeat)));
  out.push_back(TMidiEvent::Message(time + kClickTicks, status, key, 0));
}

// The metronome's beats of one pass: each bar counts its beats from its own start, as the
// bar map has them, so that a pickup and a bar entered by a jump click on their beats.
void AddBeats(const TBarMap& bars, const std::vector<TMeter>& meters, int from, int to, int offset,
              std::vector<TMidiEvent>& out) {
  const std::vector<TBarPass>& passes = bars.Passes();
  for (std::size_t i = 0; i < passes.size(); ++i) {
    const int start = passes[i].Start;
    const int end = i + 1 < passes.size() ? passes[i + 1].Start : std::max(to, bars.SongLength());
    if (end <= from || start >= to) continue;
    for (int beat = 0;; ++beat) {
      const TMeter& meter = MeterAt(meters, start);
      const long long t = start + static_cast<long long>(beat) * meter.BeatTicks;
      if (t >= end || t >= to) break;
      if (t >= from) AddClick(static_cast<int>(t) + offset, beat % meter.Beats == 0, out);
    }
  }
}

// Which keys sound and whether the pedal is down, while a pass is played, so that the pass
// ends them all.
struct TSounding {
  std::vector<uint8_t> Keys = std::vector<uint8_t>(kPorts * kChannels * kMidiKeys);
  std::array<bool, kPorts * kChannels> PedalDown{};

  uint8_t& Count(const TMidiEvent& e, int key) {
    return Keys[SlotOf(e.Port(), e.Channel()) * kMidiKeys + static_cast<std::size_t>(key)];
  }
  void EndAll(int time, std::vector<TMidiEvent>& out) {
    for (int port = 0; port < kPorts; ++port)
      for (int channel = 0; channel < kChannels; ++channel) {
        const std::size_t slot = SlotOf(port, channel);
        for (int key = 0; key < kMidiKeys; ++key)
          for (uint8_t& n = Keys[slot * kMidiKeys + static_cast<std::size_t>(key)]; n > 0; --n)
            out.push_back(TMidiEvent::Message(time, MidiStatus(kMidiNoteOn, channel),
                                              static_cast<uint8_t>(key), 0, port));
        if (PedalDown[slot])
          out.push_back(TMidiEvent::Message(time, MidiStatus(kMidiController, channel),
                                            kSustainController, 0, port));
        PedalDown[slot] = false;
      }
  }
};

// One event of the range as practice plays it; false when it is not played at all.
bool Practised(const TPracticeSource& source, const TPracticeSettings& settings, std::size_t i,
               TSounding& sounding, TMidiEvent& event) {
  if (event.Kind() == kMidiTempo) {
    event = TMidiEvent::Tempo(event.Time,
                              ScaledTempo(event.TempoMicroseconds(), settings.TempoPercent));
    return true;
  }
  if (!event.IsChannelMessage()) return true;
  const int type = event.MessageType();
  if (type == kMidiController && event.Data1() == kSustainController) {
    sounding.PedalDown[SlotOf(event.Port(), event.Channel())] = event.Data2() >= 64;
    return true;
  }
  const bool start = event.IsNoteStart();
  const bool end = event.IsNoteEnd();
  if (!start && !end && type != kMidiKeyPressure) return true;
  const int staff = source.StaffOf[i];
  if (staff >= 0 && !settings.Audible(staff)) return false;
  int key = event.Data1();
  if (event.Channel() != kDrumChannel) key += settings.Transpose;
  if (key < 0 || key >= kMidiKeys) return false;
  event.Payload[1] = static_cast<uint8_t>(key);
  if (start) {
    const int percent = staff >= 0 ? settings.MixOf(staff).VolumePercent : 100;
    if (percent != 100) {
      const int velocity = (event.Data2() * percent + 50) / 100;
      if (velocity <= 0) return false;
      event.Payload[2] = static_cast<uint8_t>(std::min(velocity, 127));
    }
    uint8_t& count = sounding.Count(event, key);
    if (count < UINT8_MAX) ++count;
  } else if (end) {
    // A key struck before the pass, or not struck at all, has nothing to end.
    uint8_t& count = sounding.Count(event, key);
    if (count == 0) return false;
    --count;
  }
  return true;
}

constexpr int kPanController = 10;

// The channels whose stereo position the settings give, as the staffs' notes use them: the
// song's own pan messages there are replaced by the setting.
std::vector<int> PansBySlot(const TPracticeSource& source, const TPracticeSettings& settings) {
  std::vector<int> pans(kPorts * kChannels, -1);
  if (std::none_of(settings.Staffs.begin(), settings.Staffs.end(),
                   [](const TStaffMix& mix) { return mix.Pan >= 0; }))
    return pans;
  for (std::size_t i = 0; i < source.Events.size(); ++i) {
    const TMidiEvent& e = source.Events[i];
    if (!e.IsNoteStart() || source.StaffOf[i] < 0) continue;
    if (const int pan = settings.MixOf(source.StaffOf[i]).Pan; pan >= 0)
      pans[SlotOf(e.Port(), e.Channel())] = pan;
  }
  return pans;
}

void SendPans(const std::vector<int>& pans, int time, std::vector<TMidiEvent>& out) {
  for (int port = 0; port < kPorts; ++port)
    for (int channel = 0; channel < kChannels; ++channel)
      if (const int pan = pans[SlotOf(port, channel)]; pan >= 0)
        out.push_back(TMidiEvent::Message(time, MidiStatus(kMidiController, channel),
                                          kPanController, static_cast<uint8_t>(pan), port));
}

bool IsReplacedPan(const TMidiEvent& e, const std::vector<int>& pans) {
  return e.IsChannelMessage() && e.MessageType() == kMidiController &&
         e.Data1() == kPanController && pans[SlotOf(e.Port(), e.Channel())] >= 0;
}

int LengthOf(const TPracticeSource& source) {
  const int last = source.Events.empty() ? 0 : source.Events.back().Time;
  return std::max(last, source.Bars.SongLength());
}

}  // namespace

int TPracticeTimeline::PassAt(int ticks) const {
  int pass = 0;
  for (std::size_t i = 0; i < Passes.size(); ++i)
    if (Passes[i].Start <= ticks) pass = static_cast<int>(i);
  return pass;
}

int TPracticeTimeline::SourceTicks(int ticks) const {
  if (Passes.empty()) return RangeStart;
  const TPracticePass& pass = Passes[static_cast<std::size_t>(PassAt(ticks))];
  if (ticks < pass.Start) return pass.SourceStart;
  return static_cast<int>(std::min<long long>(
      pass.SourceStart + static_cast<long long>(ticks - pass.Start), pass.SourceEnd));
}

std::optional<TPracticeTimeline> PracticeRange(const TPracticeSource& source,
                                               const TPracticeSettings& settings,
                                               std::string* error) {
  TPracticeTimeline range;
  range.RangeEnd = LengthOf(source);
  if (settings.FromBar || settings.ToBar) {
    const TBarMap& bars = source.Bars;
    const auto found = bars.Range(settings.FromBar.value_or(bars.FirstBar()),
                                  settings.ToBar.value_or(bars.LastBar()), error);
    if (!found) return std::nullopt;
    range.RangeStart = found->Start;
    // The last bar of the song ends where the song does.
    range.RangeEnd = settings.ToBar && *settings.ToBar != bars.LastBar()
                         ? found->End
                         : std::max(found->End, range.RangeEnd);
  }
  return range;
}

TPracticeTimeline BuildPractice(const TPracticeSource& source, const TPracticeSettings& settings,
                                const TPracticeStart& start, TMidiSongEventBuf& out) {
  TPracticeTimeline timeline =
      PracticeRange(source, settings, nullptr).value_or(TPracticeTimeline{});
  const int rangeStart = timeline.RangeStart;
  const int rangeEnd = timeline.RangeEnd;
  const int first = start.Ticks && *start.Ticks >= rangeStart && *start.Ticks < rangeEnd
                        ? *start.Ticks
                        : rangeStart;
  int passes = start.Passes.value_or(settings.Passes);
  if (passes <= 0) passes = kEndlessPasses;
  const long long passLength = std::max(1, rangeEnd - rangeStart);
  passes = static_cast<int>(std::clamp<long long>(kLongestPractice / passLength, 1, passes));

  if (settings.IsDefault() && first == 0) {
    out.AddSorted(source.Events);
    if (source.Overflowed) out.MarkOverflowed();
    timeline.Passes = {{0, 0, rangeEnd}};
    timeline.End = rangeEnd;
    return timeline;
  }

  // The range's end is bounded when a pass follows, or the range stops before the song does:
  // then what sounds on there is ended there. A whole song plays to its last event.
  const bool toTheEnd = !(settings.FromBar || settings.ToBar) || rangeEnd >= LengthOf(source);
  const std::vector<TMeter> meters = MetersOf(source.Events);
  const std::vector<int> pans = PansBySlot(source, settings);
  std::vector<TMidiEvent> events;
  const TChase rangeChase = ChaseBefore(source.Events, rangeStart);
  int time = 0;
  std::optional<TMidiEvent> countInTempo;
  if (settings.CountIn && start.CountIn) {
    // The clicks go at the tempo the song starts with there, which may be set at that very
    // position and so is not chased; it follows the chase, which it overrides.
    if (const TChase at = ChaseBefore(source.Events, first + 1); at.Tempo)
      countInTempo = TMidiEvent::Tempo(0, ScaledTempo(*at.Tempo, settings.TempoPercent));
    const TMeter& meter = MeterAt(meters, first);
    for (int beat = 0; beat < meter.Beats; ++beat)
      AddClick(beat * meter.BeatTicks, beat == 0, events);
    time = meter.Beats * meter.BeatTicks;
  }
  for (int pass = 0; pass < passes; ++pass) {
    const int from = pass == 0 ? first : rangeStart;
    const bool last = pass + 1 == passes;
    const bool bounded = !(last && toTheEnd);
    const int passStart = time;
    const int offset = passStart - from;
    SendChase(pass == 0 && from != rangeStart ? ChaseBefore(source.Events, from) : rangeChase,
              pass == 0 ? 0 : passStart, settings.TempoPercent, events);
    SendPans(pans, pass == 0 ? 0 : passStart, events);
    if (pass == 0 && countInTempo) events.push_back(*countInTempo);
    TSounding sounding;
    const auto begin = std::lower_bound(source.Events.begin(), source.Events.end(), from,
                                        [](const TMidiEvent& e, int t) { return e.Time < t; });
    for (auto it = begin; it != source.Events.end(); ++it) {
      TMidiEvent event = *it;
      if (bounded &&
          (event.Time > rangeEnd || (event.Time == rangeEnd && event.SortRank() > kRankPedalUp)))
        break;
      if (IsReplacedPan(event, pans)) continue;
      const auto index = static_cast<std::size_t>(it - source.Events.begin());
      if (!Practised(source, settings, index, sounding, event)) continue;
      event.Time += offset;
      events.push_back(event);
    }
    if (settings.Metronome) AddBeats(source.Bars, meters, from, rangeEnd, offset, events);
    time = passStart + (rangeEnd - from);
    if (bounded) sounding.EndAll(time, events);
    timeline.Passes.push_back({passStart, from, rangeEnd});
  }
  timeline.End = time;
  std::stable_sort(events.begin(), events.end(), [](const TMidiEvent& a, const TMidiEvent& b) {
    return MidiSortKey(a) < MidiSortKey(b);
  });
  out.AddSorted(events);
  if (source.Overflowed) out.MarkOverflowed();
  return timeline;
}

}  // namespace ql
