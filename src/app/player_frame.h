#pragma once

#include <QElapsedTimer>
#include <QMainWindow>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/play_time.h"
#include "app/toolbar_state.h"
#include "display/page_layout.h"
#include "import/midi_conversion_options.h"

class QAction;
class QLabel;
class QSlider;
class QToolBar;

namespace ql {

class TQLPlayerApp;
class TQLPlayerClient;
class TMixerDock;
class TPracticeBar;
class TPrintedSong;

// The main window: menus, accelerators, the "Tools" toolbar, the status bar with the
// elapsed time and a MIDI file's notation, dropped files and the commands that open files, history,
// options and help. Everything about the song goes to the client.
class TQLPlayerFrame : public QMainWindow {
 public:
  // The frame's command numbers; the client's are in TQLPlayerClient.
  enum : int {
    kCmFileOpen = 102,
    kCmExit = 104,
    kCmHistory = 105,
    kCmExportMusicXml = 106,
    kCmPrint = 107,
    kCmPrintPreview = 108,
    kCmExportPdf = 109,
    kCmFullScreen = 123,
    kCmStaffs = 124,
    kCmPageView = 125,
    kCmContinuousView = 126,
    kCmOptions = 133,
    kCmHelp = 141,
    kCmAbout = 142,
    kCmPractice = 150,  // the menu
    kCmPause = 151,
    kCmBackToStart = 152,
    kCmBarBack = 153,
    kCmBarForward = 154,
    kCmLoopStartHere = 155,
    kCmLoopEndHere = 156,
    kCmMetronome = 157,
    kCmCountIn = 158,
    kCmLoop = 159,
    kCmMixer = 160,
    kCmToolbars = 20304,
    kCmStatusBar = 32040,
    kCmFirstToolbar = 20310,
    kCmLastToolbar = 20399,
  };
  enum class TPlayTimeMode { Start, Update, Clear };

  explicit TQLPlayerFrame(TQLPlayerApp& app);
  ~TQLPlayerFrame() override;

  TQLPlayerClient& Client() const { return *PlayerClient; }
  QAction* Action(int command) const;
  QToolBar* Toolbar() const { return Tools; }
  QLabel* TimeField() const { return Time; }
  QLabel* StatusText() const { return Status; }
  QLabel* NotationField() const { return Notation; }
  QLabel* PositionField() const { return Position; }
  QSlider* PositionSlider() const { return Seek; }
  TPracticeBar* PracticeTools() const { return PracticeTools_; }
  TMixerDock* Mixer() const { return MixerPanel; }
  // The practice tools show the open song's staffs, bars and settings.
  void PracticeSongChanged();

  void UpdatePlayTime(TPlayTimeMode mode);
  // The notation a converted MIDI file is shown in; none for a song file, which has its own.
  void ShowNotation(std::optional<TMidiNotation> notation);
  void UpdatePlayDisplay();
  // A passing word in the status bar, over the status text for a while.
  void ShowNotice(const std::string& text);
  // Shows or hides toolbar number command - 20310: "Tools" is number 0, "Practice" 1.
  void ToolbarCommand(int command);

  void CmFileOpen();
  void CmExportMusicXml();
  // File > Print..., Print Preview... and Export > PDF...: the views' groups on pages.
  void CmPrint();
  void CmPrintPreview();
  void CmExportPdf();
  // Writes the PDF whole or not at all; false, said, when it cannot.
  bool ExportPdf(const std::string& path);
  void CmHistory();
  void CmHelp();
  void CmStatusBar();
  void CmFullScreen();
  // View > Page View and Continuous View: what the upper view shows, remembered.
  void CmPageView(bool on);
  // View > Staffs...: the groups the views show, for the open song.
  void CmStaffs();
  // Opens a file the person chose (dialog, history, drop): a manual open cancels the end
  // of a "/close" run.
  void OpenChosen(const std::string& path);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QAction* AddCommand(QMenu* menu, int command, const QString& text,
                      const QList<QKeySequence>& keys);
  void BuildMenus();
  void BuildToolbar();
  TToolbarState ReadToolbarState() const;
  // The saved places of the toolbars and the mixer, once they are all in the window.
  void RestoreLayout(const std::string& layout);
  void BuildStatusBar();
  void BuildPractice();
  void UpdatePosition();
  void SaveToolbarState();
  void SaveWindowState();
  void ShowStatus(const std::string& text, bool repaintNow);
  std::unique_ptr<TPrintedSong> PrintedSong(const TPageSetup& setup) const;
  void CmOptions();
  void CmToolbars();
  void CmAbout();

  TQLPlayerApp& App;
  TQLPlayerClient* PlayerClient;
  std::map<int, QAction*> Actions;
  QToolBar* Tools = nullptr;
  QLabel* Status = nullptr;
  QLabel* Time = nullptr;
  QLabel* Notation = nullptr;
  QLabel* Position = nullptr;
  QSlider* Seek = nullptr;
  TPracticeBar* PracticeTools_ = nullptr;
  TMixerDock* MixerPanel = nullptr;
  TPlayTime PlayTime;
  QElapsedTimer Elapsed;
};

// A status hint as the string table has it: the status-bar part, and the tool tip after
// "\n" (or "\t"); both cut to 199 characters.
struct THint {
  QString Status;
  QString ToolTip;
};
THint CommandHint(int command);

}  // namespace ql
