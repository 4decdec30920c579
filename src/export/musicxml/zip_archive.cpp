#include "export/musicxml/zip_archive.h"

#include <new>
#include <utility>

namespace ql::musicxml {

namespace {

constexpr uint16_t kVersionNeeded = 20;  // deflate, data descriptors
constexpr uint16_t kUtf8Names = 1 << 11;
constexpr uint16_t kSizesAfterData = 1 << 3;
// 1980-01-01 00:00 in MS-DOS form: an archive with no clock in it is the same every time.
constexpr uint16_t kDosTime = 0;
constexpr uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
constexpr std::size_t kPieceSize = 1 << 14;

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// What an entry's local header and its central directory record both say of it, in the
// same order: flags, method, time, date, CRC, sizes, name length, no extra field. A local
// header of sizes that follow the data has zeros for them.
void PutEntryFields(std::vector<uint8_t>& out, uint16_t flags, uint16_t method, uint32_t crc,
                    uint32_t compressed, uint32_t size, std::size_t nameSize) {
  Put16(out, flags);
  Put16(out, method);
  Put16(out, kDosTime);
  Put16(out, kDosDate);
  Put32(out, crc);
  Put32(out, compressed);
  Put32(out, size);
  Put16(out, static_cast<uint32_t>(nameSize));
  Put16(out, 0);
}

// zlib's state (a few hundred KiB) taken from the program's allocator, as everything else
// is, so that whoever counts the memory a writing holds sees it.
voidpf Allocate(voidpf, uInt items, uInt size) {
  try {
    return ::operator new(static_cast<std::size_t>(items) * size);
  } catch (const std::bad_alloc&) {
    return Z_NULL;
  }
}
void Release(voidpf, voidpf address) {
  ::operator delete(address);
}

}  // namespace

TZipWriter::TZipWriter(TSink sink) : Sink(std::move(sink)) {}

TZipWriter::~TZipWriter() {
  if (Deflating) deflateEnd(&Stream);
}

bool TZipWriter::Put(const void* data, std::size_t size) {
  if (Good && size > 0) Good = Sink(data, size);
  Written += static_cast<uint32_t>(size);
  return Good;
}

bool TZipWriter::Put(const std::vector<uint8_t>& bytes) {
  return Put(bytes.data(), bytes.size());
}

bool TZipWriter::PutLocalHeader(const TEntry& entry) {
  const bool after = entry.Flags & kSizesAfterData;
  std::vector<uint8_t> header;
  Put32(header, 0x04034b50);
  Put16(header, kVersionNeeded);
  PutEntryFields(header, entry.Flags, entry.Method, after ? 0 : entry.Crc,
                 after ? 0 : entry.CompressedSize, after ? 0 : entry.Size, entry.Name.size());
  header.insert(header.end(), entry.Name.begin(), entry.Name.end());
  return Put(header);
}

bool TZipWriter::AddStored(const std::string& name, std::string_view content) {
  TEntry entry;
  entry.Name = name;
  entry.Flags = kUtf8Names;
  entry.Size = entry.CompressedSize = static_cast<uint32_t>(content.size());
  entry.Crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
  entry.Offset = Written;
  Entries.push_back(entry);
  return PutLocalHeader(entry) && Put(content.data(), content.size());
}

bool TZipWriter::BeginDeflated(const std::string& name) {
  TEntry entry;
  entry.Name = name;
  entry.Flags = kUtf8Names | kSizesAfterData;
  entry.Method = 8;
  entry.Offset = Written;
  Entries.push_back(entry);
  // Raw deflate (no zlib header), as zip files hold it. zlib's default level takes a third
  // of the best level's time on a score for a twelfth more bytes.
  Stream = z_stream{};
  Stream.zalloc = Allocate;
  Stream.zfree = Release;
  if (deflateInit2(&Stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    return Good = false;
  Deflating = true;
  Piece.resize(kPieceSize);
  return PutLocalHeader(entry);
}

bool TZipWriter::Pump(int flush) {
  int result = Z_OK;
  do {
    Stream.next_out = Piece.data();
    Stream.avail_out = static_cast<uInt>(Piece.size());
    result = deflate(&Stream, flush);
    if (result == Z_STREAM_ERROR) return Good = false;
    Put(Piece.data(), Piece.size() - Stream.avail_out);
  } while (Good && (Stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END)));
  return Good;
}

bool TZipWriter::Deflate(const char* data, std::size_t size) {
  if (!Deflating || !Good) return false;
  TEntry& entry = Entries.back();
  entry.Crc = static_cast<uint32_t>(
      crc32(entry.Crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
  entry.Size += static_cast<uint32_t>(size);
  Stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  Stream.avail_in = static_cast<uInt>(size);
  return Pump(Z_NO_FLUSH);
}

bool TZipWriter::EndDeflated() {
  if (!Deflating) return false;
  Stream.next_in = nullptr;
  Stream.avail_in = 0;
  Pump(Z_FINISH);
  TEntry& entry = Entries.back();
  entry.CompressedSize = static_cast<uint32_t>(Stream.total_out);
  deflateEnd(&Stream);
  Deflating = false;
  Piece = {};
  std::vector<uint8_t> descriptor;
  Put32(descriptor, 0x08074b50);
  Put32(descriptor, entry.Crc);
  Put32(descriptor, entry.CompressedSize);
  Put32(descriptor, entry.Size);
  return Put(descriptor);
}

bool TZipWriter::Finish() {
  const uint32_t directory = Written;
  std::vector<uint8_t> out;
  for (const TEntry& e : Entries) {
    Put32(out, 0x02014b50);
    Put16(out, kVersionNeeded);  // made by: MS-DOS attributes, version 2.0
    Put16(out, kVersionNeeded);
    PutEntryFields(out, e.Flags, e.Method, e.Crc, e.CompressedSize, e.Size, e.Name.size());
    Put16(out, 0);  // comment
    Put16(out, 0);  // disk
    Put16(out, 0);  // internal attributes
    Put32(out, 0);  // external attributes
    Put32(out, e.Offset);
    out.insert(out.end(), e.Name.begin(), e.Name.end());
  }
  const auto directorySize = static_cast<uint32_t>(out.size());
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(Entries.size()));
  Put16(out, static_cast<uint32_t>(Entries.size()));
  Put32(out, directorySize);
  Put32(out, directory);
  Put16(out, 0);
  return Put(out);
}

}  // namespace ql::musicxml
