#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "notation/play_state.h"
#include "notation/score.h"
#include "perform/midi_buffer.h"

namespace ql {

// An item index and the pass through it: what a view shows as being played.
using TPlayPosition = std::pair<int, int>;

// Where the performer stands on one staff.
struct TStaffMidiPlayerIndex {
  TMusicStaff* Staff = nullptr;
  TStaffPlayState State;
  int ItemIndex = 0;  // the next item to play; -1 once the staff has ended
  TPlayPosition LastPosition = {0, 0};

  TPlayPosition CurrentPosition() const { return {ItemIndex, State.PassNumber()}; }
};

// Turns a score into its song's event buffer, and follows the song position through the
// score while it plays.
class TScoreMidiPlayer {
 public:
  static constexpr int kSliceTicks = 384;

  // Binds every staff and rewinds it; none detaches.
  void Attach(TMusicScore* score);
  // Performs the whole attached score into a buffer the caller has emptied. A song too long
  // for the buffer stops where it fills up, with every key still sounding ended there.
  void Generate(TMidiSongEventBuf& buffer);
  // Follows the song position to a time; true when any staff moved.
  bool Seek(int ticks);

  TPlayPosition CurrentPosition(int staff) const;
  TPlayPosition LastPosition(int staff) const;

  TMusicScore* Score() const { return AttachedScore; }
  int StaffCount() const { return AttachedScore ? AttachedScore->StaffCount() : 0; }

  static void BeginStaff(TStaffMidiPlayerIndex& index, TMidiSongEventBuf& buffer);
  // Plays a staff until its time reaches end; false once it has ended.
  static bool PerformUntil(TStaffMidiPlayerIndex& index, int end, TMidiSongEventBuf& buffer);

 private:
  bool SeekStaff(TStaffMidiPlayerIndex& index, int ticks);

  TMusicScore* AttachedScore = nullptr;
  std::vector<std::unique_ptr<TStaffMidiPlayerIndex>> StaffIndexes;
};

}  // namespace ql
