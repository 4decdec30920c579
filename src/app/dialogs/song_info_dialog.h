#pragma once

#include <string>

#include "app/dialogs/player_dialog.h"

namespace ql {

class TMusicScore;

// A song's information block as the song file stores it (Windows-1252).
struct TSongInfoText {
  std::string Title;
  std::string Author;
  std::string Copyright1;
  std::string Copyright2;
  std::string Comments;
};

TSongInfoText SongInfoOf(const TMusicScore& score);

// "Song Information": the title, author, both copyright lines and the comments, read-only,
// each cut to the size its field has in the song file. Closing it changes nothing.
class TSongInfoDlg : public TPlayerDialog {
 public:
  TSongInfoDlg(QWidget* owner, const TSongInfoText& info);
};

}  // namespace ql
