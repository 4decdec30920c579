// Writes the songs in examples/. They are made here, from the byte layouts, so that the
// repository carries no file whose origin is unclear. Run: make_examples DIR
// (examples/old-hundredth.mid is the chorale as `qlplayer-cli export-midi` writes it.)

#include <cstdio>
#include <string>

#include "chorale_example.h"
#include "engraving_examples.h"
#include "song_writer.h"

int main(int argc, char** argv) {
  using namespace ql::test;
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_examples DIR\n");
    return 2;
  }
  const std::string dir = argv[1];

  const TExampleSong chorale = OldHundredth();
  const Bytes plain = WriteSong(chorale.Song);
  WriteFile(dir + "/" + chorale.FileName, plain);
  WriteFile(dir + "/old-hundredth-compressed.qlc", CompressSong(plain));

  for (const TExampleSong& example : EngravingExamples())
    WriteFile(dir + "/" + example.FileName, WriteSong(example.Song));
  return 0;
}
