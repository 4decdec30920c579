#pragma once

namespace ql {

class TMusicStaff;

// In 4/4, eighths read four to a beam over each half bar, not in the pairs that beaming by
// beats gives: where the first or the second half of a bar holds nothing but four eighth
// notes or chords, beamed by beats in two pairs, the pairs become one beam, its stems away
// from the head farthest from the middle line. Sixteenths, dots, rests and triplets keep their
// beats. With keepStems (the hands of a drum staff) only pairs of one stem direction join,
// and keep it. Runs once stems and beams are set.
void BeamEighthsByHalfBars(TMusicStaff& staff, bool keepStems);

}  // namespace ql
