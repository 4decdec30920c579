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
  void UpdateHighlight();
  void CmZoom(int step);
  void CmInfo();
  // Runs the command after what is waiting, as a posted command does.
  void PostCommand(int command);
  bool PlayPending() const { return PendingPlays > 0; }

  TMusicScore* CurrentScore() const { return Score; }
  bool Playing() const { return Session.Playing(); }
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
  std::unique_ptr<TMidiSongEventBuf> Buffer;
  TPlaySession Session;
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
