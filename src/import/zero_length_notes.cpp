/*
 * Tracks, per channel and key, whether a note sounds and when an end last found the key silent, so
 * that a start at that same tick is recognised.
 */
#include "import/zero_length_notes.h"

#include "midirecords/midi_event.h"

namespace ql {

TZeroLengthNotes::TZeroLengthNotes() {
  for (auto& channel : SilentEnd) channel.fill(kNone);
}

bool TZeroLengthNotes::Read(const TMidiEvent& event) {
  const bool starts = event.IsNoteStart();
  if (!starts && !event.IsNoteEnd()) return false;
  const auto channel = static_cast<std::size_t>(event.Channel());
  const auto key = static_cast<std::size_t>(event.Data1() & 0x7F);
  int& silentEnd = SilentEnd[channel][key];
  if (!starts) {
    if (Sounding[channel][key])
      Sounding[channel].reset(key);
    else
      silentEnd = event.Time;
    return false;
  }
  // An end at 480 on a silent key, then a start at 480, gives true and leaves the key silent.
  const bool noLength = silentEnd == event.Time && !Sounding[channel][key];
  silentEnd = kNone;
  if (!noLength) Sounding[channel].set(key);
  return noLength;
}

}  // namespace ql
