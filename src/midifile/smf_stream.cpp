/*
 * Parses a standard MIDI file from a byte stream and passes what it finds to virtual handlers
 * whose defaults do little or nothing. ReadFile reads the header, then calls ReadTrack up to
 * TrackCount times. Remaining holds the unread bytes of the current chunk, and the parsing loops
 * end when it reaches 0. In a track, runs of channel messages are parsed straight from the
 * stream's ready bytes, while everything else is read byte by byte; both paths share Remaining,
 * CurrentTime, the running status and the poll count, which must stay in step.
 */
#include "midifile/smf_stream.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>

namespace ql {

namespace {

// How many data bytes a channel message of this status takes; 0 for anything else.
int DataBytesFor(int status) {
  // Statuses from 0xF0 up and the initial running status 0 both give 0, which sends ReadTrack to
  // its switch on single bytes.
  switch (status >> 4) {
    case 0x8:
    case 0x9:
    case 0xA:
    case 0xB:
    case 0xE:
      return 2;
    case 0xC:
    case 0xD:
      return 1;
    default:
      return 0;
  }
}

int Signed8(uint8_t b) {
  return static_cast<int8_t>(b);
}

}  // namespace

TSMFInStream::TSMFInStream(TQLTStream& input, TQLTStream* log, TProgressReceiver* progress)
    : Input(input), Log(log), Progress(progress) {}

// The count restarts at each poll, whatever the answer. Once cancelled, the receiver is not asked
// again.
bool TSMFInStream::PollCancelled() {
  EventsSincePoll = 0;
  if (Progress && !Cancelled) Cancelled = Progress->Cancelled(Input.Tell(), Input.Size());
  return Cancelled;
}

TSMFInStream::~TSMFInStream() = default;

// ReadTrack's result and the number reader depend on this flag, so an override that doesn't call
// this one must set it itself for an error to stop the reading.
void TSMFInStream::ReportError(const std::string&) {
  ErrorFlag = 1;
}

void TSMFInStream::ReportWarning(const std::string&) {
  ++WarningCount;
}

void TSMFInStream::OnHeader(int, int, int) {}
void TSMFInStream::OnChannelMessages(std::span<const TTimedMessage> messages) {
  for (const TTimedMessage& message : messages) {
    // Handlers read the time from CurrentTime, so it has to be set before each message is
    // dispatched.
    CurrentTime = message.Time;
    DispatchChannelMessage(message.Status, message.Data1, message.Data2);
  }
}

void TSMFInStream::OnChannelMessage(uint8_t, uint8_t, uint8_t) {}
void TSMFInStream::OnNoteOn(int, int, int) {}
void TSMFInStream::OnNoteOff(int, int) {}
void TSMFInStream::OnKeyPressure(int, int, int) {}
void TSMFInStream::OnController(int, int, int) {}
void TSMFInStream::OnPitchBend(int, int, int) {}
void TSMFInStream::OnProgram(int, int) {}
void TSMFInStream::OnChannelPressure(int, int) {}
void TSMFInStream::OnMetaEvent(int, const uint8_t*, uint32_t) {}
void TSMFInStream::OnMetaOther(int, const uint8_t*, uint32_t) {}
void TSMFInStream::OnPort(int) {}
void TSMFInStream::OnSequencerSpecific(const uint8_t*, uint32_t) {}
void TSMFInStream::OnSequenceNumber(int) {}
void TSMFInStream::OnText(int, const char*) {}
void TSMFInStream::OnTimeSignature(int, int, int, int) {}
void TSMFInStream::OnSmpteOffset(int, int, int, int, int) {}
void TSMFInStream::OnTempo(uint32_t) {}
void TSMFInStream::OnKeySignature(int, int) {}
void TSMFInStream::OnSysEx(const uint8_t*, uint32_t) {}
void TSMFInStream::OnEscape(const uint8_t*, uint32_t) {}

void TSMFInStream::Report(const char* kind, const char* text, bool error) {
  char prefix[48];
  std::snprintf(prefix, sizeof prefix, "%s[%" PRIu32 "]: ", kind, Input.Tell());
  std::string line = prefix;
  line += (text && *text) ? text : "Miscellaneous";
  // The log is written before the handler is called, so lines reach it even when an override
  // ignores them.
  if (Log) {
    Log->Write(line.data(), static_cast<uint32_t>(line.size()));
    Log->PutByte('\n');
  }
  if (error)
    ReportError(line);
  else
    ReportWarning(line);
}

void TSMFInStream::Error(const char* text) {
  Report("Error", text, true);
}

void TSMFInStream::Warning(const char* text) {
  Report("Warning", text, false);
}

uint8_t TSMFInStream::ReadByteSlow() {
  // Past the chunk's end the stream is not touched: the caller gets 0, and the next chunk's bytes
  // stay unread.
  if (Remaining == 0) {
    Warning("Attempt to read past end of record");
    return 0;
  }
  const uint8_t b = Input.GetByte();
  if (Input.Failed()) {
    // Losing the chunk's very last byte is only a warning; with more still due it is an error.
    // Either way Remaining becomes 0, which ends the loops that wait on it.
    if (Remaining > 1)
      Error("Premature error detected");
    else
      Warning("Premature error detected");
    Remaining = 0;
    return 0;
  }
  --Remaining;
  return b;
}

uint16_t TSMFInStream::ReadInt16() {
  // The high byte needs its own statement: C++ leaves the order of the operands of | open, so two
  // reads in one expression could swap the bytes.
  const uint16_t high = ReadByte();
  return static_cast<uint16_t>((high << 8) | ReadByte());
}

uint32_t TSMFInStream::ReadInt32() {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | ReadByte();
  return value;
}

// Each byte adds seven bits, highest first, and a clear top bit marks the last. 0x81 0x48 gives 1,
// then 1 * 128 + 72 = 200.
uint32_t TSMFInStream::ReadVarLenRest(uint8_t first) {
  // The number of bytes is not limited, so the value saturates rather than wraps: a
  // runaway length is then simply longer than any chunk.
  uint64_t value = first & 0x7F;
  for (;;) {
    const uint8_t b = ReadByte();
    if (Input.Failed() || ErrorFlag || Remaining == 0) break;
    value = value * 128 + (b & 0x7F);
    if (value > std::numeric_limits<uint32_t>::max()) value = std::numeric_limits<uint32_t>::max();
    if ((b & 0x80) == 0) break;
  }
  return static_cast<uint32_t>(value);
}

// Skips to the first byte equal to the name's first letter, with one warning if anything was
// passed over. The other three letters must follow at once; a mismatch is an error and no second
// search is made.
bool TSMFInStream::ExpectChunk(const char* name) {
  bool skipped = false;
  for (;;) {
    const uint8_t b = Input.GetByte();
    if (Input.Failed()) return true;  // the reads that follow report the premature end
    if (b == static_cast<uint8_t>(name[0])) break;
    skipped = true;
  }
  char text[64];
  if (skipped) {
    std::snprintf(text, sizeof text, "Expected string [%s] not found in proper place", name);
    Warning(text);
  }
  for (int i = 1; i < 4; ++i) {
    const uint8_t b = Input.GetByte();
    if (Input.Failed()) return true;
    if (b != static_cast<uint8_t>(name[i])) {
      std::snprintf(text, sizeof text, "Expected string [%s] not found", name);
      Error(text);
      return false;
    }
  }
  return true;
}

void TSMFInStream::ReadFile() {
  if (ExpectChunk("MThd")) {
    // ExpectChunk also returns true when the input runs out, so its result alone doesn't prove a
    // header.
    HeaderFound = !Input.Failed();
    // The length field lies outside the length it states, so four bytes are granted to read it,
    // and the result then becomes the chunk's budget.
    Remaining = 4;
    Remaining = ReadInt32();
    Format = static_cast<int16_t>(ReadInt16());
    TrackCount = ReadInt16();
    Division = static_cast<int16_t>(ReadInt16());
    OnHeader(Format, TrackCount, Division);
    while (Remaining > 0) ReadByte();
  }
  // A cancel here skips OnFileEnd, whereas one inside a track only breaks the loop and still
  // reaches it. Without a header TrackCount keeps its value from before, 0 by default, so no track
  // is read.
  if (PollCancelled()) return;
  for (int track = 0; track < TrackCount; ++track)
    if (!ReadTrack()) break;
  OnFileEnd();
}

// Appends to Message, which the caller must have prepared. Growing byte by byte means a huge
// stated length reserves no memory for data that never comes.
void TSMFInStream::ReadMessage(uint32_t length) {
  for (uint32_t i = 0; i < length && Remaining > 0; ++i) {
    const uint8_t b = ReadByte();
    if (Input.Failed()) break;
    Message.push_back(b);
  }
}

void TSMFInStream::DispatchMeta(int type) {
  const uint8_t* data = Message.data();
  const auto length = static_cast<uint32_t>(Message.size());
  // Every meta event comes here first, then goes to its type's handler or to OnMetaOther.
  OnMetaEvent(type, data, length);
  // A fixed-size meta event too short for its type carries no value: it goes to the
  // catch-all handler instead of being read from bytes that are not there.
  auto has = [length](uint32_t needed) { return length >= needed; };
  switch (type) {
    case 0x00:
      if (!has(2)) break;
      OnSequenceNumber((data[0] << 8) | data[1]);
      return;
    case 0x2F:
      // This doesn't end the track: ReadTrack goes on until the chunk's bytes are used up.
      OnEndOfTrack();
      return;
    case 0x21:
      if (!has(1)) break;
      OnPort(Signed8(data[0]));
      return;
    case 0x51:
      if (!has(3)) break;
      // Highest byte first: 07 A1 20 gives 458752 + 41216 + 32 = 500000 microseconds, a tempo of
      // 120.
      OnTempo((static_cast<uint32_t>(data[0]) << 16) | (static_cast<uint32_t>(data[1]) << 8) |
              data[2]);
      return;
    case 0x54:
      if (!has(5)) break;
      OnSmpteOffset(Signed8(data[0]), Signed8(data[1]), Signed8(data[2]), Signed8(data[3]),
                    Signed8(data[4]));
      return;
    case 0x58:
      if (!has(4)) break;
      OnTimeSignature(Signed8(data[0]), Signed8(data[1]), Signed8(data[2]), Signed8(data[3]));
      return;
    case 0x59:
      if (!has(2)) break;
      // Flats are negative: 0xFD arrives as -3, three flats.
      OnKeySignature(Signed8(data[0]), Signed8(data[1]));
      return;
    case 0x7F:
      OnSequencerSpecific(data, length);
      return;
    default:
      if (type >= 0x01 && type <= 0x0F) {
        // The NUL makes the bytes a C string. Adding it may move the buffer, so the pointer is
        // fetched again instead of using data.
        Message.push_back(0);
        OnText(type, reinterpret_cast<const char*>(Message.data()));
        Message.pop_back();
        return;
      }
      break;
  }
  OnMetaOther(type, data, length);
}

void TSMFInStream::DispatchChannelMessage(uint8_t status, uint8_t data1, uint8_t data2) {
  OnChannelMessage(status, data1, data2);
  const int channel = status & 0x0F;
  switch (status >> 4) {
    case 0x8:
      OnNoteOff(channel, data1);
      break;
    case 0x9:
      if (data2 > 0)
        OnNoteOn(channel, data1, data2);
      else
        OnNoteOff(channel, data1);
      break;
    case 0xA:
      OnKeyPressure(channel, data1, data2);
      break;
    case 0xB:
      OnController(channel, data1, data2);
      break;
    case 0xC:
      OnProgram(channel, data1);
      break;
    case 0xD:
      OnChannelPressure(channel, data1);
      break;
    // Only pitch bend is left here, because both callers pass on channel statuses alone.
    default:
      OnPitchBend(channel, data1, data2);
      break;
  }
}

// Most of a track is channel messages with short delta times, and reading them byte by
// byte through the chunk's and the stream's checks costs several times what parsing them
// does. Where the bytes of a whole event are in the window, with more of the chunk after
// it, none of those checks can fail, so the events are parsed from the window directly.
void TSMFInStream::ReadChannelRun(uint8_t& running) {
  constexpr uint32_t kLongestEvent = 7;  // four bytes of delta time, a status, two data bytes
  constexpr std::size_t kRunLength = 512;
  // After an error the byte-wise reading cuts delta times short.
  const uint32_t ready = ErrorFlag ? 0 : std::min(Input.ReadyCount(), Remaining);
  if (ready <= kLongestEvent) return;
  const uint8_t* const start = Input.ReadyData();
  // An event starting before limit has its longest form and one more byte within reach. With 20
  // bytes ready, the last start is offset 12, which reads up to 18 and leaves 19.
  const uint8_t* const limit = start + (ready - kLongestEvent);
  if (Run.size() < kRunLength) Run.resize(kRunLength);
  // Stops one event short of the poll, so that ReadTrack counts that one and polls. After 4000
  // events there is room for 95; after 4095 there is none.
  const uint32_t pollRoom = kProgressPollEvents - 1 - EventsSincePoll;
  const std::size_t most = std::min<std::size_t>(kRunLength, pollRoom);
  int64_t time = CurrentTime;
  uint8_t status = running;
  const uint8_t* p = start;
  std::size_t count = 0;
  while (p < limit && count < most) {
    // q reads ahead and p moves only once the event is accepted, so a break leaves the refused
    // event unread from its delta time on.
    const uint8_t* q = p;
    uint32_t delta = *q++;
    if (delta & 0x80) {
      delta &= 0x7F;
      int bytes = 1;
      uint8_t b = 0;
      do {
        if (bytes++ == 4) break;
        b = *q++;
        delta = (delta << 7) | (b & 0x7F);
      } while (b & 0x80);
      if (b & 0x80) break;  // longer than four bytes: left to the byte-wise reading
    }
    const uint8_t c = *q++;
    uint8_t data1 = c;
    if (c & 0x80) {
      if (c >= 0xF0) break;
      status = c;
      data1 = *q++;
    } else if (DataBytesFor(status) == 0) {
      break;
    }
    const uint8_t data2 = DataBytesFor(status) == 2 ? *q++ : 0;
    time += delta;
    Run[count++] = {time, status, data1, data2};
    p = q;
  }
  if (count == 0) return;
  const auto taken = static_cast<uint32_t>(p - start);
  Input.SkipReady(taken);
  Remaining -= taken;
  EventsSincePoll += static_cast<uint32_t>(count);
  running = status;
  OnChannelMessages(std::span<const TTimedMessage>(Run.data(), count));
  // Set after the handler, which may or may not have moved it: the next delta time counts from the
  // run's last event.
  CurrentTime = time;
}

bool TSMFInStream::ReadTrack() {
  if (!ExpectChunk("MTrk")) return false;
  Remaining = 4;
  Remaining = ReadInt32();
  CurrentTime = 0;
  OnTrackStart();
  uint8_t running = 0;
  while (Remaining > 0) {
    ReadChannelRun(running);
    CurrentTime += ReadVarLen();
    // A delta time that uses up the chunk has no event after it.
    if (Remaining == 0) break;
    if (++EventsSincePoll == kProgressPollEvents && PollCancelled()) return false;
    const uint8_t c = ReadByte();
    if (Input.Failed()) break;
    // System and meta bytes replace the running status too, so a data byte straight after such an
    // event is reported as bad rather than taken for a channel message.
    if (c & 0x80)
      running = c;
    else if (running == 0)
      Warning("unexpected running status detected");
    const int needed = DataBytesFor(running);
    if (needed != 0) {
      // Under running status c is already the first data byte: after 90 3C 40, the bytes 00 3E 40
      // start key 0x3E with no new status.
      const uint8_t data1 = (c & 0x80) ? ReadByte() : c;
      const uint8_t data2 = needed == 2 ? ReadByte() : 0;
      DispatchChannelMessage(running, data1, data2);
      continue;
    }
    switch (c) {
      case 0xF0: {
        const uint32_t length = ReadVarLen();
        Message.assign(1, 0xF0);
        ReadMessage(length);
        OnSysEx(Message.data(), static_cast<uint32_t>(Message.size()));
        break;
      }
      case 0xF7: {
        const uint32_t length = ReadVarLen();
        Message.clear();
        ReadMessage(length);
        OnEscape(Message.data(), static_cast<uint32_t>(Message.size()));
        break;
      }
      // These are single bytes without a length or data, so nothing more is read for them.
      case 0xF8:
      case 0xFA:
      case 0xFB:
      case 0xFC:
      case 0xFE:
        break;
      case 0xFF: {
        const int type = ReadByte();
        const uint32_t length = ReadVarLen();
        Message.clear();
        ReadMessage(length);
        DispatchMeta(type);
        break;
      }
      default: {
        char text[32];
        std::snprintf(text, sizeof text, "Bad byte (%d) found", c);
        Warning(text);
        break;
      }
    }
  }
  OnTrackEnd();
  return !ErrorFlag;
}

}  // namespace ql
