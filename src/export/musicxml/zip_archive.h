#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ql::musicxml {

// A zip archive built in memory, enough for a compressed MusicXML file: files deflated
// with zlib, no folders of their own, no encryption, no ZIP64 (each file and the whole
// archive below 4 GiB, which a score never comes near).
class TZipArchive {
 public:
  // Adds a file; stored instead of deflated when told, as the first file of a format
  // that readers recognise by its plain bytes must be.
  void Add(const std::string& name, const std::string& content, bool stored = false);
  // The archive: local headers and data, then the central directory and its end record.
  std::vector<uint8_t> Image() const;

 private:
  struct TEntry {
    std::string Name;
    uint32_t Crc = 0;
    uint32_t Size = 0;
    uint16_t Method = 0;  // 0 stored, 8 deflated
    std::vector<uint8_t> Data;
  };
  std::vector<TEntry> Entries;
};

}  // namespace ql::musicxml
