/*
 * Checks how a MIDI file is recognised by name through IsMidiFileName and opened by content
 * through OpenMidiFileData. The opening tests write small files into a temporary folder, open them
 * again and look at the parsed data and, where a song buffer is passed, at the song filled from
 * it.
 */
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
  // Case does not matter, and only the end of the last path part counts: folder.mid/file is
  // refused although its folder carries the extension, and .mid passes with nothing before the
  // dot.
  const std::pair<const char*, bool> cases[] = {
      {"song.mid", true},    {"SONG.MID", true},     {"karaoke.Kar", true},
      {"wrapped.rmi", true}, {"dir/x.RmI", true},    {"C:\\songs\\a.mid", true},
      {"long.midi", false},  {"noextension", false}, {"folder.mid/file", false},
      {"song.qlc", false},   {"mid", false},         {".mid", true},
  };
  for (const auto& [path, midi] : cases) EXPECT_EQ(IsMidiFileName(path), midi) << path;
}

// The bytes say where the MIDI file starts; the name only settles bytes that are neither.
TEST(MidiFileOpen, TheContentSaysWhereTheMidiFileStarts) {
  TSmfTrackWriter t;
  t.Text(0, 3, "Wrapped").NoteOn(0, 0, 60, 100).NoteOff(192, 0, 60).EndOfTrack();
  const SmfBytes plain = OneTrackFile(t);
  TTempDir dir;
  for (const auto& [name, bytes] :
       {std::pair{"a.RMI", WrapRmid(plain)}, std::pair{"a.mid", WrapRmid(plain)},
        std::pair{"plain.rmi", plain}}) {
    SCOPED_TRACE(name);
    WriteBytes(dir.File(name), bytes);
    TMidiSongEventBuf song(16);
    auto data = OpenMidiFileData(dir.File(name), &song);
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->HeaderFound);
    EXPECT_FALSE(data->ReadInPart);
    EXPECT_EQ(data->Title, "Wrapped");
    ASSERT_EQ(data->Tracks.size(), 1u);
    // The note on and the note off; the title stays out of the song.
    EXPECT_EQ(song.Count(), 2);
  }
  // A missing file gives null, unlike a damaged one, which gives data without tracks.
  EXPECT_FALSE(OpenMidiFileData(dir.File("missing.mid")));
}

TEST(MidiFileOpen, AShortRmiFileGivesNoTracks) {
  TTempDir dir;
  // Four bytes end inside the RIFF header, before any MIDI header.
  WriteBytes(dir.File("short.rmi"), {'R', 'I', 'F', 'F'});
  auto data = OpenMidiFileData(dir.File("short.rmi"));
  ASSERT_TRUE(data);
  EXPECT_FALSE(data->HeaderFound);
  EXPECT_TRUE(data->Tracks.empty());
}

}  // namespace
}  // namespace ql::test
