#pragma once

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/file_history.h"
#include "app/player_options.h"
#include "display/staff_colors.h"
#include "mididev/midi_manager.h"
#include "notation/score.h"
#include "perform/score_player.h"

namespace ql {

class TQLPlayerFrame;
class TQtUiServices;

// The root of the running program: what lives as long as the process (options, history,
// the default score, the MIDI manager, the performer), the main window, and the play
// display driven at the screen's pace while the MIDI ports are open.
class TQLPlayerApp : public QObject {
 public:
  // The settings store is pointed at its file before this; screenHeight sets the header
  // line heights.
  TQLPlayerApp(const TCommandLine& line, int screenHeight);
  ~TQLPlayerApp() override;

  static TQLPlayerApp& Instance();

  // Reads the options and creates the main window (not yet shown).
  void StartInstance();
  // Writes the options; the window has closed.
  void EndInstance();

  // The step that "QLINIT" runs once the window exists: opens the command line's file,
  // and plays it when asked.
  void RunCommandLine();

  // Called whenever a performance starts or stops: the play display runs only while the
  // ports are open, and a finished "/close" run ends at the next idle moment.
  void PlayStateChanged();
  // One idle turn: the play display while the ports are open, the close after play.
  void OnIdle();
  bool IdleTimerActive() const { return IdleTimer.isActive(); }

  void LoadHistory() { History.Load(); }
  void SaveHistory() { History.Save(); }
  void AddToHistory(const std::string& path, const std::string& title);
  void SetCaption(const std::optional<std::string>& path);

  TQLPlayerFrame& Frame() const { return *MainFrame; }
  // The window whose caption SetCaption sets; the frame names itself while it is built.
  void SetCaptionWindow(QWidget* window) { CaptionWindow = window; }
  bool CommandLineDone() const { return CommandLineRun; }
  TMidiManager& MidiManager() { return *Manager; }

  TPlayerOptions Options;
  TStaffColorHandles StaffColors;
  TScoreMidiPlayer Performer;
  THeaderHeights Heights;
  bool CloseAfterPlay = false;
  TFileHistory History;
  std::unique_ptr<TMusicScore> DefaultScore;
  std::string HelpFilePath;  // empty when the help page is not installed
  std::string DocumentTitle = "Untitled";
  TCommandLine Line;

 private:
  std::unique_ptr<TMidiManager> Manager;
  std::unique_ptr<TQtUiServices> UiServices;
  std::unique_ptr<TQLPlayerFrame> MainFrame;
  QTimer IdleTimer;
  QWidget* CaptionWindow = nullptr;
  bool CommandLineRun = false;
};

}  // namespace ql
