// Writes the seed corpus of the song reader's fuzz target: well-formed songs of every
// revision, plain and compressed, so that the fuzzer starts from real layouts.

#include <cstdio>
#include <string>

#include "mixed_items.h"
#include "song_writer.h"

int main(int argc, char** argv) {
  using namespace ql::test;
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  for (int rev = 0; rev <= 15; ++rev) {
    TSongSpec song;
    song.Revision = rev;
    song.Title = "Seed";
    TStaffSpec upper;
    upper.Name = "Upper";
    upper.Items = MixedItems(rev, 40, static_cast<unsigned>(rev + 1));
    upper.Items.push_back(BarLineRecord(rev, 5, 2, true, 0x1A));
    TStaffSpec lower;
    lower.Name = "Lower";
    lower.Group = "Second";
    lower.EndingBar = 1;
    lower.Items = MixedItems(rev, 12, 99);
    if (rev >= 4) {
      lower.HasLyrics = 1;
      lower.LyricsRecord = LyricsRecord(rev, {LyricLineImage({{1, "Ky"}, {45, "ri"}, {32, "e"}})});
    }
    song.Staffs = {upper, lower};
    const Bytes plain = WriteSong(song);
    const std::string name = dir + "/rev" + std::to_string(rev);
    WriteFile(name + ".qlc", plain);
    WriteFile(name + "-compressed.qlc", CompressSong(plain));
  }
  return 0;
}
