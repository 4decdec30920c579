#pragma once

#include <cstdint>

namespace ql {

// How a MIDI file becomes notation. Exact writes every note where and as long as the file
// has it, on a fine grid; Readable starts from the same conversion and then writes the
// music as a person would read it: onsets and lengths on the grid the passage moves in,
// a key when the file gives none, clefs that follow the range, a percussion staff.
enum class TMidiNotation : uint8_t { Exact, Readable };

struct TMidiConversionOptions {
  TMidiNotation Notation = TMidiNotation::Exact;
};

// "Exact" or "Readable", for the caption or status bar of whatever shows the score.
inline const char* MidiNotationName(TMidiNotation notation) {
  return notation == TMidiNotation::Readable ? "Readable" : "Exact";
}

}  // namespace ql
