#pragma once

#include <cstddef>
#include <cstring>

namespace ql {

// Copies src into a fixed text field, truncating to the field's size less the NUL, the
// way every text of a score is limited.
template <std::size_t N>
void CopyText(char (&dst)[N], const char* src) {
  std::size_t n = src ? std::strlen(src) : 0;
  if (n > N - 1) n = N - 1;
  if (n) std::memcpy(dst, src, n);
  dst[n] = 0;
}

}  // namespace ql
