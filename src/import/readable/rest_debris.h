#pragma once

#include <vector>

#include "import/import_instructions.h"
#include "import/readable/file_meters.h"
#include "import/readable/file_notes.h"

namespace ql {

class TSMFData;

// Where the beats of a file fall as it plays, by its time signatures (quarters where it has
// none).
class TFileBeats {
 public:
  explicit TFileBeats(const TFileMeters& meters);
  explicit TFileBeats(const TSMFData& data);
  // The first beat after the tick.
  int NextBeat(int tick) const;
  // A third of the dotted beat in force at the tick in 6/8, 9/8, 12/8 ... (an eighth
  // there); 0 under other signatures.
  int CompoundDivision(int tick) const;

 private:
  std::vector<TPlayedMeter> Meters;  // by start
};

// Records each note's played length, before the notes move onto their grid.
void KeepPlayedLengths(std::vector<TFileNote>& notes);

// Rests that only rounding made, within a beat: a chord or note played for less than half
// the time to the next onset (or to the beat, when that comes first) is staccato; one let go
// a moment before the next onset, by less than it sounded and less than a quarter, is played
// detached. Written snapped, either leaves a short note and a rest where a reader expects one
// note: it lasts until that onset or beat instead. Notes as one staff reads them (sorted).
void CloseRestDebris(std::vector<TFileNote>& notes, const TFileBeats& beats);

// A rest that starts off the sixteenths (where a note let go on a finer grid) is written with
// a sliver of a rest. Outside the spans of triplets, a rest of a sixteenth or more before an
// onset on the sixteenths starts on them instead: the notes that end it are let go at the
// sixteenth after they start nearest to where they were let go. Notes as one staff reads
// them (sorted, lengths settled).
void SettleRestStarts(std::vector<TFileNote>& notes, const TTripletSpans& spans);

}  // namespace ql
