/*
 * Makes, fills and tests the event buffers that songs are played from.
 */
#include "session/song_buffer.h"

#include "perform/score_player.h"

namespace ql {

std::unique_ptr<TMidiSongEventBuf> NewSongBuffer() {
  auto buffer = std::make_unique<TMidiSongEventBuf>(kSongBufferGrowBy);
  buffer->Allocate(kSongBufferBlocks);
  buffer->Reset();
  return buffer;
}

void PerformScore(TMusicScore& score, TMidiSongEventBuf& buffer) {
  buffer.Reset();
  TScoreMidiPlayer player;
  player.Attach(&score);
  player.Generate(buffer);
}

bool HasSomethingToPlay(const TMidiSongEventBuf& buffer) {
  // A single event is not enough to play: the first block must hold at least two.
  return !buffer.IsEmpty() && buffer.BlockEvents(0).size() >= 2;
}

}  // namespace ql
