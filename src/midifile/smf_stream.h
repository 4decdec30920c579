#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "midirecords/song_ticks.h"
#include "platform/progress_receiver.h"
#include "streams/stream.h"

namespace ql {

// What a standard MIDI file's header says, and where the reader stands in it.
class TSMFStream {
 public:
  int16_t Format = 1;
  // Unsigned: a file may hold up to 65535 tracks.
  uint16_t TrackCount = 0;
  int16_t Division = kTicksPerQuarter;  // negative for SMPTE time
  // In the file's own ticks. Wide enough that no run of delta times can wrap it.
  int64_t CurrentTime = 0;
  int ErrorFlag = 0;
  int WarningCount = 0;
  // The "MThd" chunk was there: bytes without one are not a MIDI file at all.
  bool HeaderFound = false;
  // The progress receiver asked to stop.
  bool Cancelled = false;
};

// Walks the chunks of a standard MIDI file and hands every event to its handler. It
// never gives up at the first problem: damaged files are read as far as they can be,
// and what went wrong goes to ReportError and ReportWarning (and to Log when given). The
// progress receiver, when given, is polled after the header and every kProgressPollEvents
// events; when it cancels, the track being read gets no end and no further track is read.
class TSMFInStream : public TSMFStream {
 public:
  static constexpr uint32_t kProgressPollEvents = 4096;

  // A channel message with the file time it has, as OnChannelMessages receives it.
  struct TTimedMessage {
    int64_t Time = 0;
    uint8_t Status = 0;
    uint8_t Data1 = 0;
    uint8_t Data2 = 0;
  };

  explicit TSMFInStream(TQLTStream& input, TQLTStream* log = nullptr,
                        TProgressReceiver* progress = nullptr);
  TSMFInStream(const TSMFInStream&) = delete;
  TSMFInStream& operator=(const TSMFInStream&) = delete;
  virtual ~TSMFInStream();

  // The handlers, in slot order. Each line is "Error[pos]: text" or "Warning[pos]: text".
  virtual void ReportError(const std::string& line);
  virtual void ReportWarning(const std::string& line);
  virtual void OnHeader(int format, int tracks, int division);
  virtual void OnTrackStart() {}
  virtual void OnTrackEnd() {}
  virtual void OnFileEnd() {}
  // Runs of channel messages, in file order, that the reader took from the input in one go.
  // Each goes in turn to OnChannelMessage and its type's handler, with CurrentTime at its
  // time, unless a reader that wants them all at once takes them here.
  virtual void OnChannelMessages(std::span<const TTimedMessage> messages);
  virtual void OnChannelMessage(uint8_t status, uint8_t data1, uint8_t data2);
  virtual void OnNoteOn(int channel, int key, int velocity);
  virtual void OnNoteOff(int channel, int key);
  virtual void OnKeyPressure(int channel, int key, int value);
  virtual void OnController(int channel, int number, int value);
  virtual void OnPitchBend(int channel, int data1, int data2);
  virtual void OnProgram(int channel, int program);
  virtual void OnChannelPressure(int channel, int value);
  virtual void OnMetaEvent(int type, const uint8_t* data, uint32_t length);
  virtual void OnMetaOther(int type, const uint8_t* data, uint32_t length);
  virtual void OnPort(int port);
  virtual void OnSequencerSpecific(const uint8_t* data, uint32_t length);
  virtual void OnSequenceNumber(int number);
  // The text ends at the first NUL of the event's data.
  virtual void OnText(int type, const char* text);
  virtual void OnEndOfTrack() {}
  virtual void OnTimeSignature(int numerator, int denominatorPower, int clocks, int thirtySeconds);
  virtual void OnSmpteOffset(int hours, int minutes, int seconds, int frames, int fractions);
  virtual void OnTempo(uint32_t microsecondsPerQuarter);
  virtual void OnKeySignature(int sharps, int minor);
  // Begins with the 0xF0 byte itself.
  virtual void OnSysEx(const uint8_t* data, uint32_t length);
  // Without the 0xF7 byte.
  virtual void OnEscape(const uint8_t* data, uint32_t length);

  void ReadFile();
  // True when no error was reported by the end of the track.
  bool ReadTrack();
  // False when the chunk is missing (an error has been reported).
  bool ExpectChunk(const char* name);
  uint8_t ReadByte() {
    // A byte the stream already holds, in the chunk, cannot fail: no call needed.
    uint8_t b = 0;
    if (Remaining != 0 && Input.TakeReady(&b, 1)) {
      --Remaining;
      return b;
    }
    return ReadByteSlow();
  }
  uint16_t ReadInt16();
  uint32_t ReadInt32();
  uint32_t ReadVarLen() {
    // Most delta times fit one byte: the longer numbers take the call.
    const uint8_t first = ReadByte();
    return (first & 0x80) == 0 ? first : ReadVarLenRest(first);
  }

  void Error(const char* text);
  void Warning(const char* text);

  uint32_t Remaining = 0;

 protected:
  TQLTStream& Input;
  TQLTStream* Log;
  TProgressReceiver* Progress;
  // Reused for every system-exclusive and meta event of the file.
  std::vector<uint8_t> Message;
  uint32_t EventsSincePoll = 0;
  // Reused for every run of channel messages.
  std::vector<TTimedMessage> Run;

 private:
  void Report(const char* kind, const char* text, bool error);
  bool PollCancelled();
  uint8_t ReadByteSlow();
  uint32_t ReadVarLenRest(uint8_t first);
  // Up to length bytes of the chunk, fewer when it ends first.
  void ReadMessage(uint32_t length);
  void DispatchMeta(int type);
  void DispatchChannelMessage(uint8_t status, uint8_t data1, uint8_t data2);
  // Reads the plain channel messages that lie whole in the input's ready window, in place,
  // and hands them over as a run; stops short of anything the byte-wise reading must see
  // (other events, long delta times, running status without a channel status, the end of
  // the window or the chunk, a progress poll).
  void ReadChannelRun(uint8_t& running);
};

}  // namespace ql
