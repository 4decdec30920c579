// Writes the seed corpus of the fuzz targets: well-formed songs of every revision, plain
// and compressed, and standard MIDI files of each format, so that the fuzzers start from
// real layouts.

#include <cstdio>
#include <string>

#include "mixed_items.h"
#include "smf_writer.h"
#include "song_writer.h"

namespace {

// The same two tracks go out under different headers, varying the format number and the time
// division. Format 0 gets the note track alone, because that format holds a single track.
void WriteMidiSeeds(const std::string& dir) {
  using namespace ql::test;
  TSmfTrackWriter conductor;
  // The time signature stores its denominator as a power of two, so 4, 2 means 4/4. The key
  // signature byte 0xFE is -2, which is two flats.
  conductor.Text(0, 3, "Seed")
      .Text(0, 2, "(c) Seed\rline two")
      .Text(0, 1, "By Seed")
      .Tempo(0, 500000)
      .Meta(0, 0x58, {4, 2, 24, 8})
      .Meta(0, 0x59, {0xFE, 0})
      .EndOfTrack();
  TSmfTrackWriter notes;
  notes.Text(0, 4, "Piano").Meta(0, 0x21, {1}).Event(0, {0xC0, 1}).Event(0, {0xB0, 64, 127});
  // The second and third events carry no status byte and rely on running status from the note-on
  // before them. Velocity 0 in the third releases key 60 + i after 96 ticks.
  for (int i = 0; i < 16; ++i)
    notes.NoteOn(48, i % 16, 60 + i, 90)
        .Event(0, {static_cast<uint8_t>(64 + i), 80})
        .Event(96, {static_cast<uint8_t>(60 + i), 0});
  notes.Event(0, {0xE0, 0, 64})
      .SysEx(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
      .Event(0, {0xF7, 0x01, 0xAA})
      .Meta(0, 0x7F, {1, 2, 3})
      .EndOfTrack();
  const SmfBytes format1 = WriteSmf(1, 480, {conductor.bytes(), notes.bytes()});
  WriteFile(dir + "/format1.mid", format1);
  WriteFile(dir + "/format0.mid", WriteSmf(0, 96, {notes.bytes()}));
  WriteFile(dir + "/format2.mid", WriteSmf(2, 192, {notes.bytes(), conductor.bytes()}));
  // The top bit of 0xE728 marks SMPTE time: 0xE7 is -25, for 25 frames a second, and 0x28 is 40
  // ticks a frame, which gives 1000 ticks a second.
  WriteFile(dir + "/smpte.mid", WriteSmf(1, 0xE728, {notes.bytes()}));
  WriteFile(dir + "/wrapped.rmi", WrapRmid(format1));
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ql::test;
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  WriteMidiSeeds(dir);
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
    // The seeds for revisions 0 to 3 carry no lyrics record.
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
