#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "midifile/smf_data.h"
#include "smf_test_support.h"
#include "streams/seg_ram_stream.h"

namespace ql::test {
namespace {

namespace fs = std::filesystem;

// Hands out one byte per call and keeps no window, so that the reader reads every event
// byte by byte: what it reads in place from a buffering stream must come out the same.
class TByteAtATimeStream : public TQLTStream {
 public:
  explicit TByteAtATimeStream(std::vector<uint8_t> bytes) : Bytes(std::move(bytes)) {}
  uint8_t GetByte() override {
    if (Position >= Bytes.size()) {
      SetError();
      return 0;
    }
    return Bytes[Position++];
  }
  uint32_t Tell() override { return static_cast<uint32_t>(Position); }
  uint32_t Size() override { return static_cast<uint32_t>(Bytes.size()); }

 private:
  std::vector<uint8_t> Bytes;
  std::size_t Position = 0;
};

std::string Described(TReadResult& read) {
  std::string text = read.Log;
  const TSMFData& data = *read.Data;
  char line[160];
  std::snprintf(line, sizeof line, "%d %d %d %d %d %d\n", data.Format, data.TrackCount,
                data.Division, data.HeaderFound, data.ReadInPart, data.ReportCount);
  text += line;
  for (const auto& track : data.Tracks) {
    text += "track " + track->TrackName + "\n";
    for (const TMidiEvent& e : EventsOf(track->Events)) {
      std::snprintf(line, sizeof line, "%d %d %d %d %d\n", e.Time, e.KindPort, e.Payload[0],
                    e.Payload[1], e.Payload[2]);
      text += line;
    }
  }
  return text;
}

TReadResult ReadFrom(TQLTStream& input) {
  TReadResult result;
  TQLTSegRamStream log(kSMFSegmentSize);
  TRecordingImport import(*result.Data, input, &log);
  import.ReadFile();
  log.Rewind();
  for (uint32_t i = 0; i < log.Size(); ++i) result.Log += static_cast<char>(log.GetByte());
  return result;
}

TEST(SmfInPlace, EveryCorpusFileReadsAsItDoesByteByByte) {
  const fs::path corpus = fs::path(__FILE__).parent_path() / "../../../shared/corpus/midi";
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
    if (entry.path().extension() != ".mid") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    TQLTSegRamStream memory(kSMFSegmentSize);
    memory.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    memory.Rewind();
    TReadResult inPlace = ReadFrom(memory);
    TByteAtATimeStream byteWise(bytes);
    TReadResult byByte = ReadFrom(byteWise);
    EXPECT_EQ(Described(inPlace), Described(byByte)) << entry.path();
    ++files;
  }
  EXPECT_GT(files, 0);
}

// More note starts at one time than the reader places as they come, then their ends at the
// same time, and a controller between: the ends belong before every start, so the track's
// list is sorted at its end, and must come out as the buffer orders the events one by one.
TEST(SmfInPlace, EventsFarOutOfOrderEndAsTheBufferOrdersThem) {
  TSmfTrackWriter track;
  TMidiSongEventBuf expected(5);
  expected.Allocate(1);
  for (int key = 0; key < 100; ++key) {
    track.Event(0, {0x90, static_cast<uint8_t>(key), 100});
    expected.Add(TMidiEvent::Message(0, 0x90, static_cast<uint8_t>(key), 100));
  }
  track.Event(0, {0xB0, 7, 90});
  expected.Add(TMidiEvent::Message(0, 0xB0, 7, 90));
  for (int key = 99; key >= 0; --key) {
    track.Event(0, {0x90, static_cast<uint8_t>(key), 0});
    expected.Add(TMidiEvent::Message(0, 0x80, static_cast<uint8_t>(key), 0));
  }
  track.Event(96, {0x80, 60, 0});
  expected.Add(TMidiEvent::Message(192, 0x80, 60, 0));
  const TReadResult read = ReadBytes(WriteSmf(0, 96, {track.bytes()}));
  ASSERT_EQ(read.Data->Tracks.size(), 1U);
  const std::vector<TMidiEvent> got = EventsOf(read.Data->Tracks[0]->Events);
  const std::vector<TMidiEvent> want = EventsOf(expected);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(std::bit_cast<uint64_t>(got[i]), std::bit_cast<uint64_t>(want[i])) << i;
}

}  // namespace
}  // namespace ql::test
