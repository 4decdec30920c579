/*
 * Turns tick counts into written note lengths and puts those lengths on items. A value found in
 * the table by LargestDurationUpTo can go straight to SetItemDuration, which leaves anything that
 * is not a song note untouched.
 */
#include "import/durations.h"

#include <algorithm>

#include "notation/chord.h"

namespace ql {

const TDurationValue kImportDurations[14] = {
    {1152, kDurationWhole, true},      {768, kDurationWhole, false},
    {576, kDurationHalf, true},        {384, kDurationHalf, false},
    {288, kDurationQuarter, true},     {192, kDurationQuarter, false},
    {144, kDurationEighth, true},      {96, kDurationEighth, false},
    {72, kDurationSixteenth, true},    {48, kDurationSixteenth, false},
    {36, kDurationThirtysecond, true}, {24, kDurationThirtysecond, false},
    {18, kDurationSixtyfourth, true},  {12, kDurationSixtyfourth, false},
};

const TDurationValue* LargestDurationUpTo(int ticks) {
  // The table must stay sorted from longest to shortest, since the first entry that fits is
  // returned: 100 ticks pass over 144 and give 96, a plain eighth.
  for (const TDurationValue& value : kImportDurations)
    if (value.Ticks <= ticks) return &value;
  return nullptr;
}

int DurationCodeTicks(int code) {
  return kTicksPerWhole >> std::clamp(code, 0, 6);
}

namespace {

void SetLength(TSongNote& note, const TDurationValue& value) {
  note.SetDurationCode(value.Code);
  note.ClearAttribute(TSongNote::DoubleDotted);
  if (value.Dotted)
    note.SetAttribute(TSongNote::Dotted);
  else
    note.ClearAttribute(TSongNote::Dotted);
  note.TripletPart = kGroupPartNone;
}

}  // namespace

void SetItemDuration(TNotatedItem& item, const TDurationValue& value) {
  auto* note = dynamic_cast<TSongNote*>(&item);
  if (!note) return;
  SetLength(*note, value);
  if (TRestNote* rest = item.AsRest()) rest->ClearExplicitLength();
  if (item.GetItemType() == kChordItem) {
    auto& chord = static_cast<TChordData&>(item);
    // A chord has a length of its own besides those of its notes, so all are set before it is
    // arranged again.
    for (int i = 0; i < chord.GetNoteCount(); ++i) SetLength(*chord.GetNote(i), value);
    chord.ArrangeChord();
  }
}

}  // namespace ql
