#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "midifile/smf_stream.h"
#include "midifile/smf_ticks.h"
#include "midirecords/song_ticks.h"
#include "perform/midi_buffer.h"
#include "streams/seg_ram_stream.h"

namespace ql {

constexpr uint16_t kSMFSegmentSize = 2048;
// A track's texts are mostly a name or none, and a file may have tens of thousands of
// tracks: their stream grows in small steps.
constexpr uint16_t kSMFTrackTextSegmentSize = 64;

// One track chunk, its times in program ticks.
class TSMFTrackData {
 public:
  TSMFTrackData();

  // Channel messages on port 0, plus the tempo, time-signature and key-signature events
  // placed here; sorted by time.
  TMidiSongEventBuf Events;
  // Records: time (32-bit little-endian), type byte, the text, a NUL.
  TQLTSegRamStream TextEvents;
  int Port = 0;
  std::string TrackName;
  std::string InstrumentName;

  bool HasTextEvents() { return TextEvents.Size() > 0; }
};

// A parsed standard MIDI file.
class TSMFData {
 public:
  TSMFData();

  std::string Title;
  std::string Author;
  std::string Copyright1;
  std::string Copyright2;
  std::vector<std::unique_ptr<TSMFTrackData>> Tracks;
  // Records: kind (0xF0 or 0xF7), time (32-bit little-endian), length (16-bit
  // little-endian), the data.
  TQLTSegRamStream SysExData;

  // The header as read (1, 0 and 192 when there was none), for whoever describes the file.
  int Format = 1;
  int TrackCount = 0;
  int Division = kTicksPerQuarter;

  // What the reader made of the file: whether it found a MIDI header at all, whether an
  // error or a cancel cut the reading short, and its report lines ("Error[pos]: text" or
  // "Warning[pos]: text"), of which only the first kKeptReaderLines are kept.
  static constexpr int kKeptReaderLines = 1000;
  bool HeaderFound = false;
  bool ReadInPart = false;
  bool Cancelled = false;  // the progress receiver stopped the reading
  int ReportCount = 0;
  std::vector<std::string> ReaderLines;
};

// Fills a TSMFData from the reader's events, converting every time to program ticks.
class TSMFImport : public TSMFInStream {
 public:
  TSMFImport(TSMFData& target, TQLTStream& input, TQLTStream* log = nullptr,
             TProgressReceiver* progress = nullptr);
  ~TSMFImport() override;

  // File ticks to program ticks, rounded to the nearest; saturates at the largest time.
  int32_t ConvertTime(int64_t fileTime) const;

  void ReportError(const std::string& line) override;
  void ReportWarning(const std::string& line) override;
  void OnHeader(int format, int tracks, int division) override;
  void OnTrackStart() override;
  void OnTrackEnd() override;
  void OnFileEnd() override;
  void OnChannelMessages(std::span<const TTimedMessage> messages) override;
  void OnChannelMessage(uint8_t status, uint8_t data1, uint8_t data2) override;
  void OnPort(int port) override;
  void OnText(int type, const char* text) override;
  void OnTimeSignature(int numerator, int denominatorPower, int clocks, int thirtySeconds) override;
  void OnTempo(uint32_t microsecondsPerQuarter) override;
  void OnKeySignature(int sharps, int minor) override;
  void OnSysEx(const uint8_t* data, uint32_t length) override;
  void OnEscape(const uint8_t* data, uint32_t length) override;

 private:
  int32_t Now() { return Ticks.At(CurrentTime); }
  // Where tempo and time signatures go: the first track, or this one until there is one.
  // The current track's waiting events go in first, so that the adding order stays.
  TMidiSongEventBuf& ConductorEvents();
  TMidiSongEventBuf& CurrentEvents();
  // The current track's channel messages wait in a list, kept in order as they come, and
  // go into its buffer in one pass: adding each to the buffer costs several times more.
  void AddWaiting(TMidiEvent event);
  void PutWaiting();
  void AddSysExRecord(uint8_t kind, const uint8_t* data, uint32_t length);
  void KeepReportLine(const std::string& line);

  TSMFData& Target;
  std::unique_ptr<TSMFTrackData> Current;
  TSMFTickConverter Ticks;
  std::vector<TMidiEvent> Waiting;
  // False once an event came too far out of order to be placed as it came.
  bool WaitingInOrder = true;
};

// The division the time conversion works with: the header's when it counts ticks per
// quarter; for SMPTE time (negative) the ticks of half a second, which is a quarter at
// the default tempo of 120; 192 (times kept as they are) when that gives nothing.
int SMFDivisionInUse(int division);

// Reads the whole file into target, which must be empty, polling progress as the reader
// does. False when an error was reported; the target then holds what could be read.
bool ReadMidiFile(TSMFData& target, TQLTStream& input, TQLTStream* log = nullptr,
                  TProgressReceiver* progress = nullptr);

}  // namespace ql
