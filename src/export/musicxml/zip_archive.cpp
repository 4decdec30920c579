#include "export/musicxml/zip_archive.h"

#include <zlib.h>

#include <stdexcept>

namespace ql::musicxml {

namespace {

constexpr uint16_t kVersionNeeded = 20;  // deflate
constexpr uint16_t kUtf8Names = 1 << 11;
// 1980-01-01 00:00 in MS-DOS form: an archive with no clock in it is the same every time.
constexpr uint16_t kDosTime = 0;
constexpr uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Raw deflate (no zlib header), as zip files hold it.
std::vector<uint8_t> Deflate(const std::string& content) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    throw std::runtime_error("deflate could not start");
  std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(content.size())));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  return out;
}

}  // namespace

void TZipArchive::Add(const std::string& name, const std::string& content, bool stored) {
  TEntry entry;
  entry.Name = name;
  entry.Size = static_cast<uint32_t>(content.size());
  entry.Crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
  if (stored) {
    entry.Data.assign(content.begin(), content.end());
  } else {
    entry.Method = 8;
    entry.Data = Deflate(content);
  }
  Entries.push_back(std::move(entry));
}

std::vector<uint8_t> TZipArchive::Image() const {
  std::vector<uint8_t> out;
  std::vector<uint32_t> offsets;
  // What an entry's local header and its central directory record both say of it, in the
  // same order: flags, method, time, date, CRC, sizes, name length, no extra field.
  const auto putEntryFields = [&out](const TEntry& e) {
    Put16(out, kUtf8Names);
    Put16(out, e.Method);
    Put16(out, kDosTime);
    Put16(out, kDosDate);
    Put32(out, e.Crc);
    Put32(out, static_cast<uint32_t>(e.Data.size()));
    Put32(out, e.Size);
    Put16(out, static_cast<uint32_t>(e.Name.size()));
    Put16(out, 0);
  };
  for (const TEntry& e : Entries) {
    offsets.push_back(static_cast<uint32_t>(out.size()));
    Put32(out, 0x04034b50);
    Put16(out, kVersionNeeded);
    putEntryFields(e);
    out.insert(out.end(), e.Name.begin(), e.Name.end());
    out.insert(out.end(), e.Data.begin(), e.Data.end());
  }
  const auto directory = static_cast<uint32_t>(out.size());
  for (std::size_t i = 0; i < Entries.size(); ++i) {
    const TEntry& e = Entries[i];
    Put32(out, 0x02014b50);
    Put16(out, kVersionNeeded);  // made by: MS-DOS attributes, version 2.0
    Put16(out, kVersionNeeded);
    putEntryFields(e);
    Put16(out, 0);  // comment
    Put16(out, 0);  // disk
    Put16(out, 0);  // internal attributes
    Put32(out, 0);  // external attributes
    Put32(out, offsets[i]);
    out.insert(out.end(), e.Name.begin(), e.Name.end());
  }
  const auto directorySize = static_cast<uint32_t>(out.size()) - directory;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(Entries.size()));
  Put16(out, static_cast<uint32_t>(Entries.size()));
  Put32(out, directorySize);
  Put32(out, directory);
  Put16(out, 0);
  return out;
}

}  // namespace ql::musicxml
