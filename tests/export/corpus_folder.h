#pragma once

// The shared corpus of real MIDI files, which some export tests also run on when it is there.

#include <filesystem>

namespace ql::test {

// Beside the checkout, or beside its folder of worktrees; empty when it is in neither.
inline std::filesystem::path CorpusFolder() {
  const std::filesystem::path root = std::filesystem::path(__FILE__).parent_path() / "../..";
  for (const char* up : {"..", "../.."})
    if (std::filesystem::exists(root / up / "shared/corpus/midi/real"))
      return root / up / "shared/corpus/midi/real";
  return {};
}

}  // namespace ql::test
