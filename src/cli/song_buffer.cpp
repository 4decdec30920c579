#include "cli/song_buffer.h"

#include "perform/score_player.h"
#include "platform/ui_services.h"

namespace ql::cli {

namespace {

// The player's song buffer: it starts at 16 blocks and grows 16 at a time.
constexpr int kSongBufferGrowBy = 16;
constexpr int kSongBufferBlocks = 16;

}  // namespace

TSongBuffer PerformSongFile(const std::string& path) {
  TSongBuffer performed{OpenSongFile(path), TMidiSongEventBuf(kSongBufferGrowBy)};
  if (!performed.Song.Score) return performed;
  performed.Events.Allocate(kSongBufferBlocks);
  performed.Events.Reset();
  TScoreMidiPlayer player;
  player.Attach(performed.Song.Score.get());
  player.Generate(performed.Events);
  if (performed.Events.Overflowed())
    Ui().ShowMessage("Midi Data Overflow Detected. Not all of the song will play.",
                     "Midi Play Warning", TMessageKind::Exclamation);
  return performed;
}

}  // namespace ql::cli
