#pragma once

// A song played through the performer at a clock the test moves, without sound: the view
// follows it as it follows the player's client while a song sounds.

#include "display/static_score_view.h"
#include "notation/score.h"
#include "perform/score_player.h"

namespace ql::test {

class TSimulatedPlay {
 public:
  explicit TSimulatedPlay(TMusicScore& score) { Player.Attach(&score); }

  // The clock at ticks of song time; the view follows when any staff moved on.
  void AdvanceTo(int ticks, TStaticScoreView& view) {
    if (Player.Seek(ticks)) view.RefreshHighlight(Player);
  }
  // The clock from where it stands to ticks, in steps, the view following at each.
  void PlayTo(int ticks, TStaticScoreView& view, int step = 48) {
    for (; Clock < ticks; Clock += step) AdvanceTo(Clock, view);
    Clock = ticks;
    AdvanceTo(Clock, view);
  }

  TScoreMidiPlayer Player;
  int Clock = 0;
};

}  // namespace ql::test
