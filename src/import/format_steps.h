#pragma once

#include "import/import_instructions.h"

namespace ql {

class TMusicStaff;
class TNotatedItem;

// The steps that make a converted staff read as notation, each over the whole staff: the
// exact conversion (import/) and the readable conversion's stages (import/readable/) share
// them.

// Every note's accidental written out (explicitMode) or only where the bar needs it.
void SetAccidentalModes(TMusicStaff& staff, bool explicitMode);
// Every note spelled again by the key signature and clef in force.
void RespellByKey(TMusicStaff& staff);

// A treble or a bass clef at the start, by where the notes lie; for a bass clef the notes
// move up to stay the same pitches.
void InsertClef(TMusicStaff& staff);

// Bar lines by the time signatures, notes split and tied across them, the last bar
// completed with rests.
void InsertBarLines(TMusicStaff& staff);

// Ticks of one beat of a time signature: in 6/8, 9/8, 12/8 ... with compoundBeats three
// of its note values.
int BeatLength(int beats, int beatValue, bool compoundBeats);

// Tied notes and runs of rests merged, short rests after a note absorbed up to the beat
// (shorter than the instruction's rest merge limit), and everything re-split so that what
// starts off the beat ends on it; with KeepSyncopations, a note off the beat that one plain
// length writes whole stays whole; with ShowCompoundBeats, no note or rest hides a dotted
// beat of a compound bar (CompoundRoom in import/format_beats.cpp gives the rule).
void SplitByBeats(TMusicStaff& staff, const TSMFImportInstructions& instruction);

// Inside each span (by start, apart, within bars) the items stand at its quarters for its
// thirds: they take their triplet lengths, the pieces of one note or rest joined. What
// crosses the edge of a span is cut there first, unless it holds the whole span.
void WriteTripletSpans(TMusicStaff& staff, const TTripletSpans& spans);

// Whether next carries on what item sounds: a rest after a rest, the same note or chord
// tied on.
bool Continues(const TNotatedItem& item, const TNotatedItem& next);

// A bar of rests only becomes one whole-bar rest.
void MergeWholeBarRests(TMusicStaff& staff);

// Eighths and shorter beamed within each beat; runs of grace notes beamed together.
void BeamByBeats(TMusicStaff& staff, bool compoundBeats);

// The highest and lowest positions the staff's durational items reach.
struct TStaffExtents {
  int Top = 0;
  int Bottom = 0;
};
TStaffExtents StaffExtents(const TMusicStaff& staff);

}  // namespace ql
