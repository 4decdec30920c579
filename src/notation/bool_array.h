#pragma once

#include <bitset>
#include <cstddef>

namespace ql {

// A fixed set of flags indexed from 0; indexes outside it are ignored when set and read
// as false, so callers need no range checks of their own.
template <std::size_t N>
class TQLBoolArray {
 public:
  static constexpr int kSize = static_cast<int>(N);

  void Set(int i, bool on = true) {
    if (i >= 0 && i < kSize) Bits.set(static_cast<std::size_t>(i), on);
  }
  void Clear(int i) { Set(i, false); }
  bool Get(int i) const { return i >= 0 && i < kSize && Bits.test(static_cast<std::size_t>(i)); }
  void ClearAll() { Bits.reset(); }
  int CountSet() const { return static_cast<int>(Bits.count()); }

 private:
  std::bitset<N> Bits;
};

}  // namespace ql
