#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "midirecords/midi_block.h"
#include "midirecords/midi_event.h"

namespace ql {

constexpr int kMidiMaxBlocks = 1024;
constexpr int kMidiMaxEvents = kMidiBlockEvents * kMidiMaxBlocks;
constexpr int kMidiKeys = 128;

// The song's events in playing order, in blocks of 1024 so that the engine can be fed one
// block at a time. Concatenating blocks 0 to LastUsed() gives every event in order, and
// every block before LastUsed() is full.
//
// An event that belongs before the last block would have to push one event out of every
// later block, so such events wait in a side list and are merged in one pass the next
// time the buffer is read. Every read settles first, so nobody sees the difference: the
// reads are const and the settling is what the mutable members are for.
class TMidiSongEventBuf {
 public:
  explicit TMidiSongEventBuf(int growBy);
  TMidiSongEventBuf(const TMidiSongEventBuf&) = delete;
  TMidiSongEventBuf& operator=(const TMidiSongEventBuf&) = delete;
  TMidiSongEventBuf(TMidiSongEventBuf&& other) noexcept;
  TMidiSongEventBuf& operator=(TMidiSongEventBuf&& other) noexcept;
  ~TMidiSongEventBuf();

  // Frees every block and allocates min(blocks, 1024) empty ones; answers how many it got.
  int Allocate(int blocks);
  // Empties the buffer; the blocks stay allocated for the next song.
  void Reset();

  void Add(const TMidiEvent& event) {
    if (!AddNearEnd(event)) AddSearching(event);
  }
  // The same as adding each event in turn, but in one pass over the events it passes.
  // Events that are not in playing order are simply added one by one.
  void AddSorted(std::span<const TMidiEvent> events);
  // AddSorted of events known to be in playing order, without testing that they are.
  void AddInPlayingOrder(std::span<const TMidiEvent> events);
  // A bpm below 4 counts as 4, so the value always fits the event's 24 bits.
  void AddTempo(int32_t time, int beatsPerMinute);
  void AddTimeSignature(int32_t time, int beats, int beatPower);
  void AddKeySignature(int32_t time, int sharps, bool minor);
  void AddPause(int32_t time, int value);

  bool IsEmpty() const { return LastUsedBlock < 0; }
  int Count() const {
    Settle();
    return EventCount;
  }
  // An index outside 0 to Count() - 1 gives an all-zero event.
  TMidiEvent EventAt(int index) const {
    Settle();
    if (index < 0 || index >= EventCount) return TMidiEvent{};
    return Slot(index);
  }
  bool Overflowed() const { return Overflow; }
  // For events lost before they reached the buffer, as tracks a merge cannot take: the
  // song is reported as not playing whole, the way a full buffer reports it.
  void MarkOverflowed() { Overflow = true; }
  // After the end of the song was cut off: moves the cut back to the start of the latest
  // moment that leaves room to end every key still sounding and lift every sustain pedal
  // still down, and ends them all there, so that nothing sounds on for ever.
  void EndCutNotes();
  int GrowBy() const { return GrowByBlocks; }
  int LastAllocated() const { return static_cast<int>(Blocks.size()) - 1; }
  int LastUsed() const {
    Settle();
    return LastUsedBlock;
  }
  // The block as it stands, in the form the engine takes; null outside 0 to
  // LastAllocated(). A copy, kept until the block is asked for again or the buffer goes.
  const TSingleMidiBuf* Block(int index) const;
  // The events of a block in place, without a copy; empty outside 0 to LastAllocated().
  std::span<const TMidiEvent> BlockEvents(int index) const;

  // Over the channel messages only.
  // Bit c set when channel c has a message of a type t whose bit t is set in typeMask.
  uint16_t ChannelsUsed(unsigned typeMask) const;
  // The highest key (from 0) or the lowest (from 127) of the note-on messages on the
  // channels in channelMask.
  int KeyExtreme(bool highest, uint16_t channelMask) const;
  // The widest span between keys held at the same moment, walking the notes in order.
  int WidestChord(uint16_t channelMask) const;
  // For the engine's patch caching: which channels of a port use each program, and which
  // keys each drum channel strikes. Both tables are cleared first.
  void PatchUsage(int port, uint16_t drumChannels, std::span<uint16_t, kMidiKeys> patchMasks,
                  std::span<uint16_t, kMidiKeys> drumKeyMasks) const;

 private:
  // How many events Add moves up, at most, to place one without a search.
  static constexpr int kNearEndEvents = 4;

  // A block's events and, past its count, room already taken for more. The room grows as
  // events come, up to a whole block: a buffer costs what it holds, not what it may hold
  // (a MIDI file's track of one note holds two events, not 1024).
  struct TEventBlock {
    int16_t Count = 0;
    std::vector<TMidiEvent> Events;
  };

  int Capacity() const { return static_cast<int>(Blocks.size()) * kMidiBlockEvents; }
  int64_t HeldEvents() const {
    return static_cast<int64_t>(EventCount) + static_cast<int64_t>(Waiting.size());
  }
  TMidiEvent& Slot(int64_t index) const {
    return Blocks[static_cast<std::size_t>(index / kMidiBlockEvents)]
        .Events[static_cast<std::size_t>(index % kMidiBlockEvents)];
  }
  // Events mostly come in order, or a few places early, as a file's note that ends where
  // the next one starts: Add puts those into the last block's free room by hand, inline,
  // without the search and the block carrying of AddSearching. With room to spare nothing
  // grows, and the event goes where AddSearching would put it, behind every event that
  // does not sort after it. False, and nothing done, for any other event.
  bool AddNearEnd(const TMidiEvent& event) {
    if (LastUsedBlock < 0 || HeldEvents() >= Capacity()) return false;
    TEventBlock& last = Blocks[static_cast<std::size_t>(LastUsedBlock)];
    const int count = last.Count;
    if (count >= static_cast<int>(last.Events.size())) return false;
    int slot = count;
    // A later time goes last whatever the ranks, which are then not worked out.
    if (last.Events[count - 1].Time >= event.Time) {
      const int64_t key = MidiSortKey(event);
      const int lowest = count > kNearEndEvents ? count - kNearEndEvents : 1;
      while (MidiSortKey(last.Events[slot - 1]) > key) {
        if (slot == lowest) return false;
        --slot;
      }
    }
    for (int i = count; i > slot; --i) last.Events[i] = last.Events[i - 1];
    last.Events[slot] = event;
    last.Count = static_cast<int16_t>(count + 1);
    ++EventCount;
    return true;
  }
  void AddSearching(const TMidiEvent& event);
  int AddBlocks(int count);
  // Room in the block for count events: more taken as needed, never given back.
  void TakeRoom(int block, int count) const;
  // Room for the first count events of the buffer.
  void TakeRoomFor(int64_t count) const;
  void MakeRoom(int64_t incoming);
  void InsertAt(int block, int slot, TMidiEvent carried);
  void InsertAnywhere(const TMidiEvent& event);
  void Settle() const {
    if (!Waiting.empty()) MergeWaiting();
  }
  void MergeWaiting() const;
  void KeepFirst(int count);
  void MergeIn(std::span<const TMidiEvent> events) const;
  int64_t RunAfter(int64_t end, int64_t key) const;
  void MoveUp(int64_t begin, int64_t end, int64_t shift, int64_t capacity) const;
  template <typename F>
  void ForEachMessage(F&& visit) const;

  mutable std::vector<TEventBlock> Blocks;                      // the allocated ones
  mutable std::vector<std::unique_ptr<TSingleMidiBuf>> Handed;  // what Block() gave out
  int GrowByBlocks = 0;
  bool Overflow = false;
  // What a merge of the waiting events changes.
  mutable int LastUsedBlock = -1;
  mutable int EventCount = 0;  // in the blocks; the waiting events come on top
  mutable std::vector<TMidiEvent> Waiting;
};

// Steps through a buffer's events, as the MIDI importer walks its tracks. It stays on an
// event: forward while below the last one, back while above the first.
class TMidiEventCursor {
 public:
  explicit TMidiEventCursor(const TMidiSongEventBuf& buffer) : Buffer(&buffer) {}

  int Index() const { return Position; }
  bool HasEvent() const { return Position < Buffer->Count(); }
  TMidiEvent Event() const { return Buffer->EventAt(Position); }
  bool Next() {
    if (Position >= Buffer->Count() - 1) return false;
    ++Position;
    return true;
  }
  bool Prev() {
    if (Position <= 0) return false;
    --Position;
    return true;
  }
  void Rewind() { Position = 0; }

 private:
  const TMidiSongEventBuf* Buffer;
  int Position = 0;
};

// The events of a song buffer in order, as the blocks hand them to the engine.
inline std::vector<TMidiEvent> SongEvents(const TMidiSongEventBuf& buffer) {
  std::vector<TMidiEvent> events;
  for (int b = 0; b <= buffer.LastUsed(); ++b) {
    const TSingleMidiBuf* block = buffer.Block(b);
    if (block != nullptr) events.insert(events.end(), block->Events, block->Events + block->Count);
  }
  return events;
}

}  // namespace ql
