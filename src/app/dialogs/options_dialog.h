#pragma once

#include <string>
#include <vector>

#include "app/dialogs/player_dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace ql {

struct TOptionsChoice {
  bool AutoPlay = false;
  bool AutoRepeat = false;
  bool ReadableMidi = false;
  std::string OutputDevice;  // empty: the first of the devices offered (the mapper)
  std::string SoundFont;     // empty: the first one installed
  std::string AudioDriver;   // the built-in synth's; empty: the first that works
};

// "Options": Auto Play, Auto Repeat, the readable MIDI notation, the output device, the
// built-in synth's audio output and the SoundFont. devices are the names offered, the mapper first;
// a chosen device that is not among them is offered too, so that OK keeps it. Choice() is what the
// controls show; the caller keeps it only when the dialog was accepted, so Cancel changes nothing.
class TOptionsDlg : public TPlayerDialog {
 public:
  TOptionsDlg(QWidget* owner, const TOptionsChoice& choice,
              const std::vector<std::string>& devices = {});
  TOptionsChoice Choice() const;

 private:
  void BrowseSoundFont();

  QCheckBox* AutoPlay;
  QCheckBox* AutoRepeat;
  QCheckBox* ReadableMidi;
  QComboBox* Device;
  QComboBox* AudioDriver;
  QLineEdit* SoundFont;
};

// Runs the dialog modally; on OK stores the new choice in `choice` and returns true.
bool RunOptionsDialog(QWidget* owner, TOptionsChoice& choice,
                      const std::vector<std::string>& devices = {});

}  // namespace ql
