/*
 * Checks the options, song information, toolbar and about dialogs through their child widgets,
 * found by object name or by label. RunOptionsDialog() blocks until its dialog closes, so a test
 * first queues a WhenModal() callback that works the dialog and ends it, then makes the call and
 * looks at the TOptionsChoice it passed in. The order matters: with nothing queued, nothing would
 * close the dialog. The other dialogs are built on the stack and read directly, and shown only
 * where a real click or the window's place on the screen is tested.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/dialogs/about_dialog.h"
#include "app/dialogs/options_dialog.h"
#include "app/dialogs/song_info_dialog.h"
#include "app/dialogs/toolbar_dialog.h"
#include "modal_driver.h"
#include "notation/score.h"

namespace ql {
namespace {

// Compares the label without its mnemonic mark, so "&Browse..." is found as "Browse...". Callers
// use the result at once without a null check, so the text must match a button the dialog has.
QPushButton* Button(QWidget* dialog, const QString& text) {
  for (QPushButton* button : dialog->findChildren<QPushButton*>())
    if (button->text().remove('&') == text) return button;
  return nullptr;
}

TEST(OptionsDialog, CancelChangesNothingAndOkStoresEveryBox) {
  TOptionsChoice choice{true, false, false, "", "", ""};
  // Two boxes are changed before Cancel, so a dialog that wrote into the choice on each click
  // would fail the checks below.
  test::WhenModal<TOptionsDlg>([](TOptionsDlg* dialog) {
    dialog->findChild<QCheckBox*>("autoRepeat")->click();
    dialog->findChild<QCheckBox*>("readableMidi")->click();
    Button(dialog, "Cancel")->click();
  });
  EXPECT_FALSE(RunOptionsDialog(nullptr, choice));
  EXPECT_TRUE(choice.AutoPlay);
  EXPECT_FALSE(choice.AutoRepeat);
  EXPECT_FALSE(choice.ReadableMidi);

  // Opens on the same choice again, so the boxes also show that the cancelled clicks left no
  // trace. All three are then flipped: true, false, false becomes false, true, true.
  test::WhenModal<TOptionsDlg>([](TOptionsDlg* dialog) {
    EXPECT_TRUE(dialog->findChild<QCheckBox*>("autoPlay")->isChecked());
    EXPECT_FALSE(dialog->findChild<QCheckBox*>("readableMidi")->isChecked());
    dialog->findChild<QCheckBox*>("autoPlay")->click();
    dialog->findChild<QCheckBox*>("autoRepeat")->click();
    dialog->findChild<QCheckBox*>("readableMidi")->click();
    Button(dialog, "OK")->click();
  });
  EXPECT_TRUE(RunOptionsDialog(nullptr, choice));
  EXPECT_FALSE(choice.AutoPlay);
  EXPECT_TRUE(choice.AutoRepeat);
  EXPECT_TRUE(choice.ReadableMidi);

  // The new box comes after the two older ones.
  TOptionsDlg dialog(nullptr, choice);
  // Layout positions count from 0, so 2 is the third item. The cast gives null if that item is
  // some other kind of widget, which the next line catches.
  auto* third = qobject_cast<QCheckBox*>(dialog.layout()->itemAt(2)->widget());
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->text(), "Readable &MIDI notation");
  EXPECT_TRUE(third->isChecked());
}

// Alt and a letter reaches one control only: "&Readable" once took Auto Repeat's R.
TEST(OptionsDialog, EveryMnemonicIsItsOwn) {
  TOptionsDlg dialog(nullptr, {}, {"MIDI Mapper"});
  std::map<QChar, QString> seen;
  QStringList texts;
  for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) texts << button->text();
  for (QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
  int marked = 0;
  for (const QString& text : texts) {
    const qsizetype at = text.indexOf('&');
    // A text without a mark, or with the mark as its last character, gives no key.
    if (at < 0 || at + 1 >= text.size()) continue;
    ++marked;
    // Alt shortcuts ignore case, so "&R" and "&r" have to count as the same key.
    const QChar key = text[at + 1].toLower();
    EXPECT_FALSE(seen.count(key)) << text.toStdString() << " and " << seen[key].toStdString();
    seen[key] = text;
  }
  // Without this count the loop would also pass on a dialog that had no mnemonics.
  EXPECT_EQ(marked, 7);  // three boxes, three labels and Browse
}

TEST(OptionsDialog, OffersTheDevicesAndKeepsOneThatIsNotThereNow) {
  const std::vector<std::string> devices = {"MIDI Mapper", "Built-in Synth (FluidSynth)",
                                            "Capture"};
  struct TCase {
    std::string Stored;
    int Pick;  // the row chosen, or -1 to leave it
    std::string Kept;
  };
  // Each row stores a device, picks a row or leaves the list alone, and names what OK must store.
  // The last two cover a stored device that is not offered: it survives if left alone and is
  // replaced once another row is picked.
  const TCase cases[] = {
      {"", -1, ""},
      {"", 2, "Capture"},
      {"Capture", 0, ""},  // the mapper is the default, stored as none
      {"MIDI Mapper", -1, ""},
      {"Unplugged Keyboard", -1, "Unplugged Keyboard"},
      {"Unplugged Keyboard", 1, "Built-in Synth (FluidSynth)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Stored + " / " + std::to_string(c.Pick));
    TOptionsChoice choice;
    choice.OutputDevice = c.Stored;
    choice.SoundFont = "/srv/fonts/organ.sf2";
    test::WhenModal<TOptionsDlg>([&c](TOptionsDlg* dialog) {
      auto* combo = dialog->findChild<QComboBox*>("outputDevice");
      const bool absent = c.Stored == "Unplugged Keyboard";
      // An absent device gets a row of its own after the three offered ones, at index 3. The
      // suffix is only for show: Kept expects the bare name back.
      EXPECT_EQ(combo->count(), absent ? 4 : 3);
      if (absent) {
        EXPECT_EQ(combo->itemText(3), "Unplugged Keyboard (not there now)");
      }
      EXPECT_EQ(combo->itemText(0), "MIDI Mapper");
      if (c.Pick >= 0) combo->setCurrentIndex(c.Pick);
      Button(dialog, "OK")->click();
    });
    ASSERT_TRUE(RunOptionsDialog(nullptr, choice, devices));
    EXPECT_EQ(choice.OutputDevice, c.Kept);
    // The SoundFont was set only to show that OK passes an untouched field through as it was.
    EXPECT_EQ(choice.SoundFont, "/srv/fonts/organ.sf2");
  }
}

TEST(OptionsDialog, TheSoundFontIsTypedOrChosenAndEmptyMeansTheInstalledOne) {
  QTemporaryDir dir;
  const std::string chosen = dir.filePath("piano.sf2").toStdString();
  // The chooser is to accept this file, so it has to exist first.
  std::ofstream(chosen) << "x";
  TOptionsChoice choice;
  // The chooser opens in the folder of the SoundFont set, gone as that file may be. The answer
  // is typed as a person would: selectFile() leaves the name field alone while it has the
  // focus, and the chooser's file list fills in the background, so it may select nothing yet.
  choice.SoundFont = dir.filePath("old.sf2").toStdString();
  test::WhenModal<TOptionsDlg>([&](TOptionsDlg* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>("soundFont");
    EXPECT_EQ(edit->text().toStdString(), choice.SoundFont);
    // Queued inside the outer callback and before the click on Browse, because that click does not
    // return until the chooser has closed.
    test::WhenModal<QFileDialog>([&](QFileDialog* chooser) {
      EXPECT_EQ(chooser->directory().absolutePath(), dir.path());
      chooser->findChild<QLineEdit*>("fileNameEdit")->setText(QStringLiteral("piano.sf2"));
      // QFileDialog makes accept() protected, but it is public in QDialog. The call is virtual, so
      // the file dialog's own version still runs.
      static_cast<QDialog*>(chooser)->accept();
    });
    Button(dialog, "Browse...")->click();
    EXPECT_EQ(edit->text().toStdString(), chosen);
    Button(dialog, "OK")->click();
  });
  ASSERT_TRUE(RunOptionsDialog(nullptr, choice, {}));
  EXPECT_EQ(choice.SoundFont, chosen);

  // The choice still holds the path of piano.sf2 here, so an empty result shows that the blanks
  // were trimmed and replaced it.
  test::WhenModal<TOptionsDlg>([](TOptionsDlg* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>("soundFont");
    edit->setText("  ");
    EXPECT_FALSE(edit->placeholderText().isEmpty());
    Button(dialog, "OK")->click();
  });
  ASSERT_TRUE(RunOptionsDialog(nullptr, choice, {}));
  EXPECT_EQ(choice.SoundFont, "");
}

TEST(SongInfoDialog, ShowsTheSongTextAsUtf8WithinTheFieldLimits) {
  TSongInfoText info;
  info.Title = std::string(80, 'T');
  // The bytes are Windows-1252: E9 is é, 93 and 94 are the curly quotes. The literal is split
  // because a hex escape takes every hex digit after it, and the "d" and "F" that follow would be
  // read as part of the number.
  info.Author =
      "Fr\xe9"
      "d\xe9ric \x93"
      "Fritz\x94";
  // In a one-line field CR and LF each become a space, hence the two spaces expected below. In the
  // comments CR LF and a lone CR both become one line break, and the control character 02 becomes
  // a space.
  info.Copyright1 = "\xa9 1998\r\nline two";
  info.Comments = "first\r\nsecond\rthird\x02";
  TSongInfoDlg dialog(nullptr, info);

  const auto field = [&](const char* name) { return dialog.findChild<QLineEdit*>(name); };
  // 80 letters go in and 63 are shown.
  EXPECT_EQ(field("title")->text(), QString(63, 'T'));
  EXPECT_EQ(field("author")->text(), "Frédéric “Fritz”");
  EXPECT_EQ(field("copyright1")->text(), "© 1998  line two");
  EXPECT_EQ(field("copyright2")->text(), "");
  auto* comments = dialog.findChild<QPlainTextEdit*>("comments");
  EXPECT_EQ(comments->toPlainText(), "first\nsecond\nthird ");
  for (const char* name : {"title", "author", "copyright1", "copyright2"})
    EXPECT_TRUE(field(name)->isReadOnly()) << name;
  EXPECT_TRUE(comments->isReadOnly());
  EXPECT_EQ(comments->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(dialog.windowTitle(), "Song Information");
}

// The title fills its array with no terminating zero, so SongInfoOf() has to stop at the array's
// size. It gives all 64 characters; the cut to 63 belongs to the dialog. The four bytes copied for
// the author include the zero.
TEST(SongInfoDialog, TakesABlockFilledToItsLastByte) {
  TMusicScore score;
  std::memset(score.Title, 'T', sizeof score.Title);
  std::memcpy(score.Author, "Ann", 4);
  const TSongInfoText info = SongInfoOf(score);
  EXPECT_EQ(info.Title, std::string(64, 'T'));
  EXPECT_EQ(info.Author, "Ann");
}

TEST(SongInfoDialog, LabelsLeadToTheirFields) {
  TSongInfoDlg dialog(nullptr, {"Title", "Author", "", "", ""});
  for (auto [label, field] : {std::pair{"&Title:", "title"},
                              {"&Author:", "author"},
                              {"Copyright Notice &1", "copyright1"},
                              {"Copyright Notice &2", "copyright2"}}) {
    // The label is matched with its "&", so this also fixes which key leads to the field. The
    // buddy is the widget that takes the focus on that key.
    QLabel* found = nullptr;
    for (QLabel* candidate : dialog.findChildren<QLabel*>())
      if (candidate->text() == label) found = candidate;
    ASSERT_NE(found, nullptr) << label;
    EXPECT_EQ(found->buddy()->objectName(), field);
  }
}

TEST(ToolbarDialog, SelectsTheShownToolbarsAndGivesTheChoice) {
  TToolbarDlg dialog(nullptr, {{"Tools", true}, {"Other", false}});
  dialog.show();
  auto* list = dialog.findChild<QListWidget*>("toolbars");
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::MultiSelection);
  EXPECT_TRUE(list->item(0)->isSelected());
  EXPECT_FALSE(list->item(1)->isSelected());
  EXPECT_EQ(list->currentRow(), 0);

  // The click needs a window that is up and laid out, since its position comes from the row's
  // rectangle. That rectangle is in viewport coordinates, so the click goes to the viewport and
  // not to the list.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(1)).center());
  const std::vector<TToolbarListEntry> entries = dialog.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].Shown);  // a click on one row leaves the other as it was
  EXPECT_TRUE(entries[1].Shown);
}

TEST(AboutDialog, NamesTheProgramItsFontAndLibraries) {
  TAboutDlg dialog(nullptr);
  EXPECT_EQ(dialog.findChild<QLabel*>("version")->text(), QString("Version ") + QL_VERSION);
  const QString origin = dialog.findChild<QLabel*>("fontOrigin")->text();
  EXPECT_TRUE(origin.contains("QLCV15")) << origin.toStdString();
  // qVersion() is the version of the Qt library loaded at run time, which can differ from the one
  // compiled against.
  EXPECT_TRUE(dialog.findChild<QLabel*>("libraries")->text().contains(qVersion()));
  EXPECT_TRUE(dialog.findChild<QLabel*>("licence")->text().startsWith("License: GPL-3.0-or-later"));
  // The licence text is checked only when there is a notice to show.
  if (!MusicFontNotice().isEmpty()) {
    EXPECT_TRUE(dialog.findChild<QPlainTextEdit*>("fontLicence")
                    ->toPlainText()
                    .contains("SIL OPEN FONT LICENSE", Qt::CaseInsensitive));
  }
}

TEST(PlayerDialog, OpensCentredOnTheScreen) {
  TOptionsDlg dialog(nullptr, {});
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  const QRect screen = dialog.screen()->geometry();
  const QRect frame = dialog.frameGeometry();
  // Centres are whole pixels, so one pixel of difference is allowed: on a screen 800 wide the
  // centre is 399, while a frame 101 wide placed at 350 has its centre at 400.
  EXPECT_NEAR(frame.center().x(), screen.center().x(), 1);
  EXPECT_NEAR(frame.center().y(), screen.center().y(), 1);
}

}  // namespace
}  // namespace ql
