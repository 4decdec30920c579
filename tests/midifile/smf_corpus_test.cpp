/*
 * Runs the MIDI reader over a folder of real, edge-case and damaged files. For the valid ones,
 * ReadWithMido collects the note starts that the Python library mido finds, by path; NoteStarts
 * collects the reader's own, and the two sorted lists are matched note for note. Valid and damaged
 * files are also merged, and the merge is checked for order and completeness. The tests skip when
 * the corpus is absent, and the comparison also when mido is.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "midifile/merge_tracks.h"
#include "midifile/midi_file_open.h"
#include "temp_dir.h"

namespace ql::test {
namespace {

namespace fs = std::filesystem;

// Taken from this source file's path as __FILE__ names it; if that is relative, the result depends
// on the working directory.
fs::path CorpusDir() {
  return fs::path(__FILE__).parent_path() / "../../../shared/corpus/midi";
}

// (channel, key, file time) of every note start, from the independent reader.
using TNote = std::tuple<int, int, int64_t>;
struct TReference {
  int TicksPerBeat = 0;
  std::vector<TNote> Notes;
};

// Prints a FILE line for each file mido can read, then channel, key and time for each note start.
// In mido m.time is a delta, so t must sum it over every message, not just the notes. A note_on of
// velocity 0 is a note end and is left out. The path comes last on the FILE line because it may
// hold spaces.
constexpr const char* kMidoScript = R"(import sys, mido
for path in sys.argv[1:]:
    try:
        f = mido.MidiFile(path)
    except Exception as e:
        print("FAIL", path)
        continue
    print("FILE", f.ticks_per_beat, path)
    for track in f.tracks:
        t = 0
        for m in track:
            t += m.time
            if m.type == "note_on" and m.velocity > 0:
                print(m.channel, m.note, t)
)";

// Runs mido over the files at once; empty when python3 or mido is missing.
std::map<std::string, TReference> ReadWithMido(const std::vector<std::string>& files) {
  std::map<std::string, TReference> result;
  TTempDir dir;
  const std::string script = dir.File("notes.py");
  std::ofstream(script) << kMidoScript;
  if (std::system("/usr/bin/python3 -c 'import mido' 2>/dev/null") != 0) return result;
  std::string command = "/usr/bin/python3 '" + script + "'";
  for (const auto& f : files) command += " '" + f + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  TReference* current = nullptr;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream in(line);
    // The first word is FILE, FAIL or, on a note line, the channel number.
    std::string first;
    in >> first;
    if (first == "FAIL") {
      current = nullptr;
    } else if (first == "FILE") {
      int tpb = 0;
      std::string path;
      in >> tpb;
      std::getline(in >> std::ws, path);
      // The script echoes the path as it was passed, so callers find their file under the same
      // string. Adding later files to a std::map leaves this pointer valid.
      current = &result[path];
      current->TicksPerBeat = tpb;
    } else if (current) {
      int key = 0;
      int64_t time = 0;
      in >> key >> time;
      current->Notes.emplace_back(std::stoi(first), key, time);
    }
  }
  ::pclose(pipe);
  return result;
}

// Canonical paths drop the ../ parts, and sorting gives a fixed order where the directory iterator
// promises none.
std::vector<std::string> CorpusFiles(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(CorpusDir() / folder))
    if (entry.path().extension() == ".mid") files.push_back(fs::canonical(entry.path()).string());
  std::sort(files.begin(), files.end());
  return files;
}

// The notes as the player keeps them, each with the file time it stands for.
std::vector<std::tuple<int, int, int32_t>> NoteStarts(const TSMFData& data) {
  std::vector<std::tuple<int, int, int32_t>> notes;
  for (const auto& track : data.Tracks)
    for (int i = 0; i < track->Events.Count(); ++i) {
      const TMidiEvent e = track->Events.EventAt(i);
      if (e.IsNoteStart()) notes.emplace_back(e.Channel(), e.Data1(), e.Time);
    }
  // Sorted by channel, key and time, so that the order of the tracks does not matter in a
  // comparison.
  std::sort(notes.begin(), notes.end());
  return notes;
}

// Every merged event in order, and as many as the first 256 tracks hold.
void ExpectMergeComplete(const TSMFData& data) {
  TMidiSongEventBuf song(16);
  song.Allocate(16);
  MergeTracks(data, song);
  int64_t held = 0;
  for (std::size_t i = 0; i < data.Tracks.size() && i < kMergeMaxTracks; ++i)
    held += data.Tracks[i]->Events.Count();
  // An overflowed song has lost events, so its count is not compared; the order below must hold
  // either way.
  if (!song.Overflowed()) {
    EXPECT_EQ(song.Count(), held);
  }
  for (int i = 1; i < song.Count(); ++i)
    ASSERT_LE(MidiSortKey(song.EventAt(i - 1)), MidiSortKey(song.EventAt(i))) << "at " << i;
}

TEST(SmfCorpus, ValidFilesGiveTheNotesOfAnIndependentReader) {
  if (!fs::is_directory(CorpusDir())) GTEST_SKIP() << "no MIDI corpus at " << CorpusDir();
  std::vector<std::string> files = CorpusFiles("real");
  for (const auto& f : CorpusFiles("edge")) files.push_back(f);
  const auto reference = ReadWithMido(files);
  if (reference.empty()) GTEST_SKIP() << "/usr/bin/python3 with mido is not available";
  int compared = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    auto data = OpenMidiFileData(file);
    ASSERT_TRUE(data);
    ExpectMergeComplete(*data);
    const auto it = reference.find(file);
    if (it == reference.end()) continue;  // mido cannot read it (the RIFF-wrapped file)
    const TReference& ref = it->second;
    ASSERT_GT(ref.TicksPerBeat, 0);
    std::vector<TNote> expected = ref.Notes;
    std::sort(expected.begin(), expected.end());
    const auto got = NoteStarts(*data);
    ASSERT_EQ(got.size(), expected.size());
    std::map<int, int> perChannelExpected;
    std::map<int, int> perChannelGot;
    // Scaling and rounding never swap two times, so the sorted lists still pair up note for note.
    for (std::size_t i = 0; i < got.size(); ++i) {
      const auto& [channel, key, ticks] = got[i];
      const auto& [refChannel, refKey, fileTime] = expected[i];
      ++perChannelGot[channel];
      ++perChannelExpected[refChannel];
      ASSERT_EQ(std::make_pair(channel, key), std::make_pair(refChannel, refKey)) << "note " << i;
      // The file time in ticks of 192 a beat, unrounded: at 480 a beat, file time 2 is 0.8 and is
      // kept as 1. Rounding moves a time by half a tick at most; the tiny extra covers double
      // arithmetic.
      const double exact = static_cast<double>(fileTime) * 192.0 / ref.TicksPerBeat;
      ASSERT_LE(std::abs(ticks - exact), 0.5 + 1e-9) << "note " << i;
    }
    EXPECT_EQ(perChannelGot, perChannelExpected);
    ++compared;
  }
  // Keeps the test from passing when mido could read hardly any of the files.
  EXPECT_GT(compared, 30);
}

TEST(SmfCorpus, MalformedFilesAreReadQuicklyAsFarAsTheyGo) {
  if (!fs::is_directory(CorpusDir())) GTEST_SKIP() << "no MIDI corpus at " << CorpusDir();
  const auto files = CorpusFiles("invalid");
  const auto reference = ReadWithMido(files);
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const auto start = std::chrono::steady_clock::now();
    TMidiSongEventBuf song(16);
    auto data = OpenMidiFileData(file, &song);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    ASSERT_TRUE(data);
    ExpectMergeComplete(*data);
    // Where the independent reader finds notes, the damage does not cost all of them.
    const auto it = reference.find(file);
    if (it != reference.end() && !it->second.Notes.empty()) {
      EXPECT_FALSE(NoteStarts(*data).empty());
    }
  }
}

TEST(SmfCorpus, TheRiffWrappedFileReadsWhateverItsName) {
  const fs::path file = CorpusDir() / "edge/rmid-serah.mid";
  if (!fs::exists(file)) GTEST_SKIP() << "no MIDI corpus at " << CorpusDir();
  TTempDir dir;
  // Only the name differs between the two opens, so equal notes show that the content decides.
  fs::copy_file(file, dir.File("serah.rmi"));
  auto asRmi = OpenMidiFileData(dir.File("serah.rmi"));
  auto asMid = OpenMidiFileData(file.string());
  ASSERT_TRUE(asRmi && asMid);
  EXPECT_FALSE(NoteStarts(*asRmi).empty());
  EXPECT_EQ(NoteStarts(*asMid), NoteStarts(*asRmi));
}

}  // namespace
}  // namespace ql::test
