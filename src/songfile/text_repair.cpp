/*
 * Walks a file byte by byte looking at its carriage return and line feed pairs, either to test
 * that no line feed stands alone or to write a copy with the pairs collapsed. Both functions pull
 * from a TByteSource until it runs out and carry one flag from byte to byte, so a pair split
 * between two blocks is still seen whole.
 */
#include "songfile/text_repair.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "streams/file_stream.h"

namespace ql {

namespace {

constexpr uint8_t kCR = 13;
constexpr uint8_t kLF = 10;
constexpr uint32_t kBlock = 16384;

// Hands out the bytes of a file a block at a time.
class TByteSource {
 public:
  explicit TByteSource(const char* path)
      : File(kStreamRead | kStreamShareRead, path), Left(File.IsOpen() ? File.Size() : 0) {}
  bool IsOpen() const { return File.IsOpen(); }
  bool Next(uint8_t& b) {
    if (Pos == Length) {
      if (Left == 0) return false;
      Length = File.Read(Block, Left < kBlock ? Left : kBlock);
      Pos = 0;
      if (Length == 0) return false;
      Left -= Length;
    }
    b = Block[Pos++];
    return true;
  }

 private:
  TQLTFStream File;
  uint32_t Left;
  uint8_t Block[kBlock];
  uint32_t Pos = 0;
  uint32_t Length = 0;
};

}  // namespace

bool LooksTextTransferred(const char* path) {
  auto source = std::make_unique<TByteSource>(path);
  if (!source->IsOpen()) return false;
  bool afterCR = false;
  for (uint8_t b; source->Next(b);) {
    if (b == kLF && !afterCR) return false;
    afterCR = b == kCR;
  }
  // An empty file, or one without line feeds, also gets here.
  return true;
}

bool RepairTextTransfer(const char* sourcePath, const char* targetPath) {
  // The source opens first: opening the target empties it, so a missing source has to fail before
  // that.
  auto source = std::make_unique<TByteSource>(sourcePath);
  if (!source->IsOpen()) return false;
  TQLTFStream target(kStreamWrite, targetPath);
  if (!target.IsOpen()) return false;

  std::vector<uint8_t> out;
  out.reserve(kBlock);
  auto flush = [&] {
    target.Write(out.data(), static_cast<uint32_t>(out.size()));
    out.clear();
  };
  bool heldCR = false;
  for (uint8_t b; source->Next(b);) {
    if (b == kLF) {
      if (!heldCR) {
        flush();
        return false;
      }
      heldCR = false;  // the line feed alone replaces the pair
    } else if (heldCR) {
      out.push_back(kCR);
      heldCR = false;
    }
    // A carriage return waits until the next byte is known, so 13 13 10 comes out as 13 10.
    if (b == kCR)
      heldCR = true;
    else
      out.push_back(b);
    if (out.size() >= kBlock) flush();
  }
  if (heldCR) out.push_back(kCR);
  flush();
  return !target.Failed();
}

}  // namespace ql
