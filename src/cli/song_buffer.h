#pragma once

#include <string>

#include "perform/midi_buffer.h"
#include "songfile/open_song_file.h"

namespace ql::cli {

// A song file opened and performed into its event buffer, as the player does when it opens
// the file: what Play would hand to the engine.
struct TSongBuffer {
  TOpenedSong Song;  // Song.Score is none when the file could not be used
  TMidiSongEventBuf Events;
};

// Opens and performs a song file. A file that cannot be used has been reported through the
// installed front end; an overflow is warned about there too, and what was kept stays.
TSongBuffer PerformSongFile(const std::string& path);

}  // namespace ql::cli
