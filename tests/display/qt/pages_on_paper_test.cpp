// Pages of real songs with the real fonts: the examples and pieces of the corpus, each cut into
// systems and stacked on paper, checked for what a reader would see go wrong.
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "display/layout_entries.h"
#include "display/music_fonts.h"
#include "display/page_layout.h"
#include "display/qt/music_font_files.h"
#include "display/qt/page_targets.h"
#include "display/qt/qt_draw_context.h"
#include "display/qt/render_targets.h"
#include "display/score_layout.h"
#include "display/score_view_state.h"
#include "display/staff_colors.h"
#include "notation/score.h"
#include "notation/staff.h"
#include "session/open_file.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

// Looks for the corpus one level and then two levels above the source tree. If neither place has
// it, the first path is returned anyway, and the caller finds that the pieces do not exist.
fs::path RealPieces() {
  const fs::path root = fs::path(__FILE__).parent_path() / "../../..";
  for (const char* up : {"..", "../.."})
    if (fs::exists(root / up / "shared/corpus/midi/real"))
      return root / up / "shared/corpus/midi/real";
  return root / ".." / "shared/corpus/midi/real";
}

// Qt allows one application object per process, so one made earlier by another test is kept. The
// platform has to be in the environment before the constructor runs, because that is when Qt reads
// it.
void EnsureApplication() {
  if (QGuiApplication::instance()) return;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt keeps references to argc and argv for as long as the application lives, so they must be
  // static.
  static int argc = 1;
  static char name[] = "ql_tests";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

// The examples are required, the corpus pieces are added only where they are found. The directory
// gives its files in no fixed order.
std::vector<std::string> Songs() {
  std::vector<std::string> songs;
  for (const auto& entry : fs::directory_iterator(QL_EXAMPLES_DIR))
    songs.push_back(entry.path().string());
  for (const char* piece : {"bach-850.mid", "joplin-entertainer.mid", "debussy-prelude.mid"})
    if (fs::exists(RealPieces() / piece)) songs.push_back((RealPieces() / piece).string());
  return songs;
}

// The top staff's bar lines that a system shows, by item index.
std::vector<int> ShownBarLines(const TScoreViewState& view) {
  std::vector<int> bars;
  const TStaffDrawInfo& top = view.DrawInfo->Shown(0);
  for (int e = 0; e < top.EntryCount; ++e) {
    const TLayoutEntry& entry = top.Entries[static_cast<std::size_t>(e)];
    // Skips what stands at the head of the system before its own music, so that it adds nothing to
    // the count of bars.
    if (entry.LineStart || entry.ItemIndex < top.LeadInEnd) continue;
    const TNotatedItem* item = ItemOfEntry(top, entry);
    // A bar line the file shows that the system leaves unseen closed the system before.
    const bool leftUnseen = entry.Hidden && item && item->IsVisible(true);
    // A bar line that the file itself hides is still counted, because the full list it is compared
    // with holds hidden ones too.
    if (item && item->GetItemType() == kBarLineItem && !leftUnseen) bars.push_back(entry.ItemIndex);
  }
  return bars;
}

// The application comes first, as fonts need it, then the draw device and the music font for each
// test. The device is taken away afterwards so that other tests in the program start without it.
class PagesOnPaper : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }
  void SetUp() override {
    InstallQtDrawDevice();
    ASSERT_TRUE(RegisterMusicFont());
  }
  void TearDown() override { InstallDrawDevice(nullptr); }
  TStaffColorHandles Colors;
};

TEST_F(PagesOnPaper, EveryBarOnceInOrderNoSystemTooWideNoneOverlapping) {
  const std::vector<std::string> songs = Songs();
  // Guards against an empty or misplaced examples directory, with which the loop would pass
  // without checking anything.
  ASSERT_GE(songs.size(), 5u);
  for (const std::string& path : songs) {
    SCOPED_TRACE(path);
    TOpenRequest request;
    request.WarnOfOverflow = false;
    TOpenedFile opened = OpenFile(path, request);
    ASSERT_TRUE(opened.Score);
    TScoreViewState view(*opened.Score, Colors, 800, 600);
    view.StaffLabels = true;
    ASSERT_TRUE(view.FillGroup(view.FirstStaffGroup()));
    const TPageSetup setup = *PageSetupFor("a4", false);
    const TPagedScore pages = LayOutPagesForPaper(view, setup);
    ASSERT_FALSE(pages.Systems.empty());

    std::vector<int> seen;
    for (std::size_t i = 0; i < pages.Systems.size(); ++i) {
      const TPlacedSystem& placed = pages.Systems[i];
      // Turns the view to this system, so its bar lines have to be read before the next one is
      // shown.
      ShowPlacedSystem(view, pages, placed);
      const std::vector<int> bars = ShownBarLines(view);
      seen.insert(seen.end(), bars.begin(), bars.end());
      EXPECT_GE(placed.Ink.Left, 0) << "system " << i;
      // A pixel of a stroke's smoothing may fall beyond the bar line that closes the system.
      EXPECT_LE(placed.Ink.Right, setup.TextWidth() + 1) << "system " << i;
      // Ink is measured from the system's own Y. Marks above the top system may rise into the
      // margin by two thirds of it: with a margin of 60 they may reach up to 20, while the bottom
      // margin stays closed.
      EXPECT_GE(placed.Y + placed.Ink.Top, setup.Margin / 3) << "system " << i;
      EXPECT_LE(placed.Y + placed.Ink.Bottom, setup.Height - setup.Margin) << "system " << i;
      // Heights start over on a new page, so only neighbours on the same page can be compared.
      if (i > 0 && pages.Systems[i - 1].Page == placed.Page) {
        const TPlacedSystem& above = pages.Systems[i - 1];
        EXPECT_GT(placed.Y + placed.Ink.Top, above.Y + above.Ink.Bottom) << "system " << i;
      }
    }
    UseOwnSpace(view);
    std::vector<int> all;
    const TMusicStaff& top = *view.DrawInfo->Shown(0).Staff;
    // LastIndex is itself an item, hence the inclusive bound.
    for (int i = 0; i <= top.LastIndex(); ++i)
      if (top.GetItem(i)->GetItemType() == kBarLineItem) all.push_back(i);
    // Comparing the whole lists catches a bar that is lost, shown twice or out of order: 5, 10,
    // 10, 15 does not equal 5, 10, 15.
    EXPECT_EQ(seen, all);

    // A page drawn shows nothing outside its margins but its running lines.
    const QImage page = RenderImage(setup.Width, setup.Height, [&](TDrawContext& draw) {
      PaintPage(view, pages, pages.PageCount - 1, draw);
    });
    // Samples one column in each side margin; with a width of 800 and a margin of 60 these are 770
    // and 15. The rows of the top and bottom margins are left out because the running lines stand
    // there.
    for (int y = setup.Margin; y < setup.Height - setup.Margin; ++y) {
      ASSERT_EQ(qGray(page.pixel(setup.Width - setup.Margin / 2, y)), 255) << y;
      ASSERT_EQ(qGray(page.pixel(setup.Margin / 4, y)), 255) << y;
    }
  }
}

}  // namespace
}  // namespace ql
