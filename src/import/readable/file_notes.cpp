/*
 * Turns the events of each track into note lists, one part for each channel that has notes. A
 * strike opens a note and keeps its index under its key; the next strike or release of that key on
 * the channel writes the end through that index. The indexes hold only while the notes stand in
 * the order they were read, so what still sounds is closed first and sorting comes last.
 */
#include "import/readable/file_notes.h"

#include <algorithm>
#include <array>

#include "import/durations.h"
#include "import/readable/onset_grid.h"
#include "import/staff_converter.h"
#include "import/zero_length_notes.h"
#include "midifile/smf_data.h"

namespace ql {

namespace {

constexpr int kChannels = 16;
constexpr int kKeys = 128;
// Well past the few bars a note moves in the stages, and past a note's passage and the one
// after it, where the triplets and grids it is read with lie.
constexpr int kMarginPassages = 8;
constexpr int kFullPassages = 3;

struct TChannelNotes {
  std::array<int, kKeys> Sounding;  // index into Part.Notes, -1 when silent
  TFilePart Part;
  int KeptBefore = INT_MAX;  // notes struck from here on are left out
};

}  // namespace

void SortByStartAndKey(std::vector<TFileNote>& notes) {
  const auto earlier = [](const TFileNote& a, const TFileNote& b) {
    return a.Start != b.Start ? a.Start < b.Start : a.Key < b.Key;
  };
  if (!std::is_sorted(notes.begin(), notes.end(), earlier))
    std::stable_sort(notes.begin(), notes.end(), earlier);
}

int ReadNotesEnd() {
  return (TStaffConverter::kConvertedItemLimit + 1) * kImportDurations[0].Ticks +
         kMarginPassages * kPassageTicks;
}

std::vector<TFilePart> CollectFileParts(const TSMFData& data) {
  std::vector<TFilePart> parts;
  const int notesEnd = ReadNotesEnd();
  for (std::size_t track = 0; track < data.Tracks.size(); ++track) {
    const TMidiSongEventBuf& events = data.Tracks[track]->Events;
    // Fresh for each track, so that a release in one track never ends a note of another on the
    // same channel.
    std::vector<TChannelNotes> channels(kChannels);
    for (int c = 0; c < kChannels; ++c) {
      channels[static_cast<std::size_t>(c)].Sounding.fill(-1);
      channels[static_cast<std::size_t>(c)].Part.Track = static_cast<int>(track);
      channels[static_cast<std::size_t>(c)].Part.Channel = c;
    }
    const int count = events.Count();
    int lastTime = 0;
    TZeroLengthNotes zeroLength;
    for (int i = 0; i < count; ++i) {
      TMidiEvent event = events.EventAt(i);
      const bool noLength = zeroLength.Read(event);
      event.Time = std::clamp(event.Time, 0, kLatestNoteTick);
      // Taken before the channel test, so that events other than channel messages also count
      // towards the end of notes left open.
      lastTime = std::max(lastTime, event.Time);
      if (!event.IsChannelMessage()) continue;
      TChannelNotes& channel = channels[static_cast<std::size_t>(event.Channel())];
      const int key = event.Data1() & 0x7F;
      int& sounding = channel.Sounding[static_cast<std::size_t>(key)];
      if (event.IsNoteStart() || event.IsNoteEnd()) {
        // A second strike closes the first: key 60 struck at 0 and again at 96 leaves the first
        // note ending at 96.
        if (sounding >= 0) channel.Part.Notes[static_cast<std::size_t>(sounding)].End = event.Time;
        sounding = -1;
        // The first strike read at or past notesEnd fixes the cut for its channel: in passage 50,
        // it sets the cut at the start of passage 53, so that passages 50 to 52 are still kept.
        if (event.IsNoteStart() && event.Time >= notesEnd && channel.KeptBefore == INT_MAX)
          channel.KeptBefore = (event.Time / kPassageTicks + kFullPassages) * kPassageTicks;
        if (event.IsNoteStart() && event.Time < channel.KeptBefore) {
          // A note without length is never opened, so no later release moves its End off its
          // Start.
          if (!noLength) sounding = static_cast<int>(channel.Part.Notes.size());
          channel.Part.Notes.push_back({event.Time, event.Time, key, event.Data2()});
        }
      } else if (event.MessageType() == kMidiProgramChange && channel.Part.Program < 0) {
        channel.Part.Program = event.Data1() & 0x7F;
      }
    }
    for (TChannelNotes& channel : channels) {
      if (channel.Part.Notes.empty()) continue;
      for (int index : channel.Sounding)
        if (index >= 0) channel.Part.Notes[static_cast<std::size_t>(index)].End = lastTime;
      SortByStartAndKey(channel.Part.Notes);
      parts.push_back(std::move(channel.Part));
    }
  }
  return parts;
}

}  // namespace ql
