#pragma once

#include <memory>

#include "perform/midi_buffer.h"

namespace ql {

class TMusicScore;

// The player's song buffer grows 16 blocks at a time and starts with 16.
constexpr int kSongBufferGrowBy = 16;
constexpr int kSongBufferBlocks = 16;

// An empty buffer of the player's size, for whoever holds the song that plays.
std::unique_ptr<TMidiSongEventBuf> NewSongBuffer();

// The score's whole performance from its start, in place of what the buffer held.
void PerformScore(TMusicScore& score, TMidiSongEventBuf& buffer);

// Whether the buffer holds a performance at all: the engine needs two events in its first
// block to start.
bool HasSomethingToPlay(const TMidiSongEventBuf& buffer);

}  // namespace ql
