// Any bytes at all, plain or behind the compressed signature, must give a result code:
// never a crash, a hang or memory that keeps growing.

#include <cstddef>
#include <cstdint>

#include "song_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ql::TLoadInfo info;
  auto score = ReadSongBytes(data, size, info);
  if (info.Status < ql::kLoadEmptyFile || info.Status > ql::kLoadDamaged) __builtin_trap();
  const bool scoreExpected =
      info.Status <= ql::kLoadOlderRevision || info.Status == ql::kLoadDamaged;
  if (scoreExpected != (score != nullptr)) __builtin_trap();
  if (score && score->StaffCount() < 1) __builtin_trap();
  return 0;
}
