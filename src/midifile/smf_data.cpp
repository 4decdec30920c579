#include "midifile/smf_data.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace ql {

namespace {

constexpr int kTrackGrowBy = 5;
// How far back a channel message may come and still be placed as it comes; a chord's
// notes ending after the next chord started come that way.
constexpr std::size_t kWaitingWalkBack = 64;
// As TMidiEvent::Message on port 0, a note on of velocity 0 made a note off. Built as one
// word: an event put together a byte at a time in memory and then read whole waits for
// the bytes to get there, and that wait was most of the cost of reading a file.
TMidiEvent ChannelEvent(int32_t time, uint8_t status, uint8_t data1, uint8_t data2) {
  if ((status & 0xF0) == 0x90 && data2 == 0) status = static_cast<uint8_t>(0x80 | (status & 0x0F));
  const uint64_t word = static_cast<uint32_t>(time) | (uint64_t{status} << 32) |
                        (uint64_t{data1} << 40) | (uint64_t{data2} << 48);
  return std::bit_cast<TMidiEvent>(word);
}

// Puts the event after the count events before it, behind every one that does not sort
// after it, as the buffer would place it, walking back a few places at most. False when it
// belongs further back: it then goes last, to be sorted with the rest. Moving an event only
// past later ones keeps the order of equal ones, which is all a stable sort needs.
bool PlaceNearEnd(TMidiEvent* events, std::size_t count, TMidiEvent event) {
  std::size_t slot = count;
  if (count > 0 && events[count - 1].Time >= event.Time) {
    const int64_t key = MidiSortKey(event);
    const std::size_t lowest = count > kWaitingWalkBack ? count - kWaitingWalkBack : 0;
    while (slot > lowest && MidiSortKey(events[slot - 1]) > key) --slot;
    if (slot > 0 && MidiSortKey(events[slot - 1]) > key) {
      events[count] = event;
      return false;
    }
    std::move_backward(events + slot, events + count, events + count + 1);
  }
  events[slot] = event;
  return true;
}

bool KeySortsBefore(const TMidiEvent& a, const TMidiEvent& b) {
  return MidiSortKey(a) < MidiSortKey(b);
}

void PutInt32(TQLTStream& out, uint32_t v) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                            static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  out.Write(bytes, 4);
}

}  // namespace

TSMFTrackData::TSMFTrackData() : Events(kTrackGrowBy), TextEvents(kSMFTrackTextSegmentSize) {
  Events.Allocate(1);
}

TSMFData::TSMFData() : SysExData(kSMFSegmentSize) {}

int SMFDivisionInUse(int division) {
  if (division > 0) return division;
  if (division < 0) {
    const int framesPerSecond = -static_cast<int8_t>(static_cast<uint16_t>(division) >> 8);
    const int ticksPerFrame = division & 0xFF;
    const int halfSecond = framesPerSecond * ticksPerFrame / 2;
    if (halfSecond > 0) return halfSecond;
  }
  return kTicksPerQuarter;
}

TSMFImport::TSMFImport(TSMFData& target, TQLTStream& input, TQLTStream* log,
                       TProgressReceiver* progress)
    : TSMFInStream(input, log, progress), Target(target) {}

TSMFImport::~TSMFImport() = default;

void TSMFImport::KeepReportLine(const std::string& line) {
  // A damaged file can give a warning for every byte; the count says how many there were.
  if (Target.ReportCount++ < TSMFData::kKeptReaderLines) Target.ReaderLines.push_back(line);
}

void TSMFImport::ReportError(const std::string& line) {
  TSMFInStream::ReportError(line);
  KeepReportLine(line);
}

void TSMFImport::ReportWarning(const std::string& line) {
  TSMFInStream::ReportWarning(line);
  KeepReportLine(line);
}

int32_t TSMFImport::ConvertTime(int64_t fileTime) const {
  return Ticks.Convert(fileTime);
}

void TSMFImport::OnHeader(int format, int tracks, int division) {
  Target.Format = format;
  Target.TrackCount = tracks;
  Target.Division = division;
  Ticks.SetDivision(SMFDivisionInUse(division));
}

void TSMFImport::OnTrackStart() {
  Current = std::make_unique<TSMFTrackData>();
  Waiting.clear();
  WaitingInOrder = true;
  // Room for the events the chunk most likely holds (at three bytes each, as notes with
  // running status take), so that the list seldom grows while it fills.
  Waiting.reserve(std::min<std::size_t>(Remaining / 3, kMidiMaxEvents));
}

void TSMFImport::AddWaiting(TMidiEvent event) {
  Waiting.emplace_back();
  // Once the list is to be sorted anyway, placing costs a walk for nothing.
  if (!WaitingInOrder || !PlaceNearEnd(Waiting.data(), Waiting.size() - 1, event)) {
    Waiting.back() = event;
    WaitingInOrder = false;
  }
}

void TSMFImport::PutWaiting() {
  if (Waiting.empty()) return;
  if (!WaitingInOrder) std::stable_sort(Waiting.begin(), Waiting.end(), KeySortsBefore);
  Current->Events.AddInPlayingOrder(Waiting);
  Waiting.clear();
  WaitingInOrder = true;
}

TMidiSongEventBuf& TSMFImport::CurrentEvents() {
  PutWaiting();
  return Current->Events;
}

void TSMFImport::OnTrackEnd() {
  if (!Current) return;
  PutWaiting();
  if (!Target.Tracks.empty() && Current->Events.IsEmpty() && !Current->HasTextEvents()) {
    Current.reset();
    return;
  }
  Target.Tracks.push_back(std::move(Current));
}

void TSMFImport::OnFileEnd() {}

TMidiSongEventBuf& TSMFImport::ConductorEvents() {
  return Target.Tracks.empty() ? CurrentEvents() : Target.Tracks.front()->Events;
}

void TSMFImport::OnChannelMessages(std::span<const TTimedMessage> messages) {
  if (!Current) return;
  std::size_t count = Waiting.size();
  Waiting.resize(count + messages.size());
  // Worked on in locals, which the stores of the events cannot be taken to change.
  TMidiEvent* const events = Waiting.data();
  TSMFTickConverter ticks = Ticks;
  bool inOrder = WaitingInOrder;
  // The last one's key is carried along rather than worked out again for each event.
  int64_t lastKey =
      count == 0 ? std::numeric_limits<int64_t>::min() : MidiSortKey(events[count - 1]);
  for (const TTimedMessage& m : messages) {
    const int32_t time = ticks.At(m.Time);
    const TMidiEvent event = ChannelEvent(time, m.Status, m.Data1, m.Data2);
    // As MidiSortKey(event), from the bytes at hand; a note on of velocity 0 ranks as the
    // note off it becomes.
    const int64_t key = int64_t{time} * 8 + TMidiEvent::ChannelRank(m.Status, m.Data1, m.Data2);
    // Nearly all sort after the one before, and simply go last.
    if (key >= lastKey) {
      events[count] = event;
      lastKey = key;
    } else if (!inOrder || !PlaceNearEnd(events, count, event)) {
      events[count] = event;
      inOrder = false;
      lastKey = key;
    }
    ++count;
  }
  Ticks = ticks;
  WaitingInOrder = inOrder;
}

void TSMFImport::OnChannelMessage(uint8_t status, uint8_t data1, uint8_t data2) {
  if (Current) AddWaiting(ChannelEvent(Now(), status, data1, data2));
}

void TSMFImport::OnPort(int port) {
  if (Current) Current->Port = port;
}

void TSMFImport::OnText(int type, const char* text) {
  if (!Current || !text || !*text) return;
  const std::string_view value(text);
  const int32_t time = Now();
  switch (type) {
    case 1:
      if (Target.Tracks.size() < 2 && Target.Author.empty() && time == 0) {
        const auto by = value.find("By ");
        if (by != std::string_view::npos) Target.Author = value.substr(by + 3);
      }
      break;
    case 2:
      if (Target.Copyright1.empty()) {
        const auto cr = value.find('\r');
        if (cr == std::string_view::npos) {
          Target.Copyright1 = value;
        } else {
          Target.Copyright1 = value.substr(0, cr);
          const auto second = value.substr(cr + 1);
          const std::string_view line = second.substr(0, second.find('\r'));
          if (!line.empty()) Target.Copyright2 = line;
        }
      } else if (Target.Copyright2.empty()) {
        Target.Copyright2 = value;
      }
      break;
    case 3:
      if (Current->TrackName.empty()) Current->TrackName = value;
      if (Target.Tracks.empty() && Target.Title.empty()) Target.Title = value;
      break;
    case 4:
      if (Current->InstrumentName.empty()) Current->InstrumentName = value;
      break;
    default:
      break;
  }
  TQLTSegRamStream& out = Current->TextEvents;
  PutInt32(out, static_cast<uint32_t>(time));
  out.PutByte(static_cast<uint8_t>(type));
  out.Write(value.data(), static_cast<uint32_t>(value.size()));
  out.PutByte(0);
}

void TSMFImport::OnTimeSignature(int numerator, int denominatorPower, int, int) {
  if (!Current) return;
  ConductorEvents().AddTimeSignature(Now(), numerator, denominatorPower);
}

void TSMFImport::OnTempo(uint32_t microsecondsPerQuarter) {
  // A tempo of no time per quarter has no speed to give: the event is dropped.
  if (!Current || microsecondsPerQuarter == 0) return;
  ConductorEvents().AddTempo(Now(),
                             static_cast<int>(kMicrosecondsPerMinute / microsecondsPerQuarter));
}

void TSMFImport::OnKeySignature(int sharps, int minor) {
  if (Current) CurrentEvents().AddKeySignature(Now(), sharps, minor != 0);
}

void TSMFImport::AddSysExRecord(uint8_t kind, const uint8_t* data, uint32_t length) {
  if (length == 0) return;
  // The record's length field has 16 bits; a longer message keeps its first 65535 bytes
  // so that the records after it are still where their lengths say.
  const uint32_t stored = std::min<uint32_t>(length, 0xFFFF);
  TQLTSegRamStream& out = Target.SysExData;
  out.PutByte(kind);
  PutInt32(out, static_cast<uint32_t>(Now()));
  out.PutByte(static_cast<uint8_t>(stored));
  out.PutByte(static_cast<uint8_t>(stored >> 8));
  out.Write(data, stored);
}

void TSMFImport::OnSysEx(const uint8_t* data, uint32_t length) {
  AddSysExRecord(0xF0, data, length);
}

void TSMFImport::OnEscape(const uint8_t* data, uint32_t length) {
  AddSysExRecord(0xF7, data, length);
}

bool ReadMidiFile(TSMFData& target, TQLTStream& input, TQLTStream* log,
                  TProgressReceiver* progress) {
  TSMFImport import(target, input, log, progress);
  import.ReadFile();
  target.HeaderFound = import.HeaderFound;
  target.ReadInPart = import.ErrorFlag != 0;
  target.Cancelled = import.Cancelled;
  return import.ErrorFlag == 0;
}

}  // namespace ql
