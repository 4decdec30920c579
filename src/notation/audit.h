#pragma once

namespace ql {

class TMusicScore;
class TMusicStaff;

// Recomputes what the items of a staff derive from their context: ties and slurs and their
// directions, chord arrangement, key context, uncounted bar lines, whole-bar rests, valid
// beam and triplet groups, dynamic velocities, tempo and dynamic sweeps.
//
// from < 0 means the first item and to < 0 the last; the range widens to whole bars.
void AuditStaff(TMusicStaff& staff, int from = -1, int to = -1);

// Audits every staff, or with all false only those marked as out of date.
void AuditScore(TMusicScore& score, bool all);

}  // namespace ql
