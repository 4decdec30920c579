#pragma once

#include <QEvent>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "app/player_options.h"
#include "app/staff_group_choice.h"
#include "display/qt/widgets/page_view_widget.h"
#include "display/qt/widgets/score_view_widget.h"
#include "midiengine/qlmid32b.h"
#include "perform/midi_buffer.h"
#include "session/play_session.h"
#include "session/practice/practice_play.h"

class QLabel;
class QSplitter;
class QStackedWidget;

namespace ql {

class TMusicScore;
class THeaderLine;
class TQLPlayerApp;
class TQLPlayerFrame;
using TScoreView = TScoreViewWidget;

// The engine's "QLCMidiSeq" notice, posted from its thread to the client.
class TMidiSeqEvent : public QEvent {
 public:
  static QEvent::Type EventType();
  explicit TMidiSeqEvent(uint32_t code) : QEvent(EventType()), Code(code) {}
  uint32_t Code;
};

// The window's client area: the song's header lines over two score views in a splitter;
// opening songs, playing and stopping them, the engine's notices, the highlight and zoom.
class TQLPlayerClient : public QWidget, private TPlayObserver {
 public:
  enum : int { kCmInfo = 103, kCmZoomIn = 121, kCmZoomOut = 122, kCmPlay = 131, kCmStop = 132 };

  TQLPlayerClient(TQLPlayerApp& app, TQLPlayerFrame& frame, QWidget* parent);
  ~TQLPlayerClient() override;

  // The window's set-up: "Ready", the default score, and "QLINIT" posted to itself.
  void SetUp();

  // None shows the default score.
  void OpenSong(const std::optional<std::string>& path);
  // A MIDI file on screen is converted again in the notation the options now ask for; a
  // cancelled conversion keeps the one shown. Nothing for a song file.
  void ReconvertMidiFile();
  void CmPlay();
  void CmStop();
  void StopPlay();
  void EvMidiSeq(uint32_t code);

  // Practice: Space pauses and goes on where it paused (starts when nothing plays); Home
  // puts the play cursor back to the start; a bar back or forward while playing; the loop's
  // ends at the bar playing.
  void CmPause();
  void CmBackToStart();
  void CmBarStep(int bars);
  void CmLoopEndHere(bool start);
  bool Paused() const { return Practice.Paused(); }
  // The practice setup of the open song; a change is heard at once while it plays. A range
  // the song does not have is not taken (false).
  const TPracticeSettings& PracticeSettings() const { return Practice.Settings(); }
  bool SetPracticeSettings(const TPracticeSettings& settings);
  // The staffs' names and the bars of the open song, as practice knows them.
  const TPracticeSource& PracticeSong();
  // "bar N of M  m:ss / m:ss"; empty for the default score.
  std::string PositionText();
  // The song position shown (playing, paused, or where Play starts) and the song's length.
  int PositionTicks();
  int SongLength();
  // The play cursor to a song position; while playing, the song goes on from there.
  void SeekTo(int ticks);
  // The play cursor: the song position Play starts from, the range's start when none.
  std::optional<int> PlayCursor() const { return Cursor; }
  void SetPlayCursor(std::optional<int> ticks) { Cursor = ticks; }
  void UpdateHighlight();
  void CmZoom(int step);
  void CmInfo();
  // Runs the command after what is waiting, as a posted command does.
  void PostCommand(int command);
  bool PlayPending() const { return PendingPlays > 0; }

  TMusicScore* CurrentScore() const { return Score; }
  bool Playing() const { return Practice.Playing(); }
  bool BottomViewUsed() const { return BottomUsed; }
  TScoreView& TopView() const { return *Top; }
  TScoreView& BottomView() const { return *Bottom; }
  TPageViewWidget& PageView() const { return *Pages; }
  // Whether the upper view shows the wrapped systems rather than the line.
  bool PageViewShown() const { return PagesShown; }
  void ShowPageView(bool on);
  QSplitter& Splitter() const { return *Split; }
  const TMidiSongEventBuf& SongBuffer() const { return *Buffer; }
  QLabel* HeaderLine(int id) const;  // 101 title, 102 author, 103 and 104 copyrights
  // The share of the splitter's height that the upper view has, in percent.
  int SplitPercent() const { return Percent; }
  // The share the upper view takes whenever two views show: as the person last left it.
  int TwoViewSplit() const { return TwoViewPercent; }
  void SetTwoViewSplit(int percent);
  // The groups the views show: the song's own choice when it opened, or the person's.
  const TViewGroups& ShownGroups() const { return Groups; }
  // Shows other groups for the open song; the next song shows its own again.
  void ShowGroups(const TViewGroups& groups);
  // The header lines' heights for the client's height now.
  const THeaderHeights& HeaderHeights() const { return Heights; }
  void FocusTopView();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Open(const std::optional<std::string>& path, bool autoPlay);
  void WarnOfOverflow(bool thenPlay, bool overflowed, int staffsShown, int staffsLeftOut);
  void PlayStarting() override;
  void PlayStopped() override;
  void SetSplit(int percent);
  void SetHeaderFonts();
  void LayOut();
  void SplitterMoved();
  static void PostFromEngine(void* context, const char* message, uint32_t code);

  TQLPlayerApp& App;
  TQLPlayerFrame& Frame;
  THeaderLine* Title;
  THeaderLine* Author;
  THeaderLine* Copyright1;
  THeaderLine* Copyright2;
  TScoreView* Top;
  TScoreView* Bottom;
  TPageViewWidget* Pages;
  QStackedWidget* TopStack;
  bool PagesShown = false;
  QSplitter* Split;
  void PlayFrom(std::optional<int> ticks);
  // A click on a view: the play cursor to the bar or note clicked (Play starts there; at once
  // while playing); with Shift, the loop from the cursor's bar to the one clicked.
  void ClickAt(TScoreView& view, int x, bool loop);
  // A press and a release further along: the bars from the one to the other are the loop.
  void DragEnd(TScoreView& view, int x);
  // The song position the play order first reaches at x of a view.
  std::optional<int> PlayTicksAt(TScoreView& view, int x);
  // The loop on, over the bars of two song positions.
  void LoopBars(int fromTicks, int toTicks);
  // The practice setup remembered for the song just opened, when there is one that fits it.
  void RestorePractice();
  // The loop's bars tinted in each view while the loop is on.
  void ShowLoopBand();
  void FollowHighlight(int ticks);

  std::unique_ptr<TMidiSongEventBuf> Buffer;
  TPracticePlay Practice;
  std::unique_ptr<TPracticeSource> PracticeSource;  // made at the first need, for the song open
  std::optional<int> Cursor;
  std::optional<std::string> SongPath;
  struct TDragStart {
    TScoreView* View;
    int X;
  };
  std::optional<TDragStart> DragStart;  // a press on a view that may become a drag  // the open
                                        // song's full path, for its practice setup
  int HighlightTicks = 0;               // where the performer stands
  TMusicScore* Score;
  std::unique_ptr<TMusicScore> OwnedScore;  // the shown song unless it is the default
  bool BottomUsed = false;
  TViewGroups Groups;
  THeaderHeights Heights;
  int Percent = 100;
  int TwoViewPercent = 50;
  int PendingPlays = 0;
  std::optional<std::string> MidiFilePath;  // the shown song's, when it is a converted MIDI file
  bool Warning = false;                     // the overflow warning is up
  int PlaysAfterWarning = 0;                // Play commands that came while it was
};

}  // namespace ql
