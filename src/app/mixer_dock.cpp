/*
 * Shows a row of controls for each staff and keeps them in step with the client's practice
 * settings. Refresh() builds the rows from the settings; a change in a control calls Apply(),
 * which reads all the rows back and hands the client a whole new set. Rows is the link between the
 * two: its index is the staff number, and its pointers belong to widgets of the current panel.
 */
#include "app/mixer_dock.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>

#include "app/player_client.h"

namespace ql {

TMixerDock::TMixerDock(TQLPlayerClient& client, QWidget* parent)
    : QDockWidget(QStringLiteral("Mixer"), parent), Client(client) {
  setObjectName(QStringLiteral("Mixer"));
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  setWidget(scroll);
}

void TMixerDock::Refresh() {
  const TPracticeSource& song = Client.PracticeSong();
  const TPracticeSettings& settings = Client.PracticeSettings();
  // The old pointers must go, since the panel they point into is deleted when the new one is set
  // below.
  Rows.clear();
  Panel = new QWidget;
  auto* grid = new QGridLayout(Panel);
  grid->addWidget(new QLabel(QStringLiteral("Staff"), Panel), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("Mute"), Panel), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Solo"), Panel), 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("Volume"), Panel), 0, 3);
  for (std::size_t i = 0; i < song.StaffNames.size(); ++i) {
    // Grid row 0 holds the headings, so staff 0 sits in row 1 and its boxes are named "Mute1" and
    // "Solo1".
    const int row = static_cast<int>(i) + 1;
    const TStaffMix mix = settings.MixOf(static_cast<int>(i));
    auto* name = new QLabel(QString::fromStdString(song.StaffNames[i]), Panel);
    auto* mute = new QCheckBox(Panel);
    mute->setObjectName(QStringLiteral("Mute%1").arg(row));
    mute->setChecked(mix.Mute);
    mute->setToolTip(QStringLiteral("Silence this staff"));
    auto* solo = new QCheckBox(Panel);
    solo->setObjectName(QStringLiteral("Solo%1").arg(row));
    solo->setChecked(mix.Solo);
    solo->setToolTip(QStringLiteral("Hear only the soloed staffs"));
    auto* volume = new QSlider(Qt::Horizontal, Panel);
    volume->setObjectName(QStringLiteral("Volume%1").arg(row));
    // The range comes before the value: a slider starts with a maximum of 99 and would cut 120
    // down to it.
    volume->setRange(0, kStaffVolumeMax);
    volume->setValue(mix.VolumePercent);
    volume->setToolTip(QStringLiteral("The staff's loudness, in percent"));
    grid->addWidget(name, row, 0);
    grid->addWidget(mute, row, 1);
    grid->addWidget(solo, row, 2);
    grid->addWidget(volume, row, 3);
    // Connected only after the stored values are set, or filling in a row would call Apply() while
    // Rows is still incomplete and shorten the staff list.
    connect(mute, &QCheckBox::toggled, this, [this] { Apply(); });
    connect(solo, &QCheckBox::toggled, this, [this] { Apply(); });
    // While the slider is dragged only its release counts: a performance is built again
    // for every change.
    volume->setTracking(false);
    connect(volume, &QSlider::valueChanged, this, [this] { Apply(); });
    Rows.push_back({mute, solo, volume});
  }
  // The empty row after the last takes the spare height, which keeps the staffs together at the
  // top.
  grid->setRowStretch(static_cast<int>(Rows.size()) + 1, 1);
  auto* scroll = static_cast<QScrollArea*>(widget());
  // The scroll area takes ownership of the new panel and deletes the previous one.
  scroll->setWidget(Panel);
  // As wide as its rows, so that long staff names do not push the volumes out of sight:
  // the rows scroll up and down only.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setMinimumWidth(Panel->sizeHint().width() +
                          scroll->verticalScrollBar()->sizeHint().width() +
                          2 * scroll->frameWidth());
}

void TMixerDock::Apply() {
  // Starts from the current settings, so that whatever they hold besides the staffs is passed back
  // unchanged.
  TPracticeSettings settings = Client.PracticeSettings();
  settings.Staffs.assign(Rows.size(), TStaffMix{});
  for (std::size_t i = 0; i < Rows.size(); ++i) {
    TStaffMix& mix = settings.Staffs[i];
    mix.Mute = Rows[i].Mute->isChecked();
    mix.Solo = Rows[i].Solo->isChecked();
    mix.VolumePercent = Rows[i].Volume->value();
  }
  Client.SetPracticeSettings(settings);
}

}  // namespace ql
