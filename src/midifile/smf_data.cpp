#include "midifile/smf_data.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ql {

namespace {

constexpr int kTrackGrowBy = 5;
// Later than this, a file time converts past the largest time at any division, so it is
// taken as this: the products of the conversion then stay far inside 64 bits.
constexpr int64_t kFarFileTime = int64_t{1} << 40;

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

int32_t TSMFImport::Ticks(int64_t t, int64_t quarters, int64_t within) const {
  // Split so that the rounding is that of the remainder alone, as a MulDiv would do it.
  // The remainder times the rest is below the division squared, so 32 bits divide it.
  const auto part = static_cast<uint32_t>(within * Rest + DivisionInUse / 2);
  const int64_t ticks =
      t * Quotient + quarters * Rest + part / static_cast<uint32_t>(DivisionInUse);
  return static_cast<int32_t>(std::min<int64_t>(ticks, std::numeric_limits<int32_t>::max()));
}

int32_t TSMFImport::ConvertTime(int64_t fileTime) const {
  const int64_t t = std::clamp<int64_t>(fileTime, 0, kFarFileTime);
  return Ticks(t, t / DivisionInUse, t % DivisionInUse);
}

// A track's time only grows, mostly by less than a quarter at a time: the quarters and
// the rest then follow from the last ones without dividing the whole time.
void TSMFImport::ConvertNow() {
  const int64_t step = CurrentTime - ConvertedFrom;
  if (ConvertedFrom >= 0 && step > 0 && step < DivisionInUse && CurrentTime <= kFarFileTime) {
    Within += step;
    if (Within >= DivisionInUse) {
      Within -= DivisionInUse;
      ++Quarters;
    }
    Converted = Ticks(CurrentTime, Quarters, Within);
  } else {
    const int64_t t = std::clamp<int64_t>(CurrentTime, 0, kFarFileTime);
    Quarters = t / DivisionInUse;
    Within = t % DivisionInUse;
    Converted = Ticks(t, Quarters, Within);
  }
  ConvertedFrom = CurrentTime;
}

void TSMFImport::OnHeader(int format, int tracks, int division) {
  Target.Format = format;
  Target.TrackCount = tracks;
  Target.Division = division;
  DivisionInUse = SMFDivisionInUse(division);
  Quotient = kTicksPerQuarter / DivisionInUse;
  Rest = kTicksPerQuarter % DivisionInUse;
  ConvertedFrom = -1;
}

void TSMFImport::OnTrackStart() {
  Current = std::make_unique<TSMFTrackData>();
}

void TSMFImport::OnTrackEnd() {
  if (!Current) return;
  if (!Target.Tracks.empty() && Current->Events.IsEmpty() && !Current->HasTextEvents()) {
    Current.reset();
    return;
  }
  Target.Tracks.push_back(std::move(Current));
}

void TSMFImport::OnFileEnd() {}

TSMFTrackData& TSMFImport::ConductorTrack() {
  return Target.Tracks.empty() ? *Current : *Target.Tracks.front();
}

void TSMFImport::OnChannelMessage(uint8_t status, uint8_t data1, uint8_t data2) {
  if (!Current) return;
  if ((status & 0xF0) == 0x90 && data2 == 0) status = static_cast<uint8_t>(0x80 | (status & 0x0F));
  Current->Events.Add(TMidiEvent::Message(Now(), status, data1, data2, 0));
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
  ConductorTrack().Events.AddTimeSignature(Now(), numerator, denominatorPower);
}

void TSMFImport::OnTempo(uint32_t microsecondsPerQuarter) {
  // A tempo of no time per quarter has no speed to give: the event is dropped.
  if (!Current || microsecondsPerQuarter == 0) return;
  ConductorTrack().Events.AddTempo(
      Now(), static_cast<int>(kMicrosecondsPerMinute / microsecondsPerQuarter));
}

void TSMFImport::OnKeySignature(int sharps, int minor) {
  if (Current) Current->Events.AddKeySignature(Now(), sharps, minor != 0);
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
