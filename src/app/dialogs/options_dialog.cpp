/*
 * Fills the options form from the current settings and reads a new set of settings back from its
 * widgets. Both combo boxes carry the stored value as item data beside the visible caption, and
 * reading back uses only that data, so captions can change without touching what is saved. Stored
 * values that the lists do not offer are added as extra items, so pressing OK does not silently
 * replace them. The caller's settings change only when the dialog is accepted.
 */
#include "app/dialogs/options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace ql {

namespace {

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

TOptionsDlg::TOptionsDlg(QWidget* owner, const TOptionsChoice& choice,
                         const std::vector<std::string>& devices)
    : TPlayerDialog(owner, "Options"),
      AutoPlay(new QCheckBox("Auto &Play")),
      AutoRepeat(new QCheckBox("Auto &Repeat")),
      ReadableMidi(new QCheckBox("Readable &MIDI notation")),
      Device(new QComboBox),
      AudioDriver(new QComboBox),
      SoundFont(new QLineEdit) {
  AutoPlay->setObjectName("autoPlay");
  AutoRepeat->setObjectName("autoRepeat");
  ReadableMidi->setObjectName("readableMidi");
  Device->setObjectName("outputDevice");
  AudioDriver->setObjectName("audioDriver");
  SoundFont->setObjectName("soundFont");
  AutoPlay->setChecked(choice.AutoPlay);
  AutoRepeat->setChecked(choice.AutoRepeat);
  ReadableMidi->setChecked(choice.ReadableMidi);

  // The first device is the default, stored as none; the rest by their names.
  Device->addItem(devices.empty() ? QStringLiteral("MIDI Mapper") : Text(devices.front()),
                  QString());
  // Starts at 1 because the first device is already in the list as the default, with empty data.
  // With no devices the loop does not run and the default stands alone.
  for (std::size_t i = 1; i < devices.size(); ++i)
    Device->addItem(Text(devices[i]), Text(devices[i]));
  // A stored name equal to the first device needs no search: item 0 is already current, and OK
  // then stores the default instead of that name.
  if (!choice.OutputDevice.empty() && (devices.empty() || choice.OutputDevice != devices.front())) {
    // Searches the stored names, not the captions. With devices A and B and a stored C the result
    // is -1, so C is appended as item 2, marked as absent and selected; OK then returns plain C,
    // without the mark.
    int index = Device->findData(Text(choice.OutputDevice));
    if (index < 0) {
      Device->addItem(Text(choice.OutputDevice) + " (not there now)", Text(choice.OutputDevice));
      index = Device->count() - 1;
    }
    Device->setCurrentIndex(index);
  }
  // Stored by FluidSynth's name for the driver; shown by the server's.
  const std::pair<const char*, const char*> drivers[] = {{"", "The first that works"},
                                                         {"pipewire", "PipeWire"},
                                                         {"pulseaudio", "PulseAudio"},
                                                         {"jack", "JACK (when its server runs)"},
                                                         {"alsa", "ALSA (the sound card itself)"}};
  for (const auto& [name, caption] : drivers)
    AudioDriver->addItem(QString::fromUtf8(caption), QString::fromUtf8(name));
  // An empty choice finds the first entry. A driver name outside the table is appended under its
  // own name, so it survives OK unchanged.
  if (int index = AudioDriver->findData(Text(choice.AudioDriver)); index >= 0) {
    AudioDriver->setCurrentIndex(index);
  } else {
    AudioDriver->addItem(Text(choice.AudioDriver), Text(choice.AudioDriver));
    AudioDriver->setCurrentIndex(AudioDriver->count() - 1);
  }
  AudioDriver->setToolTip(QStringLiteral(
      "Where the built-in synth sends its sound. The first that works tries PipeWire, "
      "PulseAudio, JACK (only a server that runs already) and ALSA, in that order."));
  SoundFont->setText(Text(choice.SoundFont));
  SoundFont->setPlaceholderText(QStringLiteral("The first one installed"));
  SoundFont->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
  auto* browse = new QPushButton(QStringLiteral("&Browse..."));
  browse->setObjectName("browseSoundFont");
  // In a dialog a push button is an auto-default button and would take over Enter while it has the
  // focus; this leaves Enter to OK.
  browse->setAutoDefault(false);
  connect(browse, &QPushButton::clicked, this, &TOptionsDlg::BrowseSoundFont);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* soundFontRow = new QHBoxLayout;
  soundFontRow->addWidget(SoundFont, 1);
  soundFontRow->addWidget(browse);
  auto* sound = new QFormLayout;
  auto* deviceLabel = new QLabel(QStringLiteral("Output &device:"));
  // The buddy link makes the label's underlined letter move the focus to its field; a label alone
  // has nothing to focus.
  deviceLabel->setBuddy(Device);
  auto* soundFontLabel = new QLabel(QStringLiteral("&SoundFont:"));
  soundFontLabel->setBuddy(SoundFont);
  auto* driverLabel = new QLabel(QStringLiteral("&Audio output:"));
  driverLabel->setBuddy(AudioDriver);
  sound->addRow(deviceLabel, Device);
  sound->addRow(driverLabel, AudioDriver);
  sound->addRow(soundFontLabel, soundFontRow);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(AutoPlay);
  layout->addWidget(AutoRepeat);
  layout->addWidget(ReadableMidi);
  layout->addSpacing(fontMetrics().height() / 2);
  layout->addLayout(sound);
  layout->addSpacing(fontMetrics().height() / 2);
  layout->addWidget(buttons);
  // The window follows the size its contents ask for and cannot be resized by hand.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TOptionsDlg::BrowseSoundFont() {
  QFileDialog chooser(this, QStringLiteral("SoundFont"));
  chooser.setObjectName("soundFontChooser");
  chooser.setFileMode(QFileDialog::ExistingFile);
  chooser.setAcceptMode(QFileDialog::AcceptOpen);
  // Keeps the chooser from changing the disk: no renaming, deleting or new folders from within it.
  chooser.setOption(QFileDialog::ReadOnly);
  chooser.setNameFilters(
      {QStringLiteral("SoundFonts (*.sf2 *.SF2 *.sf3 *.SF3)"), QStringLiteral("All Files (*)")});
  const QString current = SoundFont->text();
  // Starts in the folder of the file named in the field, even when that text was typed and not yet
  // accepted. A relative name is resolved against the working directory.
  chooser.setDirectory(current.isEmpty() ? QStringLiteral("/usr/share/sounds")
                                         : QFileInfo(current).absolutePath());
  // Cancelling leaves the field as it was. A chosen file only replaces the text; it becomes part
  // of the settings when the options dialog itself is accepted.
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
  SoundFont->setText(chooser.selectedFiles().front());
}

// The values are matched to the fields of TOptionsChoice by position, so their order here must
// follow that type: the SoundFont comes before the audio driver, although the form shows them the
// other way round. Spaces around the SoundFont path are dropped, so a field of spaces counts as
// empty.
TOptionsChoice TOptionsDlg::Choice() const {
  return {AutoPlay->isChecked(),
          AutoRepeat->isChecked(),
          ReadableMidi->isChecked(),
          Device->currentData().toString().toStdString(),
          SoundFont->text().trimmed().toStdString(),
          AudioDriver->currentData().toString().toStdString()};
}

// Returns false on Cancel and leaves the choice untouched, so the caller can tell whether there is
// anything to apply.
bool RunOptionsDialog(QWidget* owner, TOptionsChoice& choice,
                      const std::vector<std::string>& devices) {
  TOptionsDlg dialog(owner, choice, devices);
  if (dialog.exec() != QDialog::Accepted) return false;
  choice = dialog.Choice();
  return true;
}

}  // namespace ql
