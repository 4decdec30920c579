#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ql {

// How a syllable joins the one before it.
enum TSyllableSeparator : uint8_t {
  kSyllableFirst = 1,
  kSyllableNewLineAfterEmpty = 10,
  kSyllableNewLine = 13,
  kSyllableNewWord = 32,
  kSyllableHyphen = 45,
};

// One lyric line: byte 0 is 0, then syllable records (a separator byte, the text and a
// NUL), then 0.
class TLyricText {
 public:
  TLyricText() = default;  // an empty line
  // Takes a buffer image as stored; it is kept with zeros after it, so that walking a
  // damaged image always stops inside the buffer.
  TLyricText(std::vector<uint8_t> image, int textLength);

  int TextCapacity() const { return Capacity; }
  int TextLength() const { return Length; }
  uint8_t ByteAt(int offset) const {
    return offset >= 0 && offset < static_cast<int>(Buffer.size()) ? Buffer[offset] : 0;
  }

 private:
  std::vector<uint8_t> Buffer;
  int Capacity = 0;
  int Length = 1;
};

struct TStaffLyrics {
  static constexpr int kMaxLines = 8;
  enum : int { kPlacementBottom = 0, kPlacementTop = 1 };

  int LineCount() const { return static_cast<int>(Lines.size()); }
  const TLyricText* GetLine(int i) const {
    return i >= 0 && i < LineCount() ? Lines[static_cast<std::size_t>(i)].get() : nullptr;
  }

  std::vector<std::unique_ptr<TLyricText>> Lines;
  int LyricPlacement = kPlacementBottom;  // 1: above the staff; anything else below
  int LyricOffset = 0;  // staff positions between the staff's boundary and the lines
};

// A position on a syllable of one line, and that syllable's number (from 0).
class TLyricCursor {
 public:
  void AttachLine(const TLyricText* line, int n);
  void NextSyllable();
  void PreviousSyllable();
  void MoveToSyllable(int n);
  bool HasSyllable() const;
  int SyllableNumber() const { return Number; }
  std::string SyllableText() const;
  uint8_t SyllableSeparator() const;

 private:
  const TLyricText* Line = nullptr;
  int Offset = 1;  // the record's separator byte
  int Number = 0;
};

}  // namespace ql
