#pragma once

// Staffs built in code, item by item, for tests of what walks them.

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "notation/bar_line.h"
#include "notation/chord.h"
#include "notation/expressions.h"
#include "notation/lyrics.h"
#include "notation/signatures.h"
#include "notation/song_note.h"
#include "notation/staff.h"

namespace ql::test {

// Appends items before the staff's closing bar line; returns the staff for chaining.
class TStaffBuilder {
 public:
  TStaffBuilder& Add(std::unique_ptr<TNotatedItem> item) {
    Staff->InsertItem(std::move(item), Staff->LastIndex());
    return *this;
  }
  template <typename T, typename... Args>
  T& Make(Args&&... args) {
    auto item = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *item;
    Add(std::move(item));
    return ref;
  }
  TMusicNote& Note(int position, int duration = kDurationQuarter, uint16_t attributes = 0,
                   int accidental = kAccidentalNone) {
    return Make<TMusicNote>(position, duration, attributes, accidental);
  }
  TRestNote& Rest(int duration = kDurationQuarter) { return Make<TRestNote>(duration); }
  TBarLineData& Bar(int style = kBarSingle, int repeatCount = 1) {
    return Make<TBarLineData>(static_cast<uint8_t>(style), static_cast<uint8_t>(repeatCount));
  }
  // Index of the item added last.
  int Last() const { return Staff->LastIndex() - 1; }

  std::unique_ptr<TMusicStaff> Staff = std::make_unique<TMusicStaff>();
};

// Adds count random items of the kinds that steer play: bar lines of every style and repeat
// count, numbered endings, flow directions, and notes in between.
inline void AddRandomFlowItems(TStaffBuilder& b, std::mt19937& random, int count) {
  for (int i = 0; i < count; ++i) {
    switch (random() % 5) {
      case 0:
        b.Bar(static_cast<int>(random() % 8), static_cast<int>(random() % 256));
        break;
      case 1:
        b.Make<TSpecialEnding>(static_cast<uint8_t>(random()));
        break;
      case 2:
        b.Make<TFlowDirection>(static_cast<int>(random() % 10));
        break;
      default:
        b.Note(static_cast<int>(random() % 9) - 4, static_cast<int>(random() % 7));
    }
  }
}

inline uint16_t Bit(int attribute) {
  return static_cast<uint16_t>(1u << attribute);
}

// One lyric line; a syllable written "-lu" is joined to the one before by a hyphen.
inline std::unique_ptr<TStaffLyrics> Lyrics(const std::vector<std::string>& syllables) {
  std::vector<uint8_t> image{0};
  for (std::size_t i = 0; i < syllables.size(); ++i) {
    const bool joined = syllables[i].starts_with('-');
    image.push_back(i == 0 ? kSyllableFirst : joined ? kSyllableHyphen : kSyllableNewWord);
    image.insert(image.end(), syllables[i].begin() + (joined ? 1 : 0), syllables[i].end());
    image.push_back(0);
  }
  image.push_back(0);
  auto lyrics = std::make_unique<TStaffLyrics>();
  const int length = static_cast<int>(image.size());
  lyrics->Lines.push_back(std::make_unique<TLyricText>(std::move(image), length));
  return lyrics;
}

}  // namespace ql::test
