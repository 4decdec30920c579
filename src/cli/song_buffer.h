#pragma once

#include <string>

#include <memory>

#include "midifile/smf_data.h"
#include "perform/midi_buffer.h"
#include "songfile/open_song_file.h"

namespace ql::cli {

// A song opened into its event buffer as the player does when it opens the file: what Play
// would hand to the engine. A song file is performed from its score; a MIDI file (".mid",
// ".kar", ".rmi") plays its own events.
struct TSongBuffer {
  TOpenedSong Song;  // the song file's score, none for a MIDI file or an unusable file
  std::unique_ptr<TSMFData> Midi;  // the parsed MIDI file, when it is one
  TMidiSongEventBuf Events;

  bool Usable() const { return Song.Score || Midi; }
};

// Opens a song or MIDI file into its buffer. A file that cannot be used has been reported
// through the installed front end; an overflow is warned about there too, and what was kept
// stays.
TSongBuffer PerformSongFile(const std::string& path);

}  // namespace ql::cli
