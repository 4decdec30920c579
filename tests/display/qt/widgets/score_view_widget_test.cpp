/*
 * Shows the score view widget in a window and drives it with key events, scroll bar actions,
 * resizes and simulated play. A test fills the fixture's Score with Build and puts a widget on it
 * with Show, or gives the view a loaded song or a converted MIDI file. It then checks the view's
 * cursor and offsets, or the pixels of the viewport. Pictures are taken in two ways: grab paints
 * the viewport anew, while a copy of the screen shows what earlier partial updates left there.
 */
#include "display/qt/widgets/score_view_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "display/qt/music_font_files.h"
#include "display/staff_colors.h"
#include "midifile/smf_data.h"
#include "notation/audit.h"
#include "notation/bar_line.h"
#include "notation/score.h"
#include "recording_ui.h"
#include "session/open_file.h"
#include "simulated_play.h"
#include "smf_writer.h"
#include "song_writer.h"
#include "songfile/song_reader.h"
#include "staff_builder.h"
#include "temp_dir.h"

namespace ql {
namespace {

constexpr int kQuarter = 192;
// In ticks: a bar of four quarters is 768, so the first note of the third bar is at 1536.
constexpr int kBar = 4 * kQuarter;

// One application for the whole program, on the offscreen platform unless the environment
// names another; it lives until the process ends.
void EnsureApplication() {
  static QApplication* app = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "ql_view_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

// The boxes of the view's area repainted, as the paint events give them.
class TPaintRecorder : public QObject {
 public:
  // Only watches: returning false lets the event go on to the viewport, which would otherwise not
  // be painted.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      Regions.push_back(static_cast<QPaintEvent*>(event)->region());
    return false;
  }
  std::vector<QRegion> Regions;
};

bool IsHighlight(QRgb pixel) {
  return qRed(pixel) > 200 && qGreen(pixel) < 120 && qBlue(pixel) < 120;
}

int HighlightPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += IsHighlight(image.pixel(x, y));
  return count;
}

int InkPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += qGray(image.pixel(x, y)) < 160;
  return count;
}

// Screenshots to look at go to the folder QL_VIEW_SHOTS names, when it is set.
void Keep(const QImage& image, const char* name) {
  const QByteArray dir = qgetenv("QL_VIEW_SHOTS");
  if (!dir.isEmpty()) image.save(QDir(QString::fromLocal8Bit(dir)).filePath(name));
}

class ScoreViewWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    if (!RegisterMusicFont()) GTEST_SKIP() << "the music font was not built";
  }
  // Staffs of bars of four quarter notes, the second staff in half notes.
  void Build(int staffs, int bars) {
    // Both kinds of staff fill the same bar, four notes of 192 ticks or two of 384, so the bar
    // lines agree. Staffs are added to whatever Score already holds, so a second call would append
    // more.
    for (int s = 0; s < staffs; ++s) {
      test::TStaffBuilder b;
      for (int bar = 0; bar < bars; ++bar) {
        for (int n = 0; n < (s % 2 ? 2 : 4); ++n)
          b.Note((n + bar) % 5 - 2, s % 2 ? kDurationHalf : kDurationQuarter);
        if (bar + 1 < bars) b.Bar();
      }
      Score.AddStaff(std::move(b.Staff));
    }
    AuditScore(Score, true);
  }
  TScoreViewWidget& Show(int width, int height) {
    Widget = std::make_unique<TScoreViewWidget>(Score, Colors);
    Widget->resize(width, height);
    Widget->show();
    // Waits until the window is on the screen, since the tests go on to look at painted pixels and
    // paint events.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Widget.get()));
    return *Widget;
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int count = 1) {
    // Sent straight to the widget, not queued, so the view has moved by the time this returns. A
    // count above one makes a single event that stands for that many auto-repeated presses.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), count > 1,
                    static_cast<quint16>(count));
    QApplication::sendEvent(Widget.get(), &press);
  }
  int LeftTicks() const { return Widget->View().LeftCursor.ElapsedTicks; }

  TStaffColorHandles Colors;
  TMusicScore Score;
  // Declared last, so it is destroyed before the Score and Colors it was built on.
  std::unique_ptr<TScoreViewWidget> Widget;
};

TEST_F(ScoreViewWidgetTest, KeysFocusAndScrollBarsMoveTheView) {
  // More staffs and bars than a 500 by 300 window can show, so there is something to scroll both
  // ways.
  Build(12, 16);
  TScoreViewWidget& widget = Show(500, 300);
  const TStaticScoreView& view = widget.View();
  EXPECT_EQ(view.ViewWidth, widget.viewport()->width());
  EXPECT_EQ(view.ViewHeight, widget.viewport()->height());
  const QImage start = widget.viewport()->grab().toImage();
  EXPECT_EQ(start.pixel(start.width() - 2, start.height() - 2), qRgb(255, 255, 255));
  EXPECT_GT(InkPixels(start), 1000);

  QWidget other;
  other.show();
  other.setFocus();
  QTest::mouseClick(widget.viewport(), Qt::LeftButton);
  EXPECT_TRUE(widget.hasFocus());

  Key(Qt::Key_Right);
  EXPECT_EQ(LeftTicks(), kBar);
  Key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(LeftTicks(), kBar + kQuarter);
  Key(Qt::Key_Right, Qt::NoModifier, 3);  // one auto-repeated message of three
  // From the second quarter of bar 1, counted from 0, the first step goes only to the start of bar
  // 2, and the other two to bars 3 and 4: 960, 1536, 2304, 3072.
  EXPECT_EQ(LeftTicks(), 4 * kBar);
  EXPECT_EQ(widget.horizontalScrollBar()->value(), view.LeftCursor.Index);
  Key(Qt::Key_Home);
  EXPECT_EQ(LeftTicks(), 0);
  Key(Qt::Key_A);  // not the view's
  EXPECT_EQ(LeftTicks(), 0);

  QScrollBar& h = *widget.horizontalScrollBar();
  // A page is a bar and a single step a quarter, as with the arrow key without and with Control.
  h.triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(LeftTicks(), kBar);
  EXPECT_EQ(h.value(), view.LeftCursor.Index);
  h.triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(LeftTicks(), kBar + kQuarter);
  h.triggerAction(QAbstractSlider::SliderSingleStepSub);
  h.triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(LeftTicks(), 0);
  h.setSliderPosition(h.maximum());  // the thumb dragged to the end
  EXPECT_EQ(view.LeftCursor.Index, view.HorizontalMaximum());
  h.triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(view.LeftCursor.Index, 0);

  QScrollBar& v = *widget.verticalScrollBar();
  EXPECT_EQ(v.maximum(), view.DrawInfo->TotalHeight - view.ViewHeight);
  v.triggerAction(QAbstractSlider::SliderSingleStepAdd);
  // The offset is the negative of the scroll position: it goes down one staff space for a step and
  // half the view's height for a page.
  EXPECT_EQ(view.YOffset, -view.Painter->Space);
  v.triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(view.YOffset, -view.Painter->Space - view.ViewHeight / 2);
  v.setSliderPosition(v.maximum());
  EXPECT_EQ(view.YOffset, -v.maximum());
  EXPECT_EQ(v.value(), v.maximum());
  const QImage bottom = widget.viewport()->grab().toImage();
  EXPECT_NE(bottom, start);

  // Taller while at the bottom: the last staff stays at the bottom edge.
  widget.resize(500, 360);
  // Keeping the old offset would leave a strip of 60 empty pixels under the last staff.
  EXPECT_EQ(view.DrawInfo->TotalHeight + view.YOffset, view.ViewHeight);
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(view.YOffset, 0);

  widget.View().ShowHorizontalScrollBar(false);
  EXPECT_EQ(widget.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  Key(Qt::Key_Right);  // the keys still move it
  EXPECT_EQ(LeftTicks(), kBar);
  other.setFocus();
  widget.View().ShowHorizontalScrollBar(true);  // shown again, with the focus
  EXPECT_TRUE(widget.hasFocus());
  EXPECT_EQ(widget.horizontalScrollBar()->value(), view.LeftCursor.Index);
}

TEST_F(ScoreViewWidgetTest, PlayHighlightUpdatesOnlyWhatChangedAndJumpsAtTheEdge) {
  Build(2, 24);
  TScoreViewWidget& widget = Show(520, 260);
  TPaintRecorder paints;
  widget.viewport()->installEventFilter(&paints);
  test::TSimulatedPlay play(Score);
  TStaticScoreView& view = widget.View();
  const QImage before = widget.viewport()->grab().toImage();
  Keep(before, "view-before.png");
  EXPECT_EQ(HighlightPixels(before), 0);

  // Tick 1200, just past the third quarter of bar 1: the upper staff plays the note that began at
  // 1152, the lower the half note that began there. At 1344 the upper one goes on to its last
  // quarter while the half note lasts until 1536.
  play.PlayTo(kBar + 2 * kQuarter + 48, view);
  QApplication::processEvents();
  paints.Regions.clear();
  play.PlayTo(kBar + 3 * kQuarter, view);  // the upper staff moves on a note, the lower not
  QApplication::processEvents();
  ASSERT_FALSE(paints.Regions.empty());
  const QRect changed = paints.Regions.back().boundingRect();
  EXPECT_LT(changed.width(), widget.viewport()->width() / 4);
  // The repainted box has to end above the second staff's place on the screen, since nothing
  // changed there.
  EXPECT_LT(changed.bottom(), view.YOffset + view.DrawInfo->Shown(1).StaffY);
  // What the screen shows after the partial updates is what a whole repaint shows, step
  // after step, the played colour told apart from the ink.
  Colors.Colors[kColorInactiveStaff] = Rgb(0, 0, 160);
  Colors.Pens[kColorInactiveStaff].Color = Colors.Colors[kColorInactiveStaff];
  const QPoint origin = widget.viewport()->mapTo(widget.window(), QPoint(0, 0));
  // Copies the window as it stands. Calling grab would paint the viewport anew and so hide a spot
  // that a partial update forgot.
  const auto screen = [&] {
    QApplication::processEvents();
    return widget.screen()
        ->grabWindow(widget.window()->winId())
        .toImage()
        .copy(QRect(origin, widget.viewport()->size()))
        .convertToFormat(QImage::Format_RGB32);
  };
  for (int step = 0; step < 16; ++step) {
    play.PlayTo(play.Clock + kQuarter, view);
    const QImage updated = screen();
    // Asks for the whole view again without moving the play, so any difference is something the
    // partial update missed or left over.
    view.Refresh();
    const QImage repainted = screen();
    EXPECT_EQ(updated, repainted) << "step " << step;
    if (step == 15) {
      Keep(updated, "view-during-updated.png");
      Keep(repainted, "view-during-repainted.png");
    }
  }
  const QImage during = widget.viewport()->grab().toImage();
  Keep(during, "view-during.png");
  EXPECT_GT(HighlightPixels(during), 20);

  // On until the view jumps: the playing bar starts at the margin.
  const int left = view.LeftCursor.ElapsedTicks;
  // The loop goes on in steps of 48 ticks and so stops soon after the jump; the limit of 24 bars
  // ends it if the view never jumps, and the assertion then fails.
  int t = play.Clock;
  while (view.LeftCursor.ElapsedTicks == left && t < 24 * kBar) play.PlayTo(t += 48, view);
  ASSERT_GT(view.LeftCursor.ElapsedTicks, left);
  const QImage after = widget.viewport()->grab().toImage();
  Keep(after, "view-after-jump.png");
  EXPECT_GT(HighlightPixels(after), 20);
  // The highlight stands near the left now.
  int leftmost = after.width();
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x)
      if (IsHighlight(after.pixel(x, y))) leftmost = std::min(leftmost, x);
  EXPECT_LT(leftmost, after.width() / 3);

  // Stopped: the next paint shows the song without what was played.
  view.ForgetHighlights();
  EXPECT_EQ(HighlightPixels(widget.viewport()->grab().toImage()), 0);
  play.PlayTo(t += kQuarter, view);
  EXPECT_GT(HighlightPixels(widget.viewport()->grab().toImage()), 20);

  // A new song while the old one's performer still runs: nothing of the old one is drawn.
  TMusicScore next;
  view.SetScore(next);
  // The player still belongs to the first song and reports its notes to a view that now holds an
  // empty one.
  play.PlayTo(t + kBar, view);
  EXPECT_EQ(HighlightPixels(widget.viewport()->grab().toImage()), 0);
}

// The bundled songs played through: on every staff the view highlights what the performer
// plays, back through repeats and signs; the screens around the first jump back are kept.
TEST_F(ScoreViewWidgetTest, BundledSongsHighlightWhatThePerformerPlays) {
  struct Case {
    const char* File;
    bool JumpsBack;
  };
  for (const Case& c : {Case{"repeats-and-signs.qlc", true}, Case{"old-hundredth.qlc", false}}) {
    SCOPED_TRACE(c.File);
    TLoadInfo info;
    const std::string path = std::string(QL_EXAMPLES_DIR) + "/" + c.File;
    std::unique_ptr<TMusicScore> song = LoadSong(path.c_str(), info);
    ASSERT_TRUE(song);
    Widget = std::make_unique<TScoreViewWidget>(*song, Colors);
    Widget->resize(700, 420);
    Widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Widget.get()));
    TStaticScoreView& view = Widget->View();
    view.SetStaffLabels(true);
    test::TSimulatedPlay play(*song);
    QImage last = Widget->viewport()->grab().toImage();
    int backJumps = 0;
    const std::string name(c.File, std::string(c.File).find('.'));
    // Runs until the performer has no position left on the first shown staff; the limit of 2000
    // bars stops a song that would repeat for ever.
    for (int t = 0; play.Player.CurrentPosition(view.DrawInfo->Shown(0).ScoreIndex).first >= 0 &&
                    t < 2000 * kBar;
         t += 48) {
      const int left = view.LeftCursor.ElapsedTicks;
      play.AdvanceTo(t, view);
      // The view numbers the staffs it shows, the performer those of the score, so ScoreIndex
      // leads from one to the other.
      for (int v = 0; v < view.ShownStaffCount(); ++v)
        ASSERT_EQ(view.HighlightOf(v).Playing,
                  play.Player.CurrentPosition(view.DrawInfo->Shown(v).ScoreIndex))
            << "at " << t << " on staff " << v;
      // The count goes up only when the left edge moves back, and the pictures are kept for the
      // first time only; last still holds the screen from before the step.
      if (view.LeftCursor.ElapsedTicks < left && backJumps++ == 0) {
        Keep(last, (name + "-before-jump-back.png").c_str());
        Keep(Widget->viewport()->grab().toImage(), (name + "-after-jump-back.png").c_str());
      }
      if (t == 12 * kBar)
        Keep(Widget->viewport()->grab().toImage(), (name + "-playing.png").c_str());
      last = Widget->viewport()->grab().toImage();
    }
    EXPECT_EQ(backJumps > 0, c.JumpsBack);
  }
}

TEST_F(ScoreViewWidgetTest, ShowsAMidiFileAsItsConvertedScore) {
  test::TTempDir dir;
  const std::string path = dir.File("tune.mid");
  test::TSmfTrackWriter track;
  for (int n = 0; n < 32; ++n) track.NoteOn(0, 0, 60 + n % 12, 90).NoteOff(192, 0, 60 + n % 12);
  track.EndOfTrack();
  test::TSmfTrackWriter conductor;
  conductor.Tempo(0, 500000).EndOfTrack();
  // The file's 192 ticks to a quarter equal kQuarter, so the converted score can be checked in
  // kBar.
  test::WriteFile(path, test::WriteSmf(1, 192, {conductor.bytes(), track.bytes()}));
  test::TRecordingUi ui;
  TOpenedFile opened = OpenFile(path);
  ASSERT_EQ(opened.Result, TOpenResult::Opened);

  // A small score of one bar comes first, so moving two bars on shows that SetScore has put the
  // converted one in its place.
  Build(1, 1);
  TScoreViewWidget& widget = Show(500, 200);
  widget.View().SetScore(*opened.Score);
  EXPECT_EQ(widget.View().ShownStaffCount(), opened.Score->StaffCount());
  Key(Qt::Key_Right, Qt::NoModifier, 2);
  EXPECT_EQ(LeftTicks(), 2 * kBar);
  EXPECT_GT(InkPixels(widget.viewport()->grab().toImage()), 500);
}

}  // namespace
}  // namespace ql
