/*
 * Fills one event buffer by a route chosen from the file name: the MIDI reader puts a file's own
 * events there, while a song file is opened as a score and then performed into it. The buffer is
 * allocated and reset before either route.
 */
#include "cli/song_buffer.h"

#include "midifile/midi_file_open.h"
#include "perform/score_player.h"
#include "platform/ui_services.h"

namespace ql::cli {

namespace {

// The player's song buffer: it starts at 16 blocks and grows 16 at a time.
constexpr int kSongBufferGrowBy = 16;
constexpr int kSongBufferBlocks = 16;

}  // namespace

TSongBuffer PerformSongFile(const std::string& path) {
  TSongBuffer performed{{}, nullptr, TMidiSongEventBuf(kSongBufferGrowBy)};
  performed.Events.Allocate(kSongBufferBlocks);
  performed.Events.Reset();
  if (IsMidiFileName(path)) {
    TQLBusyCursor busy;
    performed.Midi = OpenMidiFileData(path, &performed.Events);
    if (!performed.Midi) {
      Ui().ShowMessage("There was a problem reading the file!", path, TMessageKind::Exclamation);
      return performed;
    }
  } else {
    performed.Song = OpenSongFile(path);
    // Without a score there is nothing to perform, so the overflow check is skipped too.
    if (!performed.Song.Score) return performed;
    TScoreMidiPlayer player;
    player.Attach(performed.Song.Score.get());
    player.Generate(performed.Events);
  }
  if (performed.Events.Overflowed())
    Ui().ShowMessage("Midi Data Overflow Detected. Not all of the song will play.",
                     "Midi Play Warning", TMessageKind::Exclamation);
  return performed;
}

}  // namespace ql::cli
