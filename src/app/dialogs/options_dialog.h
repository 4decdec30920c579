#pragma once

#include "app/dialogs/player_dialog.h"

class QCheckBox;

namespace ql {

struct TOptionsChoice {
  bool AutoPlay = false;
  bool AutoRepeat = false;
  bool ReadableMidi = false;
};

// "Options": Auto Play, Auto Repeat and the readable MIDI notation. Choice() is what the boxes
// show; the caller keeps it only when the dialog was accepted, so Cancel changes nothing.
class TOptionsDlg : public TPlayerDialog {
 public:
  TOptionsDlg(QWidget* owner, const TOptionsChoice& choice);
  TOptionsChoice Choice() const;

 private:
  QCheckBox* AutoPlay;
  QCheckBox* AutoRepeat;
  QCheckBox* ReadableMidi;
};

// Runs the dialog modally; on OK stores the new choice in `choice` and returns true.
bool RunOptionsDialog(QWidget* owner, TOptionsChoice& choice);

}  // namespace ql
