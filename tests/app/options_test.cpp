// What the Options dialog's choices do in the running program: the notation of the shown MIDI
// file, the output device and the SoundFont; and the boxes a play or an open ends in.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <fstream>

#include "app/dialogs/long_task_dialog.h"
#include "app/dialogs/modal_driver.h"
#include "app/dialogs/options_dialog.h"
#include "app_fixture.h"
#include "capture_lines.h"
#include "notation/bar_line.h"
#include "note_records_writer.h"
#include "signature_records_writer.h"
#include "smf_writer.h"
#include "song_writer.h"

namespace ql::test {
namespace {

constexpr int kRevision = 15;

// Chooses in the Options dialog as a person would, then OK.
void ChooseOptions(TQLPlayerFrame& frame, const std::function<void(TOptionsDlg*)>& choose) {
  WhenModal<TOptionsDlg>([choose](TOptionsDlg* dialog) {
    choose(dialog);
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
      if (button->text().remove('&') == "OK") button->click();
  });
  frame.Action(TQLPlayerFrame::kCmOptions)->trigger();
}

void ToggleReadable(TOptionsDlg* dialog) {
  dialog->findChild<QCheckBox*>("readableMidi")->click();
}

// Eight tracks of many short notes: the conversion takes long enough to be cancelled.
void WriteBusyMidiFile(const std::string& path) {
  std::vector<SmfBytes> tracks;
  for (int t = 0; t < 8; ++t) {
    TSmfTrackWriter track;
    for (int n = 0; n < 1500; ++n)
      track.NoteOn(0, t, 40 + (n * 7 + t) % 40, 90).NoteOff(60, t, 40 + (n * 7 + t) % 40);
    track.EndOfTrack();
    tracks.push_back(track.bytes());
  }
  WriteFile(path, WriteSmf(1, 480, tracks));
}

void WriteShortSong(const std::string& path) {
  TSongSpec song;
  song.Title = "Short";
  TStaffSpec staff;
  TTempoFields fast;
  fast.Tempo = 600;
  staff.Items.push_back(TempoRecord(song.Revision, fast));
  for (int n = 0; n < 4; ++n) staff.Items.push_back(MusicNoteRecord(song.Revision, n - 2));
  song.Staffs.push_back(staff);
  WriteFile(path, WriteSong(song));
}

int NoteOnCount(const std::vector<TCapturedMessage>& lines) {
  int count = 0;
  for (const TCapturedMessage& c : lines) count += (c.Status & 0xF0) == 0x90 && c.Data2 > 0;
  return count;
}

TEST_F(AppTest, ACancelledConversionAfterTheReadableOptionKeepsTheShownNotation) {
  const std::string midi = File("busy.mid");
  WriteBusyMidiFile(midi);
  Start();
  Client().OpenSong(midi);
  TMusicScore* shown = Client().CurrentScore();
  ASSERT_EQ(App->Frame().NotationField()->text(), "Exact notation");

  // Cancel as soon as the "Working" dialog is up; the catcher says yes to "Are you sure?".
  bool cancelled = false;
  QTimer cancel;
  cancel.setInterval(0);
  QObject::connect(&cancel, &QTimer::timeout, [&] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* task = dynamic_cast<TLongTaskDlg*>(window); task && task->isVisible()) {
        for (QPushButton* button : task->findChildren<QPushButton*>())
          if (button->text().remove('&') == "Cancel" && !cancelled) {
            cancelled = true;
            button->click();
          }
      }
  });
  cancel.start();
  ChooseOptions(App->Frame(), ToggleReadable);
  cancel.stop();
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(App->Options.ReadableMidi);  // the option holds from the next open on
  EXPECT_EQ(Client().CurrentScore(), shown);
  EXPECT_EQ(App->Frame().NotationField()->text(), "Exact notation");
  EXPECT_TRUE(Messages.Saw("Cancel Confirmation"));

  // With a song file shown, turning the option back converts nothing.
  const std::string song = File("short.qlc");
  WriteShortSong(song);
  Client().OpenSong(song);
  shown = Client().CurrentScore();
  ChooseOptions(App->Frame(), ToggleReadable);
  EXPECT_FALSE(App->Options.ReadableMidi);
  EXPECT_EQ(Client().CurrentScore(), shown);
}

TEST_F(AppTest, TheChosenDevicePlaysAndOneThatIsGoneGivesWayWithOneStatusLine) {
  const std::string song = File("short.qlc");
  WriteShortSong(song);
  unsetenv("QLMID_MAPPER");  // the choice counts only without it
  Start();
  const std::vector<std::string> offered = [&] {
    std::vector<std::string> names;
    WhenModal<TOptionsDlg>([&](TOptionsDlg* dialog) {
      auto* combo = dialog->findChild<QComboBox*>("outputDevice");
      for (int i = 0; i < combo->count(); ++i) names.push_back(combo->itemText(i).toStdString());
      combo->setCurrentIndex(combo->findText("Capture"));
      for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text().remove('&') == "OK") button->click();
    });
    App->Frame().Action(TQLPlayerFrame::kCmOptions)->trigger();
    return names;
  }();
  ASSERT_GE(offered.size(), 3u);
  EXPECT_EQ(offered.front(), "MIDI Mapper");
  EXPECT_EQ(offered.back(), "Capture");
  EXPECT_EQ(App->Options.Output.Device, "Capture");

  Client().OpenSong(song);
  Client().CmPlay();
  EXPECT_TRUE(Client().Playing());
  EXPECT_EQ(App->MidiManager().PortName(0), "Capture");
  ASSERT_TRUE(WaitUntil([&] { return !Client().Playing(); }, 8000));
  EXPECT_GT(NoteOnCount(ReadCaptureFile(Capture)), 0);
  EXPECT_TRUE(App->Frame().statusBar()->currentMessage().isEmpty());

  // Unplugged: the mapper plays instead, here to a synth whose SoundFont is no SoundFont,
  // so the box says exactly that.
  const std::string notSoundFont = File("notes.sf2");
  std::ofstream(notSoundFont) << "not a SoundFont\n";
  App->Options.Output = {"Unplugged Keyboard", notSoundFont, ""};
  Client().CmPlay();
  EXPECT_FALSE(Client().Playing());
  EXPECT_EQ(App->Frame().statusBar()->currentMessage().toStdString(),
            "The output device \"Unplugged Keyboard\" is not there; playing to the MIDI Mapper.");
  ASSERT_EQ(Messages.Messages.size(), 1u);
  EXPECT_EQ(Messages.Messages[0].Caption, "Play Failed");
  EXPECT_EQ(Messages.Messages[0].Text,
            "Initiate Play Failed\nThe MIDI output \"MIDI Mapper\" cannot be opened: The file is "
            "not a SoundFont: " +
                notSoundFont);
  EXPECT_EQ(App->Options.Output.Device, "Unplugged Keyboard");  // kept for when it is back

  // The environment wins over the choice.
  setenv("QLMID_MAPPER", "Capture", 1);
  std::remove(Capture.c_str());
  Client().CmPlay();
  EXPECT_TRUE(Client().Playing());
  EXPECT_EQ(App->MidiManager().PortName(0), "MIDI Mapper");
  ASSERT_TRUE(WaitUntil([&] { return !Client().Playing(); }, 8000));
  EXPECT_GT(NoteOnCount(ReadCaptureFile(Capture)), 0);
}

TEST_F(AppTest, WithoutTheEngineLibraryPlaySaysInitiatePlayFailedAndWhy) {
  const std::string song = File("short.qlc");
  WriteShortSong(song);
  Start();
  Client().OpenSong(song);
  // The manager the window plays through, with no library behind it.
  TMidiManager none("/nonexistent/libqlmid32b.so");
  TPlaySession session(none, Client().SongBuffer(), TQLNotifySink{nullptr, nullptr});
  EXPECT_EQ(session.Play(), TPlayStart::Failed);
  ASSERT_EQ(Messages.Messages.size(), 1u);
  EXPECT_EQ(Messages.Messages[0].Caption, "Play Failed");
  EXPECT_EQ(Messages.Messages[0].Text,
            "Initiate Play Failed\nThe MIDI engine library (libqlmid32b.so) could not be loaded, "
            "so no song can be played.");
}

// Calls back as a message box is shown, before anything can answer it.
class TShowWatch : public QObject {
 public:
  explicit TShowWatch(std::function<void(QMessageBox*)> shown) : Shown(std::move(shown)) {
    qApp->installEventFilter(this);
  }
  ~TShowWatch() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show)
      if (auto* box = qobject_cast<QMessageBox*>(watched)) Shown(box);
    return false;
  }

 private:
  std::function<void(QMessageBox*)> Shown;
};

// More than the song buffer holds: eight staffs of 270 quarters repeated 255 times.
void WriteOverflowingSong(const std::string& path) {
  TSongSpec spec;
  spec.Title = "Too Long";
  for (int s = 0; s < 8; ++s) {
    TStaffSpec staff;
    staff.Channel = s;
    staff.Items.push_back(BarLineRecord(kRevision, kBarLocalRepeatOpen));
    for (int n = 0; n < 270; ++n) staff.Items.push_back(MusicNoteRecord(kRevision, -(n % 9), 0, 2));
    staff.Items.push_back(BarLineRecord(kRevision, kBarLocalRepeatClose, 255));
    spec.Staffs.push_back(staff);
  }
  WriteFile(path, WriteSong(spec));
}

TEST_F(AppTest, TheOverflowWarningComesOnceTheSongIsOnScreenAndAutoPlayWaitsForIt) {
  const std::string path = File("long.qlc");
  WriteOverflowingSong(path);
  Start();
  App->Options.AutoPlay = true;
  // What the window shows when the box comes up.
  std::string titleThen;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool playingThen = true;
  bool seen = false;
  TShowWatch watch([&](QMessageBox* box) {
    if (seen) return;
    seen = true;
    titleThen = Client().HeaderLine(101)->text().toStdString();
    icon = box->icon();
    playingThen = Client().Playing();
  });
  Client().OpenSong(path);
  EXPECT_TRUE(Messages.Messages.empty());  // not yet: the song is not on screen
  ASSERT_TRUE(WaitUntil([&] { return Messages.Saw("Midi Play Warning"); }));
  EXPECT_EQ(Messages.Messages[0].Text,
            "Midi Data Overflow Detected. Not all of the song will play.");
  EXPECT_TRUE(seen);
  EXPECT_EQ(titleThen, "Too Long");
  EXPECT_EQ(icon, QMessageBox::Information);
  EXPECT_FALSE(playingThen);
  ASSERT_TRUE(WaitUntil([&] { return Client().Playing(); }));
  Client().CmStop();
}

}  // namespace
}  // namespace ql::test
