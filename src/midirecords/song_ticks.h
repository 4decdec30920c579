#pragma once

// The one clock of a song: every time in the program, an event's, an item's or a bar's,
// counts ticks of this many to a quarter. The engine's clock turns them into time by the
// tempo, a MIDI file of another division is scaled to them, and a written MIDI or MusicXML
// file counts in them.

namespace ql {

constexpr int kTicksPerQuarter = 192;

}  // namespace ql
