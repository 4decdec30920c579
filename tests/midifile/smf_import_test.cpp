/*
 * Tests the reader that turns Standard MIDI File bytes into a TSMFData: events in ticks of 192 a
 * quarter, header texts, text records and system exclusive records. Each test builds tracks with
 * TSmfTrackWriter, wraps them into a file, parses it with ReadBytes and compares what was stored.
 * Texts and system exclusive data sit in streams with a read position, so they are rewound or
 * sought before reading.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "midifile/smf_data.h"
#include "smf_test_support.h"

namespace ql::test {
namespace {

// The records of a memory stream, read back as its writer laid them out.
struct TTextRecord {
  uint32_t Time;
  int Type;
  std::string Text;
  friend bool operator==(const TTextRecord&, const TTextRecord&) = default;
};

// Lowest byte first: the bytes 0x80, 1, 0, 0 give 384.
uint32_t GetInt32(TQLTStream& in) {
  uint32_t v = 0;
  for (int shift = 0; shift < 32; shift += 8) v |= static_cast<uint32_t>(in.GetByte()) << shift;
  return v;
}

// A record is a four-byte time, a type byte and the text up to a zero byte. Failed() ends the text
// loop should the closing zero be missing.
std::vector<TTextRecord> TextRecords(TQLTSegRamStream& stream) {
  std::vector<TTextRecord> records;
  stream.Rewind();
  while (stream.Tell() < stream.Size()) {
    TTextRecord r;
    r.Time = GetInt32(stream);
    r.Type = stream.GetByte();
    for (uint8_t c = stream.GetByte(); c != 0 && !stream.Failed(); c = stream.GetByte())
      r.Text += static_cast<char>(c);
    records.push_back(r);
  }
  return records;
}

TEST(SmfImport, StoresEventsTextsAndSystemExclusive) {
  TSmfTrackWriter conductor;
  conductor.Text(0, 3, "Song Title")
      .Text(0, 2, "(c) Someone\rAll rights\rignored")
      .Text(0, 1, "Words By Jane Doe")
      .Meta(0, 0x58, {3, 2, 24, 8})
      .Tempo(0, 500000)
      .EndOfTrack();
  TSmfTrackWriter piano;
  piano.Text(0, 3, "Piano")
      .Text(0, 3, "second name is kept as a text only")
      .Text(0, 4, "Grand")
      .Text(0, 1, "")  // empty: ignored entirely
      .Meta(0, 0x21, {2})
      .Meta(0, 0x59, {0xFE, 1})
      .Event(0, {0xC1, 5})
      .NoteOn(0, 1, 60, 100)
      .Event(0, {64, 90})  // running status
      .Event(96, {60, 0})  // velocity 0 ends the note
      .NoteOff(0, 1, 64)
      .Tempo(96, 250000)  // goes to the first track
      .SysEx(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
      .Event(0, {0xF7, 0x00})  // an empty escape is not stored
      .Event(0, {0xF7, 0x01, 0xAA})
      .EndOfTrack();
  // The file has 96 ticks a quarter, so stored times double: the note ends at 96 become 192, and
  // the tempo at 96 + 96 becomes 384.
  TReadResult r = ReadBytes(WriteSmf(1, 96, {conductor.bytes(), piano.bytes()}));
  ASSERT_TRUE(r.Errors.empty());
  ASSERT_TRUE(r.Warnings.empty());
  const TSMFData& d = *r.Data;
  EXPECT_EQ(d.Title, "Song Title");
  EXPECT_EQ(d.Author, "Jane Doe");
  EXPECT_EQ(d.Copyright1, "(c) Someone");
  EXPECT_EQ(d.Copyright2, "All rights");
  EXPECT_EQ(d.Format, 1);
  EXPECT_EQ(d.Division, 96);
  ASSERT_EQ(d.Tracks.size(), 2u);

  EXPECT_EQ(
      EventsOf(d.Tracks[0]->Events),
      (std::vector<TMidiEvent>{TMidiEvent::TimeSignature(0, 3, 2), TMidiEvent::Tempo(0, 500000),
                               TMidiEvent::Tempo(384, 250000)}));
  const TSMFTrackData& t = *d.Tracks[1];
  EXPECT_EQ(t.TrackName, "Piano");
  EXPECT_EQ(t.InstrumentName, "Grand");
  EXPECT_EQ(t.Port, 2);
  // The key signature byte 0xFE is signed, so it reads as -2. The note on of velocity 0 is stored
  // as a note off, 0x81, and keeps velocity 0.
  EXPECT_EQ(EventsOf(t.Events),
            (std::vector<TMidiEvent>{
                TMidiEvent::KeySignature(0, -2, true), TMidiEvent::Message(0, 0xC1, 5, 0),
                TMidiEvent::Message(0, 0x91, 60, 100), TMidiEvent::Message(0, 0x91, 64, 90),
                TMidiEvent::Message(192, 0x81, 60, 0), TMidiEvent::Message(192, 0x81, 64, 64)}));
  EXPECT_EQ(TextRecords(d.Tracks[1]->TextEvents),
            (std::vector<TTextRecord>{
                {0, 3, "Piano"}, {0, 3, "second name is kept as a text only"}, {0, 4, "Grand"}}));
  EXPECT_EQ(TextRecords(d.Tracks[0]->TextEvents).size(), 3u);

  TQLTSegRamStream& sx = r.Data->SysExData;
  // Each record is a status byte, the time in four bytes (0x80, 1 is 384), the length in two and
  // the data. A 0xF0 message stores its own 0xF0 as data, so five bytes become length 6; a 0xF7
  // escape stores its data alone, here length 1.
  const uint8_t expected[] = {0xF0, 0x80, 1,    0,    0,    6, 0, 0xF0, 0x7E, 0x7F, 0x09,
                              0x01, 0xF7, 0xF7, 0x80, 0x01, 0, 0, 1,    0,    0xAA};
  ASSERT_EQ(sx.Size(), sizeof expected);
  sx.Rewind();
  uint8_t got[sizeof expected];
  sx.Read(got, sizeof got);
  EXPECT_EQ(std::memcmp(got, expected, sizeof expected), 0);
}

TEST(SmfImport, HeaderTextsFollowTheirRules) {
  struct Case {
    const char* Name;
    std::vector<std::pair<uint32_t, std::string>> Copyrights;  // (delta, text)
    uint32_t AuthorDelta;
    bool AuthorInThirdTrack;
    std::string Author, Copyright1, Copyright2;
  };
  const std::vector<Case> cases = {
      {"author at a later time", {}, 10, false, "", "", ""},
      {"author in the third track", {}, 0, true, "", "", ""},
      {"two copyright events", {{0, "One"}, {0, "Two"}, {0, "Three"}}, 0, false, "X", "One", "Two"},
      {"copyright whose second line is empty", {{0, "One\r\rThree"}}, 0, false, "X", "One", ""},
      {"copyright ending in a return", {{0, "One\r"}, {0, "Two"}}, 0, false, "X", "One", "Two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TSmfTrackWriter first;
    TSmfTrackWriter other;
    for (const auto& [delta, text] : c.Copyrights) first.Text(delta, 2, text);
    (c.AuthorInThirdTrack ? other : first).Text(c.AuthorDelta, 1, "By X");
    first.NoteOn(0, 0, 1, 1);
    other.NoteOn(0, 0, 1, 1);
    const SmfBytes file = c.AuthorInThirdTrack
                              ? WriteSmf(1, 192, {first.bytes(), first.bytes(), other.bytes()})
                              : WriteSmf(1, 192, {first.bytes()});
    TReadResult r = ReadBytes(file);
    EXPECT_EQ(r.Data->Author, c.Author);
    EXPECT_EQ(r.Data->Copyright1, c.Copyright1);
    EXPECT_EQ(r.Data->Copyright2, c.Copyright2);
  }
}

TEST(SmfImport, TimesConvertToTheProgramTick) {
  struct Case {
    int Division;
    uint32_t FileTime;
    int32_t Ticks;
  };
  // Ticks are FileTime * 192 / Division, halves rounded up. 0x0FFFFFFF is the largest delta a
  // four-byte variable-length number holds: at 96 a quarter it doubles and still fits 32 bits, at
  // 1 a quarter it is capped.
  const std::vector<Case> cases = {
      {192, 1000, 1000},
      {96, 250, 500},
      {480, 480, 192},
      {480, 1, 0},      // 0.4 rounds down
      {480, 2, 1},      // 0.8 rounds up
      {480, 5, 2},      // 2.0
      {384, 1, 1},      // 0.5 rounds up
      {120, 121, 194},  // 193.6
      {1, 3, 576},
      {0, 77, 77},        // no division: taken as 192
      {-6360, 500, 192},  // 0xE728: 25 frames of 40, so half a second is 500 ticks
      {-7680, 9, 9},      // 0xE200: SMPTE of no ticks per frame, taken as 192
      {96, 0x0FFFFFFF, 0x1FFFFFFE},
      {1, 0x0FFFFFFF, 0x7FFFFFFF},  // too late for 32 bits: the latest time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Division) + " " + std::to_string(c.FileTime));
    TSmfTrackWriter t;
    t.NoteOn(c.FileTime, 0, 60, 1);
    TReadResult r = ReadBytes(WriteSmf(0, c.Division & 0xFFFF, {t.bytes()}));
    ASSERT_EQ(r.Data->Tracks.size(), 1u);
    EXPECT_EQ(r.Data->Tracks[0]->Events.EventAt(0).Time, c.Ticks);
    EXPECT_TRUE(r.Errors.empty());
  }
}

// The conversion follows a track's time from one event to the next; every time must
// still come out as if converted from the start: 192 ticks a quarter, rounded.
TEST(SmfImport, TimesAlongATrackConvertAsFromTheStart) {
  // Small steps show rounding that adds up: at 480 a quarter, file times 1 and 2 are 0.4 and 0.8
  // and must give 0 and 1, while rounding each step alone would give 0 twice. The last delta
  // passes the 32-bit limit at division 1.
  const uint32_t deltas[] = {0,   1,   1,   0,   2,   95, 96,   97, 0,  191,      192,
                             193, 383, 479, 480, 481, 1,  7000, 0,  13, 0x0FFFFFF};
  for (const int division : {480, 96, 7, 1, 383, -6360}) {
    SCOPED_TRACE(division);
    TSmfTrackWriter t;
    for (const uint32_t delta : deltas) t.NoteOn(delta, 0, 60, 1);
    // A second track starts over at 0.
    TSmfTrackWriter second;
    second.NoteOn(5, 1, 60, 1).NoteOn(500, 1, 60, 1);
    TReadResult r = ReadBytes(WriteSmf(1, division & 0xFFFF, {t.bytes(), second.bytes()}));
    ASSERT_EQ(r.Data->Tracks.size(), 2u);
    const int64_t d = division > 0 ? division : 500;
    auto ticks = [d](int64_t fileTime) {
      // Adding d before dividing by 2 * d rounds halves up: for d = 480 and time 2, (768 + 480) /
      // 960 is 1. The cap is applied in 64 bits, before the cast could cut the value.
      return static_cast<int32_t>(std::min<int64_t>((2 * fileTime * 192 + d) / (2 * d), INT32_MAX));
    };
    int64_t fileTime = 0;
    std::vector<TMidiEvent> expected;
    for (const uint32_t delta : deltas) {
      fileTime += delta;
      expected.push_back(TMidiEvent::Message(ticks(fileTime), 0x90, 60, 1));
    }
    EXPECT_EQ(EventsOf(r.Data->Tracks[0]->Events), expected);
    EXPECT_EQ(EventsOf(r.Data->Tracks[1]->Events),
              (std::vector<TMidiEvent>{TMidiEvent::Message(ticks(5), 0x91, 60, 1),
                                       TMidiEvent::Message(ticks(505), 0x91, 60, 1)}));
  }
}

TEST(SmfImport, OddValuesAreKeptSafe) {
  TSmfTrackWriter t;
  t.Tempo(0, 0)  // no time per quarter: dropped
      .Tempo(0, 0xFFFFFF)
      .SysEx(0, SmfBytes(70000, 0x11))
      .SysEx(0, {0x22})
      .EndOfTrack();
  TReadResult r = ReadBytes(OneTrackFile(t));
  ASSERT_EQ(r.Data->Tracks.size(), 1u);
  // 0xFFFFFF is about 3.6 quarters a minute; it is stored as 4 a minute, 15,000,000 µs.
  EXPECT_EQ(EventsOf(r.Data->Tracks[0]->Events),
            (std::vector<TMidiEvent>{TMidiEvent::Tempo(0, 60000000 / 4)}));
  // The long message keeps 65535 bytes, so the next record is still where it belongs.
  TQLTSegRamStream& sx = r.Data->SysExData;
  // Each record has 7 bytes ahead of its data. The two-byte length holds 65535 at most, and the
  // second message has 2 bytes because 0xF0 is stored before 0x22.
  EXPECT_EQ(sx.Size(), 7u + 65535u + 7u + 2u);
  sx.Seek(7 + 65535);
  EXPECT_EQ(sx.GetByte(), 0xF0);
  // Skips the status byte and the four time bytes to reach the low byte of the length.
  sx.Seek(7 + 65535 + 5);
  EXPECT_EQ(sx.GetByte(), 2);
}

TEST(SmfImport, KeepsTheFirstTrackAndDropsLaterEmptyOnes) {
  TSmfTrackWriter empty;
  empty.EndOfTrack();
  TSmfTrackWriter notes;
  notes.NoteOn(0, 0, 60, 100);
  TSmfTrackWriter textOnly;
  textOnly.Text(0, 1, "lyrics");
  TReadResult r = ReadBytes(WriteSmf(
      1, 192, {empty.bytes(), notes.bytes(), empty.bytes(), textOnly.bytes(), empty.bytes()}));
  // Of five tracks the third and fifth go, having neither events nor texts. The first stays though
  // empty, and text alone is enough to keep a later one.
  ASSERT_EQ(r.Data->Tracks.size(), 3u);
  EXPECT_TRUE(r.Data->Tracks[0]->Events.IsEmpty());
  EXPECT_EQ(r.Data->Tracks[1]->Events.Count(), 1);
  EXPECT_EQ(TextRecords(r.Data->Tracks[2]->TextEvents).size(), 1u);
}

}  // namespace
}  // namespace ql::test
