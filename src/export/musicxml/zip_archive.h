#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ql::musicxml {

// A zip archive written as it is made, enough for a compressed MusicXML file: files stored
// whole or deflated with zlib as their bytes come, no folders of their own, no encryption,
// no ZIP64 (each file and the whole archive below 4 GiB, which a score never comes near). A
// deflated file's CRC and sizes follow its data (a data descriptor), as in any zip written
// in one pass, so the output never has to seek and can be a pipe.
class TZipWriter {
 public:
  // Takes each piece of the archive; false stops the writing.
  using TSink = std::function<bool(const void*, std::size_t)>;
  explicit TZipWriter(TSink sink);
  ~TZipWriter();
  TZipWriter(const TZipWriter&) = delete;
  TZipWriter& operator=(const TZipWriter&) = delete;

  // A file stored as it is, as the first file of a format that readers recognise by its
  // plain bytes must be.
  bool AddStored(const std::string& name, std::string_view content);
  // A deflated file: its name, then its bytes in any number of pieces, then its end.
  bool BeginDeflated(const std::string& name);
  bool Deflate(const char* data, std::size_t size);
  bool EndDeflated();
  // The central directory and its end record, after the last file.
  bool Finish();

 private:
  struct TEntry {
    std::string Name;
    uint16_t Flags = 0;
    uint16_t Method = 0;  // 0 stored, 8 deflated
    uint32_t Crc = 0;
    uint32_t CompressedSize = 0;
    uint32_t Size = 0;
    uint32_t Offset = 0;
  };
  bool PutLocalHeader(const TEntry& entry);
  bool Put(const std::vector<uint8_t>& bytes);
  bool Put(const void* data, std::size_t size);
  bool Pump(int flush);

  TSink Sink;
  bool Good = true;
  uint32_t Written = 0;
  std::vector<TEntry> Entries;
  z_stream Stream{};
  bool Deflating = false;
  std::vector<uint8_t> Piece;
};

}  // namespace ql::musicxml
