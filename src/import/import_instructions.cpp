/*
 * Walks the tracks in file order and turns the note channels of each into staff instructions.
 * BuildImportInstructions picks the channel mask, AppendForChannels decides from the chord widths
 * whether to divide the keys, and both write through one TInstructionSink, so a single limit and
 * count cover the whole run.
 */
#include "import/import_instructions.h"

#include "midifile/smf_data.h"

namespace ql {

namespace {

constexpr unsigned kNoteMessageTypes = (1u << kMidiNoteOff) | (1u << kMidiNoteOn);

// Instructions past the most a conversion makes are only counted.
struct TInstructionSink {
  TImportInstructionList& List;
  int LeftOut = 0;

  void Append(const TSMFImportInstructions& instruction) {
    // The size includes whatever the caller's list already held, so those entries use up places
    // too.
    if (static_cast<int>(List.size()) < kMaxImportedStaffs)
      List.push_back(instruction);
    else
      ++LeftOut;
  }
};

void AppendForChannels(const TMidiSongEventBuf& events, int track, uint16_t channels, int spanLimit,
                       TInstructionSink& list) {
  TSMFImportInstructions instruction;
  instruction.Track = static_cast<uint16_t>(track);
  instruction.ChannelMask = channels;
  const int widest = events.WidestChord(channels);
  if (widest <= spanLimit) {
    list.Append(instruction);
    return;
  }
  // With a key extreme of 40 and a widest chord of 30, split is 55: the upper staff takes 55 to
  // 127 and the lower 0 to 54, so no key lands on both or neither.
  const int split = events.KeyExtreme(false, channels) + widest / 2;
  TSMFImportInstructions upper = instruction;
  upper.LowKey = static_cast<uint8_t>(split);
  upper.HighKey = 127;
  TSMFImportInstructions lower = instruction;
  lower.LowKey = 0;
  lower.HighKey = static_cast<uint8_t>(split - 1);
  // Upper goes first: with one place left, the lower staff is the one counted as left out.
  list.Append(upper);
  list.Append(lower);
}

}  // namespace

int BuildImportInstructions(const TSMFData& data, bool splitByChannel, int spanLimit,
                            TImportInstructionList& list) {
  TInstructionSink sink{list};
  const int tracks = static_cast<int>(data.Tracks.size());
  for (int i = 0; i < tracks; ++i) {
    const TMidiSongEventBuf& events = data.Tracks[static_cast<std::size_t>(i)]->Events;
    if (events.IsEmpty()) continue;
    const uint16_t used = events.ChannelsUsed(kNoteMessageTypes);
    if (used == 0) continue;
    if (!splitByChannel) {
      AppendForChannels(events, i, used, spanLimit, sink);
      continue;
    }
    for (int channel = 0; channel < 16; ++channel)
      if (used & (1u << channel))
        AppendForChannels(events, i, static_cast<uint16_t>(1u << channel), spanLimit, sink);
  }
  return sink.LeftOut;
}

}  // namespace ql
