#pragma once

#include <memory>

#include "platform/ui_services.h"

namespace ql {

class TMusicScore;
class TSMFData;

// A parsed MIDI file as readable notation. The stages, in the order they run:
//  1. the file's notes by part (file_notes), notes with no length kept so, those no staff
//     could hold left out;
//  2. per part: played lengths kept, passages and triplets moved onto their grid
//     (grid_phase), triplets read (triplet_grid), the grid of each passage chosen and the
//     notes snapped to it (onset_grid);
//  3. per staff (a part, a pair of hands or the high and low halves of one instrument,
//     hand_split, grand_staff): lengths settled (onset_grid, rest_debris, triplet_grid), then
//     checked (note_invariants);
//  4. the keys, the file's or those read from the music (key_estimate);
//  5. the exact conversion and its formatting over these notes;
//  6. per staff: clefs by passage (clef_choice), a held note as a second voice
//     (second_voice), chromatic spelling by direction (chromatic_spelling), or a percussion
//     staff in two voices (percussion_staff); eighths beamed by half bars (half_bar_beams);
//     staff names from the tracks or the instruments (instrument_names).
// Progress and cancel go through the receiver, by default the front end's long task; after a
// cancel the score is partial and the caller discards it. The conductor is the last staff, as the
// exact conversion leaves it. staffsLeftOut, when given, receives how many staffs were left out
// past kMaxImportedStaffs.
std::unique_ptr<TMusicScore> ConvertReadable(const TSMFData& data, int* staffsLeftOut = nullptr,
                                             TLongTaskReceiver& receiver = UiLongTask());

}  // namespace ql
