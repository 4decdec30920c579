// Any bytes at all must convert to notation, exact or readable (each on half of the inputs,
// by the last byte), and the score must lay out and draw as the view shows it: never a crash
// or a hang, and every staff sound notation: within what a staff holds and between its
// boundary bar lines, its bars in step with its time signatures, each chord's notes in their
// sorted order, every item between the staff's boundaries and no key sounding twice at once.
//
// The conversion's work grows with the bars and staffs it makes, and a few bytes can make
// thousands (one note held for a minute, sixteen channels). Each input is read whole, as the
// player reads it, but only its first tracks and bars are converted, so that every input
// costs about the same and the steps of the conversion are run thousands of times a second.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "display/score_view_state.h"
#include "display/staff_colors.h"
#include "fixed_metrics.h"
#include "import/import_instructions.h"
#include "import/midi_conversion_options.h"
#include "import/midi_to_notation.h"
#include "midi_bytes.h"
#include "notation/bar_line.h"
#include "notation/cursors.h"
#include "notation/item.h"
#include "notation/item_clearance.h"
#include "notation/pitch.h"
#include "notation/score.h"
#include "notation/signatures.h"
#include "notation/song_note.h"
#include "notation/staff.h"
#include "session/midi_file_score.h"

namespace {

// Larger inputs hold nothing the conversion reads that a smaller one cannot: they are
// passed over at once (the test command also caps them with -max_len).
constexpr size_t kLargestInput = 4096;
constexpr std::size_t kConvertedTracks = 2;
constexpr std::size_t kConvertedChannels = 2;  // of each track
constexpr int kConvertedTicks = 4 * 768;       // four bars of 4/4

// The file's first tracks, each with its events of the first bars and the channel messages
// of its first channels only.
void KeepConvertedPart(ql::TSMFData& data) {
  if (data.Tracks.size() > kConvertedTracks) data.Tracks.resize(kConvertedTracks);
  data.TrackCount = static_cast<int>(data.Tracks.size());
  std::vector<ql::TMidiEvent> kept;
  for (auto& track : data.Tracks) {
    kept.clear();
    std::vector<int> channels;
    const ql::TMidiSongEventBuf& events = track->Events;
    for (int i = 0; i < events.Count(); ++i) {
      const ql::TMidiEvent event = events.EventAt(i);
      if (event.Time > kConvertedTicks) continue;
      if (event.IsChannelMessage() &&
          std::find(channels.begin(), channels.end(), event.Channel()) == channels.end()) {
        if (channels.size() == kConvertedChannels) continue;
        channels.push_back(event.Channel());
      }
      kept.push_back(event);
    }
    if (static_cast<int>(kept.size()) == events.Count()) continue;
    track->Events.Reset();
    track->Events.AddSorted(kept);
  }
}

// Every bar holds what its time signature says, but a short one where the meter changes
// and the last, which a staff that is full (or one that ends in a bar longer than the
// music's rests complete) may leave open.
void CheckBars(const ql::TMusicStaff& staff) {
  const int count = staff.ItemCount();
  if (count < 2 || count > ql::TMusicStaff::kMaxItems) __builtin_trap();
  if (staff.GetItem(0)->GetItemType() != ql::kBarLineItem ||
      staff.GetItem(count - 1)->GetItemType() != ql::kBarLineItem)
    __builtin_trap();
  int barLength = ql::kTicksPerWhole;
  long long inBar = 0;
  for (int i = 1; i < count; ++i) {
    const ql::TNotatedItem& item = *staff.GetItem(i);
    if (item.GetItemType() == ql::kTimeSignatureItem)
      barLength = static_cast<const ql::TTimeSignatureData&>(item).BarTicks();
    if (item.GetItemType() == ql::kBarLineItem) {
      const bool last = i == count - 1;
      // A clef or key may stand between the bar line and the new signature.
      int after = i + 1;
      while (after < count - 1 && !staff.GetItem(after)->IsDurational() &&
             staff.GetItem(after)->GetItemType() != ql::kTimeSignatureItem)
        ++after;
      const bool meterChanges = !last &&
                                staff.GetItem(after)->GetItemType() == ql::kTimeSignatureItem &&
                                inBar < barLength;
      if (inBar != 0 && inBar != barLength && !meterChanges && !last) __builtin_trap();
      inBar = 0;
    }
    inBar += item.GetDuration();
  }
}

// A chord's notes stand from the lowest on the staff (the largest position) up, and at one
// position a stem-down note before a stem-up one: the drawing and the spelling rely on it.
void CheckChordOrder(const ql::TNotatedItem& item) {
  for (int n = 1; n < item.GetNoteCount(); ++n) {
    const ql::TMusicNote& below = *item.GetNote(n - 1);
    const ql::TMusicNote& above = *item.GetNote(n);
    if (below.Position < above.Position) __builtin_trap();
    if (below.Position == above.Position && below.StemSign() > above.StemSign()) __builtin_trap();
  }
}

// Sound notation item by item: chords in order, no key twice in one item (on a drum staff,
// where a line is an instrument, no line twice with the same head: the closed and the open
// hi-hat share one), and every durational item, stems and marks included, between the
// staff's boundaries, which the view makes room for and nothing past.
void CheckItems(ql::TMusicStaff& staff) {
  ql::TAuditNtnIdx cursor(&staff);
  cursor.Restart();
  std::vector<int> keys;
  for (; cursor.CanMove(1); cursor.Next()) {
    const ql::TNotatedItem& item = *cursor.Current;
    if (!item.IsDurational()) continue;
    CheckChordOrder(item);
    keys.clear();
    for (int n = 0; n < item.GetNoteCount(); ++n) {
      const ql::TMusicNote& note = *item.GetNote(n);
      const int key = ql::MidiKey(cursor.State, note.Position, note.Accidental);
      keys.push_back(staff.Percussion ? key * 256 + note.HeadShape : key);
    }
    std::sort(keys.begin(), keys.end());
    for (std::size_t k = 1; k < keys.size(); ++k)
      if (keys[k] == keys[k - 1]) __builtin_trap();
    if (ql::ItemClearance(item, -1) < staff.BoundaryTop ||
        ql::ItemClearance(item, 1) > staff.BoundaryBottom)
      __builtin_trap();
  }
}

void CheckStaff(ql::TMusicStaff& staff) {
  CheckBars(staff);
  CheckItems(staff);
}

void Draw(ql::TMusicScore& score) {
  static TFixedMetricsDevice device;
  ql::InstallDrawDevice(&device);
  constexpr int kWidth = 1600;
  const ql::TStaffColorHandles colors;
  ql::TScoreViewState view(score, colors, kWidth, 1000);
  view.StaffLabels = true;
  view.FillGroup(view.FirstStaffGroup());
  TFixedMetricsContext paint;
  for (const int ticks : {0, 768 * 4}) {
    view.MoveLeftEdge(ticks);
    view.Relayout();
    view.Paint(paint, ql::TClip{0, kWidth});
  }
  ql::InstallDrawDevice(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestInput) return 0;
  ql::TSMFData smf;
  ReadMidiBytes(data, size, smf);
  KeepConvertedPart(smf);

  if (size == 0 || (data[size - 1] & 1) == 0) {
    ql::TImportInstructionList instructions;
    ql::BuildImportInstructions(smf, true, 16, instructions);
    const auto exact = ql::ConvertToNotation(smf, instructions);
    if (exact->StaffCount() != static_cast<int>(instructions.size()) + 1) __builtin_trap();
    // The conductor, last, is cut to the music and never shown: its last bar may stay open.
    for (int i = 0; i + 1 < exact->StaffCount(); ++i) CheckStaff(*exact->GetStaff(i));
    exact->DetachStaff(exact->StaffCount() - 1);
    if (exact->StaffCount() > 0) Draw(*exact);
    return 0;
  }
  const auto readable = ql::ConvertMidiFileScore(
      smf, "fuzz.mid", ql::TMidiConversionOptions{ql::TMidiNotation::Readable});
  if (!readable) __builtin_trap();
  for (const auto& staff : readable->Staffs) CheckStaff(*staff);
  if (readable->StaffCount() > 0) Draw(*readable);
  return 0;
}
