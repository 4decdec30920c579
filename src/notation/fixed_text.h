#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform/text_encoding.h"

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

// The same for text from outside a song file (MIDI files, file names), which is often
// UTF-8: a UTF-8 character is never cut in two.
template <std::size_t N>
void CopyFittedText(char (&dst)[N], std::string_view src) {
  const std::string_view fitted =
      FitText(src.substr(0, std::min(src.find('\0'), src.size())), N - 1);
  if (!fitted.empty()) std::memcpy(dst, fitted.data(), fitted.size());
  dst[fitted.size()] = 0;
}

}  // namespace ql
