#include "import/readable/file_meters.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "import/format_steps.h"
#include "import/import_progress.h"
#include "import/midi_to_notation.h"
#include "import/staff_utilities.h"
#include "midifile/smf_data.h"
#include "notation/signatures.h"
#include "notation/song_note.h"
#include "notation/staff.h"

namespace ql {

namespace {

// The signatures where the conversion writes them, on the conductor's grid and with the
// numbers a signature keeps, and the bars where it draws their bar lines: a signature gives
// the bar it falls in its own length, and only when that bar would have ended already does
// a new bar start with it.
void ReadWrittenMeters(const TSMFData& data, TFileMeters& file) {
  TImportProgress progress(0);
  int keySpelling = 0;
  const std::unique_ptr<TMusicStaff> conductor = BuildConductorStaff(data, keySpelling, progress);
  const std::vector<int> times = StartTimes(*conductor);
  std::vector<TBarMeter>& meters = file.Bars;
  long long barEnd = kTicksPerWhole;
  long long barLength = kTicksPerWhole;
  for (int i = 0; i < conductor->ItemCount(); ++i) {
    const TNotatedItem& item = *conductor->GetItem(i);
    if (item.GetItemType() == kKeyItem)
      file.Signatures.push_back(times[static_cast<std::size_t>(i)]);
    if (item.GetItemType() != kTimeSignatureItem) continue;
    const auto& signature = static_cast<const TTimeSignatureData&>(item);
    const long long at = times[static_cast<std::size_t>(i)];
    file.Signatures.push_back(static_cast<int>(at));
    if (barEnd <= at) barEnd += (at - barEnd) / barLength * barLength + barLength;
    const long long length = signature.BarTicks() > 0 ? signature.BarTicks() : kTicksPerWhole;
    barEnd += length - barLength;
    barLength = length;
    if (barEnd <= at) barEnd = at + barLength;
    const int start = static_cast<int>(barEnd - barLength);
    const int beats = signature.Beats;
    const int quarters =
        signature.BeatValue == 2 ? beats : (signature.BeatValue == 1 ? 2 * beats : 0);
    if (!meters.empty() && meters.back().Start == start) meters.pop_back();
    meters.push_back({start, quarters, static_cast<int>(length)});
  }
  if (meters.empty() || meters.front().Start > 0) meters.insert(meters.begin(), TBarMeter{});
}

// Of signatures at one tick the last read holds.
void KeepLastAtEachTick(std::vector<TPlayedMeter>& played) {
  std::stable_sort(played.begin(), played.end(),
                   [](const TPlayedMeter& a, const TPlayedMeter& b) { return a.Start < b.Start; });
  std::vector<TPlayedMeter> kept;
  for (const TPlayedMeter& meter : played) {
    if (!kept.empty() && kept.back().Start == meter.Start)
      kept.back() = meter;
    else
      kept.push_back(meter);
  }
  played = std::move(kept);
}

}  // namespace

TFileMeters FileMeters(const TSMFData& data) {
  TFileMeters file;
  ReadWrittenMeters(data, file);
  // A track's own keys stand on its staff where the file has them; every track's time
  // signatures give the beats as played.
  for (const auto& track : data.Tracks) {
    const int count = track->Events.Count();
    for (int i = 0; i < count; ++i) {
      const TMidiEvent event = track->Events.EventAt(i);
      if (event.Kind() == kMidiKeySignature) file.Signatures.push_back(event.Time);
      if (event.Kind() != kMidiTimeSignature) continue;
      const int beat = BeatLength(event.Payload[0], event.Payload[1], true);
      const bool compound = beat != BeatLength(event.Payload[0], event.Payload[1], false);
      file.Played.push_back({event.Time, std::max(1, beat), compound});
    }
  }
  std::sort(file.Signatures.begin(), file.Signatures.end());
  KeepLastAtEachTick(file.Played);
  return file;
}

}  // namespace ql
