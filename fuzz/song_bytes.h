#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "notation/score.h"
#include "songfile/song_reader.h"
#include "streams/seg_ram_stream.h"

// The fuzzer's bytes read as a song file from memory, plain or compressed.
inline std::unique_ptr<ql::TMusicScore> ReadSongBytes(const uint8_t* data, size_t size,
                                                      ql::TLoadInfo& info) {
  ql::TQLTSegRamStream memory(2048);
  memory.Write(data, static_cast<uint32_t>(size));
  memory.Rewind();
  return ql::ReadSongFile(memory, info);
}
