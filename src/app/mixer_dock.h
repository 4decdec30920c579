#pragma once

#include <QDockWidget>

#include <vector>

class QCheckBox;
class QGridLayout;
class QSlider;

namespace ql {

class TQLPlayerClient;

// The mixer: one row a staff of the open song, its name, mute, solo and volume (0 to 150 %).
// Glue over the client's practice settings, which play a change at once.
class TMixerDock : public QDockWidget {
 public:
  TMixerDock(TQLPlayerClient& client, QWidget* parent);

  // The rows of the open song's staffs, as its settings have them.
  void Refresh();

  QCheckBox* MuteBox(int staff) const { return Rows.at(static_cast<std::size_t>(staff)).Mute; }
  QCheckBox* SoloBox(int staff) const { return Rows.at(static_cast<std::size_t>(staff)).Solo; }
  QSlider* VolumeSlider(int staff) const { return Rows.at(static_cast<std::size_t>(staff)).Volume; }
  int RowCount() const { return static_cast<int>(Rows.size()); }

 private:
  struct TRow {
    QCheckBox* Mute;
    QCheckBox* Solo;
    QSlider* Volume;
  };
  void Apply();

  TQLPlayerClient& Client;
  QWidget* Panel = nullptr;
  std::vector<TRow> Rows;
};

}  // namespace ql
