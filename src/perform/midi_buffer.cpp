#include "perform/midi_buffer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace ql {

namespace {

constexpr int kMinTempo = 4;
// The performer's slices put most late events a few dozen slots back; beyond that a
// binary search is cheaper than walking on.
constexpr int kWalkBack = 128;
constexpr int kStride = 8;

// The slot in a sorted run where the event goes: behind every event that does not sort
// after it. The performer's events mostly land at the end or a few dozen slots before it,
// where a walk back comparing times alone beats a search; further back, halving wins.
int SlotFor(const TMidiEvent* events, int count, const TMidiEvent& event) {
  const int32_t time = event.Time;
  const int walkEnd = std::max(0, count - kWalkBack);
  int slot = count;
  // The times are in order, so when the event eight back is late, all eight are.
  while (slot - kStride >= walkEnd && events[slot - kStride].Time > time) slot -= kStride;
  while (slot > walkEnd && events[slot - 1].Time > time) --slot;
  if (slot == walkEnd && slot > 0 && events[slot - 1].Time > time) {
    slot = static_cast<int>(
        std::upper_bound(events, events + slot, time,
                         [](int32_t t, const TMidiEvent& e) { return t < e.Time; }) -
        events);
  }
  // Equal times: the rank decides, and among equal ranks the newcomer goes last.
  const int rank = event.SortRank();
  while (slot > 0 && events[slot - 1].Time == time && events[slot - 1].SortRank() > rank) --slot;
  return slot;
}

bool SortsBefore(const TMidiEvent& a, const TMidiEvent& b) {
  return a.Time != b.Time ? a.Time < b.Time : a.SortRank() < b.SortRank();
}

// In playing order. Each key once, rather than both of every pair.
bool InPlayingOrder(std::span<const TMidiEvent> events) {
  int64_t previous = std::numeric_limits<int64_t>::min();
  for (const TMidiEvent& event : events) {
    const int64_t key = MidiSortKey(event);
    if (key < previous) return false;
    previous = key;
  }
  return true;
}

void ShiftUp(TMidiEvent* events, int from, int to) {
  std::memmove(events + from + 1, events + from,
               static_cast<std::size_t>(to - from) * sizeof(TMidiEvent));
}

}  // namespace

TMidiSongEventBuf::TMidiSongEventBuf(int growBy) : GrowByBlocks(std::max(0, growBy)) {
  Reset();
}

TMidiSongEventBuf::TMidiSongEventBuf(TMidiSongEventBuf&& other) noexcept
    : GrowByBlocks(other.GrowByBlocks) {
  *this = std::move(other);
}

TMidiSongEventBuf& TMidiSongEventBuf::operator=(TMidiSongEventBuf&& other) noexcept {
  if (this == &other) return *this;
  Blocks = std::exchange(other.Blocks, {});
  Handed = std::exchange(other.Handed, {});
  Waiting = std::move(other.Waiting);
  LastUsedBlock = std::exchange(other.LastUsedBlock, -1);
  EventCount = std::exchange(other.EventCount, 0);
  GrowByBlocks = other.GrowByBlocks;
  Overflow = std::exchange(other.Overflow, false);
  other.Waiting.clear();
  return *this;
}

TMidiSongEventBuf::~TMidiSongEventBuf() = default;

int TMidiSongEventBuf::AddBlocks(int count) {
  const int added = std::clamp(count, 0, kMidiMaxBlocks - static_cast<int>(Blocks.size()));
  Blocks.resize(Blocks.size() + static_cast<std::size_t>(added));
  return added;
}

void TMidiSongEventBuf::TakeRoom(int block, int count) const {
  std::vector<TMidiEvent>& events = Blocks[static_cast<std::size_t>(block)].Events;
  const auto room = events.size();
  if (room >= static_cast<std::size_t>(count)) return;
  // Doubling keeps the copying of a growing block to about one block's worth.
  constexpr std::size_t kFirstRoom = 4;
  const std::size_t grown = std::clamp<std::size_t>(2 * room, kFirstRoom, kMidiBlockEvents);
  events.resize(std::max(grown, static_cast<std::size_t>(count)));
}

void TMidiSongEventBuf::TakeRoomFor(int64_t count) const {
  for (int b = 0; count > 0; ++b, count -= kMidiBlockEvents)
    TakeRoom(b, static_cast<int>(std::min<int64_t>(count, kMidiBlockEvents)));
}

int TMidiSongEventBuf::Allocate(int blocks) {
  Blocks.clear();
  Handed.clear();
  Waiting.clear();
  LastUsedBlock = -1;
  EventCount = 0;
  return AddBlocks(blocks);
}

void TMidiSongEventBuf::Reset() {
  for (TEventBlock& block : Blocks) block.Count = 0;
  Waiting.clear();
  LastUsedBlock = -1;
  EventCount = 0;
  Overflow = false;
}

const TSingleMidiBuf* TMidiSongEventBuf::Block(int index) const {
  if (index < 0 || index > LastAllocated()) return nullptr;
  Settle();
  if (Handed.size() <= static_cast<std::size_t>(index))
    Handed.resize(static_cast<std::size_t>(index) + 1);
  std::unique_ptr<TSingleMidiBuf>& handed = Handed[static_cast<std::size_t>(index)];
  if (!handed) handed = std::make_unique<TSingleMidiBuf>();
  const TEventBlock& block = Blocks[static_cast<std::size_t>(index)];
  handed->Count = block.Count;
  std::copy_n(block.Events.begin(), block.Count, handed->Events);
  return handed.get();
}

std::span<const TMidiEvent> TMidiSongEventBuf::BlockEvents(int index) const {
  if (index < 0 || index > LastAllocated()) return {};
  Settle();
  const TEventBlock& block = Blocks[static_cast<std::size_t>(index)];
  return {block.Events.data(), static_cast<std::size_t>(block.Count)};
}

// Grows as adding the incoming events one by one would, a step whenever every allocated
// slot is taken; when it cannot, the latest of the events held are going to be lost.
void TMidiSongEventBuf::MakeRoom(int64_t incoming) {
  while (HeldEvents() + incoming > Capacity()) {
    if (GrowByBlocks == 0 || AddBlocks(GrowByBlocks) == 0) {
      Overflow = true;
      return;
    }
  }
}

// Places the event at a slot of a block and moves the events behind it up, each full
// block handing its last event to the front of the next. The handed-on event came before
// everything in the next block, so it goes first there, ahead of events of equal time and
// rank that were added after it.
void TMidiSongEventBuf::InsertAt(int block, int slot, TMidiEvent carried) {
  for (;;) {
    if (block > LastUsedBlock) {
      if (block > LastAllocated()) {
        Overflow = true;  // carried sorts after every event held: the end of the song goes
        return;
      }
      TakeRoom(block, 1);
      TEventBlock& fresh = Blocks[static_cast<std::size_t>(block)];
      fresh.Events[0] = carried;
      fresh.Count = 1;
      LastUsedBlock = block;
      ++EventCount;
      return;
    }
    TEventBlock& current = Blocks[static_cast<std::size_t>(block)];
    const int count = current.Count;
    if (count < kMidiBlockEvents) {
      TakeRoom(block, count + 1);
      ShiftUp(current.Events.data(), slot, count);
      current.Events[slot] = carried;
      current.Count = static_cast<int16_t>(count + 1);
      ++EventCount;
      return;
    }
    if (slot < count) {
      const TMidiEvent last = current.Events[count - 1];
      ShiftUp(current.Events.data(), slot, count - 1);
      current.Events[slot] = carried;
      carried = last;
    }
    ++block;
    slot = 0;
  }
}

void TMidiSongEventBuf::AddSearching(const TMidiEvent& event) {
  MakeRoom(1);
  if (LastUsedBlock < 0) {
    InsertAt(0, 0, event);
    return;
  }
  const TEventBlock& last = Blocks[static_cast<std::size_t>(LastUsedBlock)];
  const int slot = SlotFor(last.Events.data(), last.Count, event);
  if (slot > 0 || LastUsedBlock == 0 ||
      MidiSortKey(Slot(int64_t{LastUsedBlock} * kMidiBlockEvents - 1)) <= MidiSortKey(event)) {
    InsertAt(LastUsedBlock, slot, event);
    return;
  }
  // It belongs before the last block. An event that waits sorts before every event of the
  // last block, and the last block only ever moves on, so whatever is placed in the blocks
  // while it waits sorts after it: the merge can put the blocks' events first on ties.
  try {
    Waiting.push_back(event);
  } catch (const std::bad_alloc&) {
    MergeWaiting();
    InsertAnywhere(event);
    return;
  }
  // The merge costs a pass over the blocks, so let the list grow as long as the blocks
  // are, but no longer: past an overflow it would grow without end.
  if (Waiting.size() >= static_cast<std::size_t>(kMidiMaxEvents)) MergeWaiting();
}

void TMidiSongEventBuf::InsertAnywhere(const TMidiEvent& event) {
  const int64_t key = MidiSortKey(event);
  // The blocks' last events are in order, so the first block whose last event sorts after
  // the new one is where it goes.
  int lo = 0;
  int hi = LastUsedBlock;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    const TEventBlock& b = Blocks[static_cast<std::size_t>(mid)];
    if (MidiSortKey(b.Events[static_cast<std::size_t>(b.Count - 1)]) > key)
      hi = mid;
    else
      lo = mid + 1;
  }
  const TEventBlock& target = Blocks[static_cast<std::size_t>(lo)];
  InsertAt(lo, SlotFor(target.Events.data(), target.Count, event), event);
}

void TMidiSongEventBuf::AddSorted(std::span<const TMidiEvent> events) {
  if (!InPlayingOrder(events)) {
    for (const TMidiEvent& event : events) Add(event);
    return;
  }
  AddInPlayingOrder(events);
}

void TMidiSongEventBuf::AddInPlayingOrder(std::span<const TMidiEvent> events) {
  Settle();
  MakeRoom(static_cast<int64_t>(events.size()));
  MergeIn(events);
}

void TMidiSongEventBuf::MergeWaiting() const {
  std::stable_sort(Waiting.begin(), Waiting.end(), SortsBefore);
  MergeIn(Waiting);
  Waiting.clear();
}

// Takes the events, in order, into the blocks in place, as if each had been added after
// everything the blocks hold. From the back: before each event goes in, the run of block
// events that sort after it moves up by the number of events still to come. Equal ones
// stay in front of it, having been added before it. Whatever lands beyond the allocated
// blocks is what an overflow lost, reported by MakeRoom.
void TMidiSongEventBuf::MergeIn(std::span<const TMidiEvent> events) const {
  const auto incoming = static_cast<int64_t>(events.size());
  const int64_t total = EventCount + incoming;
  const int64_t capacity = Capacity();
  if (incoming == 0) return;
  TakeRoomFor(std::min(total, capacity));
  if (EventCount == 0 || MidiSortKey(Slot(EventCount - 1)) <= MidiSortKey(events.front())) {
    // They all go at the end, as the merge of a file's tracks has it.
    const int64_t kept = std::min(total, capacity);
    for (int64_t at = EventCount; at < kept;) {
      const int64_t piece = std::min(kept - at, kMidiBlockEvents - at % kMidiBlockEvents);
      std::copy_n(events.data() + (at - EventCount), piece, &Slot(at));
      at += piece;
    }
  } else {
    int64_t blocksEnd = EventCount;  // block events [0, blocksEnd) have not moved yet
    for (int64_t w = incoming - 1; w >= 0; --w) {
      const TMidiEvent& event = events[static_cast<std::size_t>(w)];
      const int64_t runStart = RunAfter(blocksEnd, MidiSortKey(event));
      MoveUp(runStart, blocksEnd, w + 1, capacity);
      blocksEnd = runStart;
      if (runStart + w < capacity) Slot(runStart + w) = event;
    }
  }

  EventCount = static_cast<int>(std::min(total, capacity));
  if (EventCount == 0) return;
  // The blocks before the last used one were full already.
  const int firstChanged = std::max(LastUsedBlock, 0);
  LastUsedBlock = (EventCount - 1) / kMidiBlockEvents;
  for (int b = firstChanged; b < LastUsedBlock; ++b)
    Blocks[static_cast<std::size_t>(b)].Count = kMidiBlockEvents;
  Blocks[static_cast<std::size_t>(LastUsedBlock)].Count =
      static_cast<int16_t>(EventCount - LastUsedBlock * kMidiBlockEvents);
}

// Where the events of [0, end) that sort after the key begin. A merge asks in falling
// order, each usually close before the last, so gallop back from the end first.
int64_t TMidiSongEventBuf::RunAfter(int64_t end, int64_t key) const {
  int64_t low = 0;
  int64_t high = end;
  for (int64_t step = 1;; step *= 2) {
    const int64_t probe = high - step;
    if (probe < 0) break;
    if (MidiSortKey(Slot(probe)) <= key) {
      low = probe + 1;
      break;
    }
    high = probe;
  }
  while (low < high) {
    const int64_t middle = low + (high - low) / 2;
    if (MidiSortKey(Slot(middle)) > key)
      high = middle;
    else
      low = middle + 1;
  }
  return low;
}

// Moves the events [begin, end) up by shift slots, from the top down in pieces that stay
// inside one block at both ends; slots from the capacity on are dropped.
void TMidiSongEventBuf::MoveUp(int64_t begin, int64_t end, int64_t shift, int64_t capacity) const {
  end = std::min(end, capacity - shift);
  while (end > begin) {
    const int64_t last = end - 1;
    const int64_t piece =
        std::min({end - begin, last % kMidiBlockEvents + 1, (last + shift) % kMidiBlockEvents + 1});
    std::memmove(&Slot(end - piece + shift), &Slot(end - piece),
                 static_cast<std::size_t>(piece) * sizeof(TMidiEvent));
    end -= piece;
  }
}

namespace {

// What still sounds at a point of the song: keys struck and not yet ended, and sustain
// pedals down, on every port and channel.
class TSoundingNotes {
 public:
  void Follow(const TMidiEvent& e) {
    if (!e.IsChannelMessage() || e.Data1() >= kMidiKeys) return;
    const int voice = e.Port() * 16 + e.Channel();
    if (e.IsNoteStart()) {
      Count += Keys[voice][e.Data1()] ? 0 : 1;
      Keys[voice][e.Data1()] = true;
    } else if (e.IsNoteEnd()) {
      Count -= Keys[voice][e.Data1()] ? 1 : 0;
      Keys[voice][e.Data1()] = false;
    } else if (e.MessageType() == kMidiController && e.Data1() == kSustainController) {
      const bool down = e.Data2() >= 64;
      Count += (down ? 1 : 0) - (Pedals[voice] ? 1 : 0);
      Pedals[voice] = down;
    }
  }
  // The events needed to end them all.
  int Count = 0;

  // Note ends first: at one time they sort before the pedal goes up anyway.
  template <typename F>
  void ForEachEnd(int32_t time, F&& add) const {
    for (int voice = 0; voice < kVoices; ++voice) {
      const int port = voice / 16;
      const int channel = voice % 16;
      for (int key = 0; key < kMidiKeys; ++key)
        if (Keys[voice][key])
          add(TMidiEvent::Message(time, MidiStatus(kMidiNoteOn, channel), static_cast<uint8_t>(key),
                                  0, port));
      if (Pedals[voice])
        add(TMidiEvent::Message(time, MidiStatus(kMidiController, channel), kSustainController, 0,
                                port));
    }
  }

 private:
  static constexpr int kVoices = (kMidiPortMask + 1) * 16;
  std::array<std::array<bool, kMidiKeys>, kVoices> Keys{};
  std::array<bool, kVoices> Pedals{};
};

}  // namespace

void TMidiSongEventBuf::KeepFirst(int count) {
  Settle();
  if (count >= EventCount) return;
  EventCount = std::max(count, 0);
  LastUsedBlock = EventCount == 0 ? -1 : (EventCount - 1) / kMidiBlockEvents;
  for (int b = std::max(LastUsedBlock, 0); b <= LastAllocated(); ++b)
    Blocks[static_cast<std::size_t>(b)].Count = 0;
  if (LastUsedBlock >= 0)
    Blocks[static_cast<std::size_t>(LastUsedBlock)].Count =
        static_cast<int16_t>(EventCount - LastUsedBlock * kMidiBlockEvents);
}

void TMidiSongEventBuf::EndCutNotes() {
  Settle();
  const int count = EventCount;
  if (count == 0) return;
  const int room = Capacity();
  // The ends go at the start of a moment, all of whose events are dropped, so that they
  // sort after every event kept: the latest such cut with room for them wins. Past the
  // last event there is a moment too, unless time has run out there.
  TSoundingNotes sounding;
  int cut = 0;
  for (int i = 0; i < count; ++i) {
    const TMidiEvent& e = Slot(i);
    if ((i == 0 || e.Time != Slot(i - 1).Time) && i + sounding.Count <= room) cut = i;
    sounding.Follow(e);
  }
  if (sounding.Count == 0) return;
  const int32_t last = Slot(count - 1).Time;
  if (count + sounding.Count <= room && last < std::numeric_limits<int32_t>::max()) cut = count;

  TSoundingNotes atCut;
  for (int i = 0; i < cut; ++i) atCut.Follow(Slot(i));
  const int32_t time = cut == count ? last + 1 : Slot(cut).Time;
  KeepFirst(cut);
  atCut.ForEachEnd(time, [this](const TMidiEvent& end) { Add(end); });
}

void TMidiSongEventBuf::AddTempo(int32_t time, int beatsPerMinute) {
  const int bpm = std::max(beatsPerMinute, kMinTempo);
  Add(TMidiEvent::Tempo(time, static_cast<uint32_t>(kMicrosecondsPerMinute / bpm)));
}

void TMidiSongEventBuf::AddTimeSignature(int32_t time, int beats, int beatPower) {
  Add(TMidiEvent::TimeSignature(time, static_cast<uint8_t>(beats),
                                static_cast<uint8_t>(beatPower)));
}

void TMidiSongEventBuf::AddKeySignature(int32_t time, int sharps, bool minor) {
  Add(TMidiEvent::KeySignature(time, sharps, minor));
}

void TMidiSongEventBuf::AddPause(int32_t time, int value) {
  Add(TMidiEvent::Pause(time, static_cast<uint16_t>(value)));
}

template <typename F>
void TMidiSongEventBuf::ForEachMessage(F&& visit) const {
  Settle();
  for (int b = 0; b <= LastUsedBlock; ++b) {
    const TEventBlock& block = Blocks[static_cast<std::size_t>(b)];
    for (int i = 0; i < block.Count; ++i)
      if (block.Events[i].IsChannelMessage()) visit(block.Events[i]);
  }
}

uint16_t TMidiSongEventBuf::ChannelsUsed(unsigned typeMask) const {
  unsigned channels = 0;
  ForEachMessage([&](const TMidiEvent& e) {
    // Only status bytes of the seven channel message types carry a channel.
    const int type = e.MessageType();
    if (type >= kMidiNoteOff && type <= kMidiPitchBend && ((typeMask >> type) & 1u) != 0)
      channels |= 1u << e.Channel();
  });
  return static_cast<uint16_t>(channels);
}

int TMidiSongEventBuf::KeyExtreme(bool highest, uint16_t channelMask) const {
  int extreme = highest ? 0 : kMidiKeys - 1;
  ForEachMessage([&](const TMidiEvent& e) {
    if (e.MessageType() != kMidiNoteOn || ((channelMask >> e.Channel()) & 1) == 0) return;
    const int key = e.Data1();
    extreme = highest ? std::max(extreme, key) : std::min(extreme, key);
  });
  return extreme;
}

int TMidiSongEventBuf::WidestChord(uint16_t channelMask) const {
  // The 128 keys as two words, so the highest and lowest held key are one bit scan each.
  uint64_t held[2] = {0, 0};
  int widest = 0;
  ForEachMessage([&](const TMidiEvent& e) {
    if (((channelMask >> e.Channel()) & 1) == 0 || e.Data1() >= kMidiKeys) return;
    const int key = e.Data1();
    const uint64_t bit = uint64_t{1} << (key & 63);
    if (e.IsNoteEnd()) {
      held[key >> 6] &= ~bit;
    } else if (e.IsNoteStart()) {
      held[key >> 6] |= bit;
      const int lowest = held[0] != 0 ? std::countr_zero(held[0]) : 64 + std::countr_zero(held[1]);
      const int highest =
          held[1] != 0 ? 127 - std::countl_zero(held[1]) : 63 - std::countl_zero(held[0]);
      widest = std::max(widest, highest - lowest);
    }
  });
  return widest;
}

void TMidiSongEventBuf::PatchUsage(int port, uint16_t drumChannels,
                                   std::span<uint16_t, kMidiKeys> patchMasks,
                                   std::span<uint16_t, kMidiKeys> drumKeyMasks) const {
  std::fill(patchMasks.begin(), patchMasks.end(), uint16_t{0});
  std::fill(drumKeyMasks.begin(), drumKeyMasks.end(), uint16_t{0});
  ForEachMessage([&](const TMidiEvent& e) {
    // A data byte above 127 is no program or key; it must not reach past the tables.
    if (e.Port() != port || e.Data1() >= kMidiKeys) return;
    const auto channelBit = static_cast<uint16_t>(1u << e.Channel());
    if (e.MessageType() == kMidiProgramChange)
      patchMasks[e.Data1()] |= channelBit;
    else if (e.MessageType() == kMidiNoteOn && (drumChannels & channelBit) != 0)
      drumKeyMasks[e.Data1()] |= channelBit;
  });
}

}  // namespace ql
