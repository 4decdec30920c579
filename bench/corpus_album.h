#pragma once

// The corpus's largest MIDI file, which several benchmarks time: found beside the clone
// (../shared/corpus), or empty when the corpus is not there.

#include <filesystem>

inline std::filesystem::path Album() {
  const std::filesystem::path root = std::filesystem::path(__FILE__).parent_path() / "..";
  for (const char* up : {"..", "../.."})
    if (std::filesystem::exists(root / up / "shared/corpus/midi/real/the-album.mid"))
      return root / up / "shared/corpus/midi/real/the-album.mid";
  return {};
}
