// Any song that loads must lay out and draw as a view would show it, from its start and
// from the middle, redraw its items for the play highlight, and answer the view's keys and
// a short play: never a crash or a hang.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "display/music_fonts.h"
#include "display/score_layout.h"
#include "display/score_view_state.h"
#include "display/staff_colors.h"
#include "display/static_score_view.h"
#include "fixed_metrics.h"
#include "notation/audit.h"
#include "notation/score.h"
#include "notation/staff.h"
#include "perform/score_player.h"
#include "song_bytes.h"

namespace {

// A window that draws the highlight into a measuring context.
class TFixedMetricsHost : public ql::TScoreViewHost {
 public:
  ql::TDrawContext* BeginDirectDraw() override { return &Direct; }

 private:
  TFixedMetricsContext Direct;
};

// The view driven as a person and the player drive it: keys, zoom, and a short play with
// the highlight following.
void DriveView(ql::TMusicScore& score, const ql::TStaffColorHandles& colors) {
  TFixedMetricsHost host;
  ql::TStaticScoreView view(score, colors, 800, 400, &host);
  view.Create();
  using ql::TViewKey;
  for (const TViewKey key : {TViewKey::Right, TViewKey::Down, TViewKey::End, TViewKey::Left,
                             TViewKey::PageDown, TViewKey::Home}) {
    view.KeyDown(key, false, 2);
    view.KeyDown(key, true, 2);
  }
  view.ZoomBy(2);
  ql::TScoreMidiPlayer player;
  player.Attach(&score);
  for (int ticks = 0; ticks < 64 * 192; ticks += 192)
    if (player.Seek(ticks)) view.RefreshHighlight(player);
  TFixedMetricsContext paint;
  view.Paint(paint, ql::TClip{0, 800});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ql::TLoadInfo info;
  auto score = ReadSongBytes(data, size, info);
  if (!score || score->StaffCount() < 1) return 0;
  ql::AuditScore(*score, true);

  static TFixedMetricsDevice device;
  ql::InstallDrawDevice(&device);
  // Names on, whatever the song asks, so that their margin and drawing are run too.
  score->ShowStaffNames = 1;
  constexpr int kWidth = 1600;
  const ql::TStaffColorHandles colors;
  ql::TScoreViewState view(*score, colors, kWidth, 1000);
  view.StaffLabels = true;
  view.FillGroup(view.FirstStaffGroup());

  TFixedMetricsContext paint;
  for (const int ticks : {0, 768 * 6}) {
    view.MoveLeftEdge(ticks);
    view.Relayout();
    view.Paint(paint, ql::TClip{0, kWidth});
    view.Painter->BeginDrawing(paint);
    for (int s = 0; s < view.ShownStaffCount(); ++s) {
      ql::TStaffDrawInfo& staff = view.DrawInfo->Shown(s);
      for (int i = 0; i < std::min(staff.Staff->ItemCount(), 64); ++i)
        staff.RedrawItem(i, 1 + i % 3, view.XOffset, 0, i % 2 ? ql::kColorPlayHighlight : 0);
    }
    view.Painter->EndDrawing();
  }
  DriveView(*score, colors);
  ql::InstallDrawDevice(nullptr);
  return 0;
}
