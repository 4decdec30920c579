#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "midifile/midi_file_open.h"
#include "smf_test_support.h"
#include "temp_dir.h"

namespace ql::test {
namespace {

void WriteBytes(const std::string& path, const SmfBytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

TEST(MidiFileOpen, TheExtensionDecidesTheMidiPath) {
  const std::pair<const char*, bool> cases[] = {
      {"song.mid", true},    {"SONG.MID", true},     {"karaoke.Kar", true},
      {"wrapped.rmi", true}, {"dir/x.RmI", true},    {"C:\\songs\\a.mid", true},
      {"long.midi", false},  {"noextension", false}, {"folder.mid/file", false},
      {"song.qlc", false},   {"mid", false},         {".mid", true},
  };
  for (const auto& [path, midi] : cases) EXPECT_EQ(IsMidiFileName(path), midi) << path;
}

TEST(MidiFileOpen, SkipsTheRiffHeaderOnlyForRmi) {
  TSmfTrackWriter t;
  t.Text(0, 3, "Wrapped").NoteOn(0, 0, 60, 100).NoteOff(192, 0, 60).EndOfTrack();
  const SmfBytes rmid = WrapRmid(OneTrackFile(t));
  TTempDir dir;
  WriteBytes(dir.File("a.RMI"), rmid);
  WriteBytes(dir.File("a.mid"), rmid);

  TMidiSongEventBuf song(16);
  auto wrapped = OpenMidiFileData(dir.File("a.RMI"), &song);
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(wrapped->Title, "Wrapped");
  ASSERT_EQ(wrapped->Tracks.size(), 1u);
  EXPECT_EQ(song.Count(), 2);

  // The same bytes under another name keep their RIFF header: no header chunk, no tracks.
  auto plain = OpenMidiFileData(dir.File("a.mid"), &song);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->Tracks.empty());
  EXPECT_EQ(song.Count(), 0);

  EXPECT_FALSE(OpenMidiFileData(dir.File("missing.mid")));
}

TEST(MidiFileOpen, AShortRmiFileGivesNoTracks) {
  TTempDir dir;
  WriteBytes(dir.File("short.rmi"), {'R', 'I', 'F', 'F'});
  auto data = OpenMidiFileData(dir.File("short.rmi"));
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->Tracks.empty());
}

}  // namespace
}  // namespace ql::test
