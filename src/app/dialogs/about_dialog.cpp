/*
 * Builds the about window from fixed texts and from the font notice, which is read from disk each
 * time the dialog is made. The notice is cut at its first blank line: what stands before it
 * becomes a label, the rest fills a scrolling read-only box. Without a notice, a built-in sentence
 * takes the label's place and the box is hidden.
 */
#include "app/dialogs/about_dialog.h"

#include <zlib.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtGlobal>

#include "display/qt/music_font_files.h"

namespace ql {

QString MusicFontNotice() {
  // The first directory whose notice opens wins, even if the file turns out to be empty. Text mode
  // turns "\r\n" into "\n", which the split at "\n\n" in the dialog relies on.
  for (const std::string& dir : MusicFontSearchDirs()) {
    QFile notice(QString::fromStdString(dir + "/" + kMusicFontNoticeFile));
    if (notice.open(QIODevice::ReadOnly | QIODevice::Text))
      return QString::fromUtf8(notice.readAll());
  }
  return {};
}

TAboutDlg::TAboutDlg(QWidget* owner) : TPlayerDialog(owner, "About QLPlayer") {
  auto* name = new QLabel("Quillor Player");
  name->setObjectName("name");
  QFont large = name->font();
  large.setPointSizeF(large.pointSizeF() * 1.6);
  large.setBold(true);
  name->setFont(large);

  auto* version = new QLabel(QString("Version %1").arg(QL_VERSION));
  version->setObjectName("version");
  auto* purpose = new QLabel(
      "Shows and plays the song files of the Quillor notation editor (.qlc) and standard "
      "MIDI files.");
  purpose->setWordWrap(true);
  auto* program_licence = new QLabel(
      "License: GPL-3.0-or-later (the GNU General Public License, version 3 or any later "
      "version; the LICENSE file installed with the program).");
  program_licence->setObjectName("licence");
  program_licence->setWordWrap(true);

  const QString notice = MusicFontNotice();
  auto* font = new QLabel(
      notice.isEmpty()
          ? QString("The music font QLCV15 is made from the free SMuFL font Bravura under the "
                    "SIL Open Font License 1.1. Its notice (%1) is missing from this "
                    "installation.")
                .arg(kMusicFontNoticeFile)
          : notice.section("\n\n", 0, 0).simplified());
  font->setObjectName("fontOrigin");
  font->setWordWrap(true);
  // The text may come from a file, so it is shown literally; by default a label would guess
  // whether it is rich text.
  font->setTextFormat(Qt::PlainText);

  // Everything after the first blank line: "A\nB\n\nC\n\nD" gives "A B" in the label above and
  // "C\n\nD" here.
  auto* licence = new QPlainTextEdit(notice.section("\n\n", 1));
  licence->setObjectName("fontLicence");
  licence->setReadOnly(true);
  licence->setVisible(!notice.isEmpty());
  licence->setMinimumHeight(fontMetrics().lineSpacing() * 9);

  auto* libraries =
      new QLabel(QString("Built with Qt %1 (LGPL 3), zlib %2, and, in the MIDI engine, FluidSynth "
                         "(LGPL 2.1), the ALSA library (LGPL 2.1) and libsndfile (LGPL 2.1).")
                     .arg(qVersion(), zlibVersion()));
  libraries->setObjectName("libraries");
  libraries->setWordWrap(true);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  // The widgets were made without a parent; adding them to this layout hands them to the dialog,
  // which then deletes them.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(name);
  layout->addWidget(version);
  layout->addWidget(purpose);
  layout->addWidget(program_licence);
  layout->addSpacing(fontMetrics().height() / 2);
  layout->addWidget(font);
  layout->addWidget(licence);
  layout->addWidget(libraries);
  layout->addWidget(buttons);
  setMinimumWidth(fontMetrics().averageCharWidth() * 90);
}

}  // namespace ql
