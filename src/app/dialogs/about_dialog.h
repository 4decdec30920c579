#pragma once

#include <QString>

#include "app/dialogs/player_dialog.h"

namespace ql {

inline constexpr const char* kMusicFontNoticeFile = "qlcv15-OFL.txt";

// The notice installed beside the music font (where it comes from, then its licence), or
// empty when it cannot be read.
QString MusicFontNotice();

// "About QLPlayer": the program's name and version, where its music font comes from and
// under which licence, and the libraries it uses. OK closes it.
class TAboutDlg : public TPlayerDialog {
 public:
  explicit TAboutDlg(QWidget* owner);
};

}  // namespace ql
