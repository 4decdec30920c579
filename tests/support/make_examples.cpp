// Writes the songs in examples/. They are made here, from the byte layouts, so that the
// repository carries no file whose origin is unclear. Run: make_examples DIR

#include <cstdio>
#include <string>

#include "engraving_examples.h"
#include "mixed_items.h"
#include "song_writer.h"

int main(int argc, char** argv) {
  using namespace ql::test;
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_examples DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int rev = 15;

  TSongSpec song;
  song.Revision = rev;
  song.Title = "Morning Hymn";
  song.Author = "Quillor Player examples";
  song.Copyright1 = "Written for the Quillor Player examples";
  song.Copyright2 = "Free to copy";
  song.Comments = "Three staffs in two groups, with a lyric line.";
  song.MeasureNumberStyle = 1;

  TStaffSpec soprano;
  soprano.Name = "Soprano";
  soprano.Group = "Choir";
  soprano.Program = 53;  // choir aahs
  soprano.Items = MixedItems(rev, 120, 1);
  soprano.HasLyrics = 1;
  soprano.LyricsRecord = LyricsRecord(
      rev, {LyricLineImage({{1, "Morn"}, {45, "ing"}, {32, "has"}, {32, "bro"}, {45, "ken"}})});
  TStaffSpec alto = soprano;
  alto.Name = "Alto";
  alto.Channel = 1;
  alto.Items = MixedItems(rev, 120, 2);
  TStaffSpec organ;
  organ.Name = "Organ";
  organ.Group = "Organ";
  organ.Channel = 2;
  organ.Program = 20;
  organ.Items = MixedItems(rev, 160, 3);
  song.Staffs = {soprano, alto, organ};

  const Bytes plain = WriteSong(song);
  WriteFile(dir + "/morning-hymn.qlc", plain);
  WriteFile(dir + "/morning-hymn-compressed.qlc", CompressSong(plain));

  for (const TExampleSong& example : EngravingExamples())
    WriteFile(dir + "/" + example.FileName, WriteSong(example.Song));
  return 0;
}
