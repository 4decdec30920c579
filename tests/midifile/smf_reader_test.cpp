/*
 * Runs the MIDI file reader over byte buffers built in memory and checks both what it calls and
 * what it reports. A logging subclass turns handler calls into strings, so a whole read can be
 * compared with one list. Tests of damaged input go through ReadBytes instead, which imports into
 * song data and hands back complete warning and error lines. The last tests pass in a progress
 * receiver that counts its polls and can stop the read at a chosen one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "midifile/smf_data.h"
#include "midifile/smf_stream.h"
#include "recording_ui.h"
#include "smf_test_support.h"

namespace ql::test {
namespace {

// Writes down every handler call, so that the order and the arguments can be compared.
class THandlerLog : public TSMFInStream {
 public:
  using TSMFInStream::TSMFInStream;
  std::vector<std::string> Calls;

  void Add(const std::string& s) { Calls.push_back(s); }
  // Each value is printed in decimal with a space before it: {1, 2} gives " 1 2", and a
  // zero-length payload gives nothing, which is why the end of a track is logged as plain "meta
  // 47".
  static std::string Bytes(const uint8_t* data, uint32_t length) {
    std::string s;
    for (uint32_t i = 0; i < length; ++i) s += " " + std::to_string(data[i]);
    return s;
  }
  void OnHeader(int f, int t, int d) override {
    Add("header " + std::to_string(f) + " " + std::to_string(t) + " " + std::to_string(d));
  }
  void OnTrackStart() override { Add("start"); }
  void OnTrackEnd() override { Add("end"); }
  void OnFileEnd() override { Add("file end"); }
  // The time is added here because the specific handlers take no time argument. No override calls
  // its base, yet a "msg" line is followed by the specific one, so the reader makes both calls
  // itself.
  void OnChannelMessage(uint8_t s, uint8_t a, uint8_t b) override {
    Add("msg " + std::to_string(s) + " " + std::to_string(a) + " " + std::to_string(b) + " @" +
        std::to_string(CurrentTime));
  }
  void OnNoteOn(int c, int k, int v) override {
    Add("on " + std::to_string(c) + " " + std::to_string(k) + " " + std::to_string(v));
  }
  void OnNoteOff(int c, int k) override {
    Add("off " + std::to_string(c) + " " + std::to_string(k));
  }
  void OnKeyPressure(int c, int k, int v) override {
    Add("keypressure " + std::to_string(c) + " " + std::to_string(k) + " " + std::to_string(v));
  }
  void OnController(int c, int n, int v) override {
    Add("controller " + std::to_string(c) + " " + std::to_string(n) + " " + std::to_string(v));
  }
  void OnPitchBend(int c, int a, int b) override {
    Add("bend " + std::to_string(c) + " " + std::to_string(a) + " " + std::to_string(b));
  }
  void OnProgram(int c, int p) override {
    Add("program " + std::to_string(c) + " " + std::to_string(p));
  }
  void OnChannelPressure(int c, int v) override {
    Add("pressure " + std::to_string(c) + " " + std::to_string(v));
  }
  void OnMetaEvent(int type, const uint8_t* d, uint32_t n) override {
    Add("meta " + std::to_string(type) + Bytes(d, n));
  }
  void OnMetaOther(int type, const uint8_t* d, uint32_t n) override {
    Add("other " + std::to_string(type) + Bytes(d, n));
  }
  void OnPort(int p) override { Add("port " + std::to_string(p)); }
  void OnSequencerSpecific(const uint8_t* d, uint32_t n) override {
    Add("sequencer" + Bytes(d, n));
  }
  void OnSequenceNumber(int n) override { Add("sequence " + std::to_string(n)); }
  void OnText(int type, const char* text) override {
    Add("text " + std::to_string(type) + " " + text);
  }
  void OnEndOfTrack() override { Add("eot"); }
  void OnTimeSignature(int a, int b, int c, int d) override {
    Add("timesig " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
        std::to_string(d));
  }
  void OnSmpteOffset(int h, int m, int s, int f, int x) override {
    Add("smpte " + std::to_string(h) + " " + std::to_string(m) + " " + std::to_string(s) + " " +
        std::to_string(f) + " " + std::to_string(x));
  }
  void OnTempo(uint32_t us) override { Add("tempo " + std::to_string(us)); }
  void OnKeySignature(int sf, int mi) override {
    Add("key " + std::to_string(sf) + " " + std::to_string(mi));
  }
  void OnSysEx(const uint8_t* d, uint32_t n) override { Add("sysex" + Bytes(d, n)); }
  void OnEscape(const uint8_t* d, uint32_t n) override { Add("escape" + Bytes(d, n)); }
};

// Reads with the bare logging reader, not with an import, so no song data is built. The counters
// are copied only after ReadFile has returned.
std::vector<std::string> HandlerCalls(const SmfBytes& file, int* errors = nullptr,
                                      int* warnings = nullptr) {
  TQLTSegRamStream input(kSMFSegmentSize);
  Load(input, file);
  THandlerLog reader(input);
  reader.ReadFile();
  if (errors) *errors = reader.ErrorFlag;
  if (warnings) *warnings = reader.WarningCount;
  return reader.Calls;
}

// The channel events stand one tick apart and everything before them at delta 0, so the times in
// the "msg" lines run from 1 to 8.
TEST(SmfReader, CallsEveryHandlerInOrderWithItsValues) {
  TSmfTrackWriter track;
  track.Meta(0, 0x00, {0x01, 0x02})
      .Text(0, 1, "hi")
      .Meta(0, 0x21, {0xFF})
      .Tempo(0, 0x07A120)
      .Meta(0, 0x54, {1, 2, 3, 4, 0x85})
      .Meta(0, 0x58, {6, 3, 24, 8})
      .Meta(0, 0x59, {0xFD, 1})
      .Meta(0, 0x7F, {9, 8})
      .Meta(0, 0x20, {5})
      .Meta(0, 0x51, {1})  // too short to be a tempo
      .SysEx(0, {0x7E, 0xF7})
      .Event(0, {0xF7, 0x02, 0x11, 0x22})
      .Event(1, {0xC5, 10})
      .Event(1, {0xD5, 20})
      .Event(1, {0xE5, 0, 64})
      .Event(1, {0xA5, 60, 30})
      .Event(1, {0xB5, 7, 100})
      .NoteOn(1, 5, 60, 90)
      .Event(1, {61, 0})  // running status, velocity 0
      .NoteOff(1, 5, 60)
      .EndOfTrack();
  int errors = -1;
  int warnings = -1;
  const auto calls = HandlerCalls(OneTrackFile(track, 96), &errors, &warnings);
  // Some values change form on the way: bytes 1 2 make the sequence number 1 * 256 + 2 = 258,
  // 0x07A120 is 500000, and the port 0xFF, the offset's last byte 0x85 and the key byte 0xFD are
  // read as signed, giving -1, 133 - 256 = -123 and -3. The two bytes 61 0 reuse status 149, and
  // velocity 0 turns them into a note-off.
  const std::vector<std::string> expected = {
      "header 0 1 96",
      "start",
      "meta 0 1 2",
      "sequence 258",
      "meta 1 104 105",
      "text 1 hi",
      "meta 33 255",
      "port -1",
      "meta 81 7 161 32",
      "tempo 500000",
      "meta 84 1 2 3 4 133",
      "smpte 1 2 3 4 -123",
      "meta 88 6 3 24 8",
      "timesig 6 3 24 8",
      "meta 89 253 1",
      "key -3 1",
      "meta 127 9 8",
      "sequencer 9 8",
      "meta 32 5",
      "other 32 5",
      "meta 81 1",
      "other 81 1",
      "sysex 240 126 247",
      "escape 17 34",
      "msg 197 10 0 @1",
      "program 5 10",
      "msg 213 20 0 @2",
      "pressure 5 20",
      "msg 229 0 64 @3",
      "bend 5 0 64",
      "msg 165 60 30 @4",
      "keypressure 5 60 30",
      "msg 181 7 100 @5",
      "controller 5 7 100",
      "msg 149 60 90 @6",
      "on 5 60 90",
      "msg 149 61 0 @7",
      "off 5 61",
      "msg 133 60 64 @8",
      "off 5 60",
      "meta 47",
      "eot",
      "end",
      "file end",
  };
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(warnings, 0);
}

TEST(SmfReader, VariableLengthNumbersOfAnyLength) {
  // 0x81 0x80 0x80 0x00 is 2^21 written in four bytes (not the shortest form); five
  // bytes of 0xFF continue past 32 bits and saturate rather than wrap.
  TSmfTrackWriter track;
  track.Raw({0x81, 0x80, 0x80, 0x00, 0xC0, 1})
      .Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xC0, 2})
      .EndOfTrack();
  const auto calls = HandlerCalls(OneTrackFile(track));
  ASSERT_GE(calls.size(), 6u);
  EXPECT_EQ(calls[2], "msg 192 1 0 @2097152");
  // The sum is 4297064447, above the 32-bit range, so the running time has to be held in a wider
  // type even though a single delta stops at 4294967295.
  EXPECT_EQ(calls[4], "msg 192 2 0 @" + std::to_string(2097152 + 4294967295LL));
}

TEST(SmfReader, SystemBytesBecomeTheRunningStatus) {
  // After a meta event the data bytes have no channel status: each one is a bad byte.
  // Real-time bytes are passed over, and undefined system bytes are bad bytes too.
  TSmfTrackWriter track;
  // Each raw pair is a zero delta and one byte: 61 is refused because no status is in force, 0xF8
  // passes silently and 0xF4 (244) is refused.
  track.NoteOn(0, 0, 60, 100).Text(0, 1, "x").Raw({0x00, 61, 0x00, 0xF8, 0x00, 0xF4}).EndOfTrack();
  TReadResult r = ReadBytes(OneTrackFile(track));
  EXPECT_TRUE(r.Errors.empty());
  ASSERT_EQ(r.Warnings.size(), 2u);
  EXPECT_NE(r.Warnings[0].find("]: Bad byte (61) found"), std::string::npos);
  EXPECT_NE(r.Warnings[1].find("]: Bad byte (244) found"), std::string::npos);
  EXPECT_EQ(r.Data->Tracks.at(0)->Events.Count(), 1);
}

// Files that are damaged or merely odd: what is reported, and what is kept.
struct TDamageCase {
  const char* Name;
  SmfBytes File;
  std::vector<std::string> Errors;    // whole lines
  std::vector<std::string> Warnings;  // whole lines
  int Tracks;
  int Division;
};

SmfBytes GoodTrack() {
  TSmfTrackWriter t;
  t.NoteOn(0, 0, 60, 100).NoteOff(192, 0, 60).EndOfTrack();
  return t.bytes();
}

SmfBytes Concat(const std::vector<SmfBytes>& parts) {
  SmfBytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The number in brackets counts the bytes read when the line was reported. Two junk bytes and the
// "M" found after them give 3; a 14-byte header, "xyz" and the next "M" give 18.
std::vector<TDamageCase> DamageCases() {
  const SmfBytes good = WriteSmf(1, 192, {GoodTrack()});
  std::vector<TDamageCase> cases;
  cases.push_back({"junk before the header",
                   Concat({{0x00, 0x01}, good}),
                   {},
                   {"Warning[3]: Expected string [MThd] not found in proper place"},
                   1,
                   192});
  cases.push_back({"junk between chunks",
                   Concat({SmfHeader(1, 1, 192), {'x', 'y', 'z'}, SmfChunk("MTrk", GoodTrack())}),
                   {},
                   {"Warning[18]: Expected string [MTrk] not found in proper place"},
                   1,
                   192});
  // The search is for the letter "M" alone. Once it is read, a wrong letter after it ends the
  // search with an error, here at the "X", the second byte.
  cases.push_back({"M not followed by Thd",
                   Concat({{'M', 'X', 'h', 'd'}, good}),
                   {"Error[2]: Expected string [MThd] not found"},
                   {},
                   0,
                   192});
  // The search stops at the first "M", which is the one in "RMID" at byte 10, and fails at the "I"
  // that follows. The real header behind it is not tried, so no track is kept.
  cases.push_back({"RMID container read without skipping its header",
                   WrapRmid(good),
                   {"Error[11]: Expected string [MThd] not found"},
                   {"Warning[10]: Expected string [MThd] not found in proper place"},
                   0,
                   192});
  // A header of length 10 has 4 bytes more, which are dropped.
  SmfBytes longHeader = SmfChunk("MThd", {0, 1, 0, 1, 0, 96, 1, 2, 3, 4});
  cases.push_back(
      {"header of length 10", Concat({longHeader, SmfChunk("MTrk", GoodTrack())}), {}, {}, 1, 96});
  // The chunk ends after the track count, so both bytes of the division are attempts past its end:
  // two warnings at 8 + 4 = 12, and a division of 0. The track after it is still read.
  cases.push_back({"header of length 4",
                   Concat({SmfChunk("MThd", {0, 1, 0, 1}), SmfChunk("MTrk", GoodTrack())}),
                   {},
                   {"Warning[12]: Attempt to read past end of record",
                    "Warning[12]: Attempt to read past end of record"},
                   1,
                   0});
  // The chunk claims 100 bytes but has 13, so the file ends at 14 + 8 + 13 = 35. What was read is
  // kept, and the announced second track brings no further error.
  cases.push_back({"track length past the end",
                   Concat({SmfHeader(1, 2, 192), SmfChunk("MTrk", GoodTrack(), 100)}),
                   {"Error[35]: Premature error detected"},
                   {},
                   1,
                   192});
  // The stray 0x40 is the second byte of the track, at 14 + 8 + 2 = 24, and is reported twice,
  // once as running status and once as a bad byte. Reading then goes on, and the note after it is
  // kept.
  cases.push_back(
      {"running status without a status",
       WriteSmf(0, 192, {{0x00, 0x40, 0x00, 0x90, 0x3C, 0x64}}),
       {},
       {"Warning[24]: unexpected running status detected", "Warning[24]: Bad byte (64) found"},
       1,
       192});
  // The varlen runs into the end of the chunk: the loop ends there.
  cases.push_back(
      {"truncated delta time", WriteSmf(0, 192, {{0x00, 0xC0, 0x05, 0x81, 0x82}}), {}, {}, 1, 192});
  // The note's second data byte is missing: the chunk ends in its middle.
  cases.push_back({"message cut by the chunk end",
                   WriteSmf(0, 192, {{0x00, 0x90, 0x3C}}),
                   {},
                   {"Warning[25]: Attempt to read past end of record"},
                   1,
                   192});
  // No "M" at all: the search reaches the end, and a header of zeros follows.
  cases.push_back({"file of nothing but zeros",
                   SmfBytes(6, 0),
                   {"Error[6]: Premature error detected"},
                   std::vector<std::string>(9, "Warning[6]: Attempt to read past end of record"),
                   0,
                   0});
  return cases;
}

TEST(SmfReader, DamagedFilesReportAndKeepWhatWasRead) {
  for (const TDamageCase& c : DamageCases()) {
    SCOPED_TRACE(c.Name);
    TReadResult r = ReadBytes(c.File);
    EXPECT_EQ(r.Errors, c.Errors);
    EXPECT_EQ(r.Warnings, c.Warnings);
    EXPECT_EQ(static_cast<int>(r.Data->Tracks.size()), c.Tracks);
    EXPECT_EQ(r.Data->Division, c.Division);
    // A kept track has to hold an event too, even where its only note was cut short. The guard
    // avoids indexing an empty list.
    if (c.Tracks > 0) {
      EXPECT_GE(r.Data->Tracks[0]->Events.Count(), 1);
    }
  }
}

TEST(SmfReader, EveryLineGoesToTheLog) {
  // The leading zero gives one warning, and the stray 0x40 in the track gives two. The log must
  // hold the same lines in the same order, each ended by a single newline.
  TReadResult r = ReadBytes(Concat({{0x00}, WriteSmf(0, 192, {{0x00, 0x40, 0x00}})}));
  std::string expected;
  for (const auto& line : r.Warnings) expected += line + "\n";
  EXPECT_EQ(r.Warnings.size(), 3u);
  EXPECT_EQ(r.Log, expected);
}

TEST(SmfReader, EmptyTextGivesMiscellaneous) {
  TQLTSegRamStream input(kSMFSegmentSize);
  Load(input, {1, 2, 3});
  input.GetByte();
  TQLTSegRamStream log(kSMFSegmentSize);
  TSMFData target;
  TRecordingImport reader(target, input, &log);
  reader.Warning("");
  reader.Error(nullptr);
  EXPECT_EQ(reader.Warnings, std::vector<std::string>{"Warning[1]: Miscellaneous"});
  EXPECT_EQ(reader.Errors, std::vector<std::string>{"Error[1]: Miscellaneous"});
  EXPECT_EQ(reader.ErrorFlag, 1);
  EXPECT_EQ(reader.WarningCount, 1);
  EXPECT_EQ(target.ReaderLines,
            (std::vector<std::string>{"Warning[1]: Miscellaneous", "Error[1]: Miscellaneous"}));
}

// A file that warns at every byte keeps the first lines of its report and counts the rest.
TEST(SmfReader, TheKeptReportIsBounded) {
  TQLTSegRamStream input(kSMFSegmentSize);
  TSMFData target;
  TSMFImport reader(target, input);
  // Goes 100 past the limit: the count must reach the full number while the kept lines stop at
  // kKeptReaderLines.
  const int reports = TSMFData::kKeptReaderLines + 100;
  for (int i = 0; i < reports; ++i) reader.Warning("Bad byte (1) found");
  EXPECT_EQ(target.ReportCount, reports);
  EXPECT_EQ(target.ReaderLines.size(), static_cast<std::size_t>(TSMFData::kKeptReaderLines));
}

// Cancels at its given poll, and remembers what every poll was told.
class TCancelAt : public TProgressReceiver {
 public:
  explicit TCancelAt(int poll) : CancelPoll(poll) {}
  bool Cancelled(uint64_t done, uint64_t total) override {
    // The poll is recorded before the comparison, so the size already includes it and a CancelPoll
    // of 1 means the first poll. With >= the answer stays yes if the reader should ask again.
    Polls.emplace_back(done, total);
    return static_cast<int>(Polls.size()) >= CancelPoll;
  }
  int CancelPoll;
  std::vector<std::pair<uint64_t, uint64_t>> Polls;
};

std::vector<std::string> CancelledCalls(const SmfBytes& file, TCancelAt& progress) {
  TQLTSegRamStream input(kSMFSegmentSize);
  Load(input, file);
  THandlerLog reader(input, nullptr, &progress);
  reader.ReadFile();
  EXPECT_TRUE(reader.Cancelled);
  return reader.Calls;
}

TEST(SmfReader, TheProgressReceiverIsPolledEveryFewThousandEventsAndCancels) {
  // Three poll intervals per track, a whole multiple, so the exact number of polls can be computed
  // below.
  constexpr int kNotes = 3 * TSMFInStream::kProgressPollEvents;
  TSmfTrackWriter track;
  for (int i = 0; i < kNotes; ++i) track.NoteOn(1, 0, i % 128, 100);
  const SmfBytes file = WriteSmf(1, 192, {track.bytes(), track.bytes()});
  {
    TCancelAt progress(1);  // cancelled before the first track
    // A cancel at this point leaves only the header: neither a track start nor "file end" follows,
    // unlike the cancel inside a track below.
    EXPECT_EQ(CancelledCalls(file, progress), std::vector<std::string>{"header 1 2 192"});
  }
  {
    // Cancelled at the second poll, inside the first track: that track gets no end, no
    // further track is read, and the file still ends.
    TCancelAt progress(2);
    const auto calls = CancelledCalls(file, progress);
    // The poll comes before the event that completes the interval is handed out, so one note fewer
    // than the interval arrives. The prefix "on " keeps the "msg" lines for the same notes out of
    // the count.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.starts_with("on "); }),
              TSMFInStream::kProgressPollEvents - 1);
    EXPECT_EQ(calls.back(), "file end");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "end"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "start"), 1);
    ASSERT_EQ(progress.Polls.size(), 2u);
    EXPECT_LT(progress.Polls[0].first, progress.Polls[1].first);
    EXPECT_EQ(progress.Polls[1].second, file.size());
  }
  {
    // Never cancelled: polled after the header and every few thousand events, no more.
    TCancelAt progress(1000);
    TQLTSegRamStream input(kSMFSegmentSize);
    Load(input, file);
    TSMFData data;
    ReadMidiFile(data, input, nullptr, &progress);
    EXPECT_FALSE(data.Cancelled);
    // One poll after the header and three in each of the two tracks make 7, far below the 1000 at
    // which the receiver would cancel.
    EXPECT_EQ(progress.Polls.size(), 1u + 2 * kNotes / TSMFInStream::kProgressPollEvents);
  }
}

}  // namespace
}  // namespace ql::test
