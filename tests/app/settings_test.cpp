/*
 * Checks how settings, toolbar state and the file history get to disk and back, and what is read
 * when the file is absent, malformed, read-only or shared. Most tests write through one TSysInfo
 * and read through a second one with the same identity, which stands for a later run of the
 * program. The tests of several running copies start a helper program through RunHelper, which
 * either waits for it or hands back its process id. All of them meet in the one settings file
 * under the test's TConfigHome, so that home must exist before a store is used. The status text
 * stack of TSysInfo is tested here too, without any file.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSettings>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/file_history.h"
#include "app/player_options.h"
#include "app/settings/sys_info.h"
#include "app/toolbar_state.h"
#include "app_test_support.h"

// Programs declare this POSIX variable themselves. RunHelper passes it on so that the helper runs
// with this process's environment.
extern char** environ;

namespace ql {
namespace {

using test::TConfigHome;

// Members are built in the order declared and destroyed in reverse, so Home is there before
// Settings and outlives it. Keep Home first.
struct SettingsTest : testing::Test {
  TConfigHome Home;
  TSysInfo Settings;
  SettingsTest() { Settings.SetIdentity("Quillor Software", "qlplayer.ini"); }
};

TEST_F(SettingsTest, MissingFileGivesEveryDefault) {
  TPlayerOptions options;
  // The flags start out true, so the false values below can only have been put there by Read.
  options.AutoPlay = options.AutoRepeat = options.ReadableMidi = true;
  options.Read(Settings);
  EXPECT_FALSE(options.AutoPlay);
  EXPECT_FALSE(options.AutoRepeat);
  EXPECT_FALSE(options.ReadableMidi);
  EXPECT_EQ(options.Output.Device, "");
  EXPECT_EQ(options.Output.SoundFont, "");
  EXPECT_EQ(Settings.ReadInt("Options", "ShowStatusBar", 1), 1);
  TFileHistory history(Settings);
  history.Load();
  EXPECT_EQ(history.Count(), 0);
  // A missing key reads as "00".
  uint8_t byte = 0xFF;
  // The byte starts as 0xFF, so the zero shows that it was written. The result is the number of
  // bytes delivered, even though no default was given.
  EXPECT_EQ(Settings.ReadBinary("Toolbars", "Tools", nullptr, &byte, 1), 1);
  EXPECT_EQ(byte, 0);
  EXPECT_EQ(Settings.SettingsPath(), Home.SettingsPath());
}

TEST_F(SettingsTest, ValuesReachTheFileInProfileForm) {
  Settings.WriteInt("Options", "AutoPlay", 1);
  const uint8_t bytes[] = {0x00, 0x28, 0xAB};
  Settings.WriteBinary("Toolbars", "Tools", bytes, 3);
  // The comma and the space check that such a path comes back as one whole string.
  Settings.WriteString("FileHistory", "Name1", "/home/me/a, b.qlc");
  // The file is read directly next, past the store, so the values must be on disk by then.
  Settings.Flush();
  const std::string text = Home.ReadSettings();
  EXPECT_NE(text.find("[Options]\nAutoPlay=1\n"), std::string::npos) << text;
  // Bytes are written as two lower-case hex digits each, with nothing between them: 0xAB becomes
  // "ab".
  EXPECT_NE(text.find("Tools=0028ab"), std::string::npos) << text;

  TSysInfo other;  // a later run reads what this one wrote
  other.SetIdentity("Quillor Software", "qlplayer.ini");
  EXPECT_EQ(other.ReadInt("Options", "AutoPlay", 0), 1);
  EXPECT_EQ(other.ReadString("FileHistory", "Name1", "", 260), "/home/me/a, b.qlc");
  // The size counts a place for a terminator, as in the old profile calls: 5 gives four
  // characters.
  EXPECT_EQ(other.ReadString("FileHistory", "Name1", "", 5), "/hom");
}

TEST_F(SettingsTest, OptionsComeBackInALaterRunEachOnItsOwn) {
  // The second set inverts each flag and swaps filled strings with empty ones, so a value left
  // over from the first round would show up as a difference.
  for (const TPlayerOptions& written :
       {TPlayerOptions{false, false, true, {"Midi Through:Midi Through Port-0", "", "jack"}},
        TPlayerOptions{true, true, false, {"", "/home/me/sounds, old/Grand Piano.sf2", ""}}}) {
    written.Write(Settings);
    // Settings is not flushed here, so what Write stored must be visible to another store without
    // that call.
    TSysInfo later;
    later.SetIdentity("Quillor Software", "qlplayer.ini");
    TPlayerOptions read;
    read.Read(later);
    EXPECT_EQ(read.AutoPlay, written.AutoPlay);
    EXPECT_EQ(read.AutoRepeat, written.AutoRepeat);
    EXPECT_EQ(read.ReadableMidi, written.ReadableMidi);
    EXPECT_EQ(read.Output.Device, written.Output.Device);
    EXPECT_EQ(read.Output.SoundFont, written.Output.SoundFont);
    EXPECT_EQ(read.Output.AudioDriver, written.Output.AudioDriver);
  }
  // The file now holds the second set. Its device and driver are empty, yet their keys must still
  // be written.
  const std::string text = Home.ReadSettings();
  EXPECT_NE(text.find("ReadableMidi=0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("OutputDevice="), std::string::npos) << text;
  EXPECT_NE(text.find("SoundFont="), std::string::npos) << text;
  EXPECT_NE(text.find("AudioDriver="), std::string::npos) << text;
}

TEST_F(SettingsTest, MissingValueDeletesTheKeyAndMissingKeyTheSection) {
  Settings.WriteString("FileHistory", "Name1", "a");
  Settings.WriteString("FileHistory", "Name2", "b");
  Settings.WriteInt("Options", "AutoPlay", 1);
  // A null value removes the key, and a null key, further down, removes the whole section. The
  // default "gone" tells a removed key from one that is merely empty.
  Settings.WriteString("FileHistory", "Name1", std::nullopt);
  EXPECT_EQ(Settings.ReadString("FileHistory", "Name1", "gone", 260), "gone");
  EXPECT_EQ(Settings.ReadString("FileHistory", "Name2", "", 260), "b");
  Settings.WriteString("FileHistory", std::nullopt, std::nullopt);
  EXPECT_EQ(Settings.ReadString("FileHistory", "Name2", "gone", 260), "gone");
  // Removing one section must leave the others alone.
  EXPECT_EQ(Settings.ReadInt("Options", "AutoPlay", 0), 1);
}

TEST_F(SettingsTest, HandWrittenValues) {
  // The store was set up before this file was written, so the reads below must pick up the content
  // from disk.
  Home.WriteSettings(
      "[Options]\nAutoPlay=12abc\nAutoRepeat=abc\nShowStatusBar=0\n"
      "[FileHistory]\nTitle1=Hymns, old and new\nName1=/m/h.qlc\n");
  EXPECT_EQ(Settings.ReadInt("Options", "AutoPlay", 0), 12);   // leading digits count
  EXPECT_EQ(Settings.ReadInt("Options", "AutoRepeat", 7), 7);  // no number at all
  EXPECT_EQ(Settings.ReadInt("Options", "ShowStatusBar", 1), 0);
  EXPECT_EQ(Settings.ReadString("FileHistory", "Title1", "", 260), "Hymns, old and new");
}

TEST_F(SettingsTest, BinaryValuesOfTheWrongFormGiveTheDefault) {
  // None of these bytes is zero, so the built-in values cannot be confused with the cleared array
  // they are read into.
  const std::array<uint8_t, 10> builtIn = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  struct Case {
    const char* Value;
    bool Taken;
  };
  // Ten bytes need exactly 20 hex digits, in either case. The refused values include one of 19
  // digits, one of 21, one with a "g" and one with a "0x" prefix.
  for (const Case c : {Case{"00280a000b0000000001", true}, Case{"00280A000B0000000001", true},
                       Case{"00280a000b000000000", false}, Case{"00280a000b00000000010", false},
                       Case{"00280a000b0000000g01", false}, Case{"", false},
                       Case{"0x280a000b0000000001", false}}) {
    Settings.WriteString("Toolbars", "Tools", c.Value);
    std::array<uint8_t, 10> read{};
    // The result is 10 for a refused value as well, because the default fills the buffer. The
    // count alone does not tell whether the stored value was used.
    EXPECT_EQ(Settings.ReadBinary("Toolbars", "Tools", builtIn.data(), read.data(), 10), 10);
    if (c.Taken) {
      // Digits 2 and 3 make byte 1, and digits 8 and 9 make byte 4.
      EXPECT_EQ(read[1], 0x28) << c.Value;
      EXPECT_EQ(read[4], 0x0b) << c.Value;
    } else {
      EXPECT_EQ(read, builtIn) << c.Value;
      // With no default to fall back on, a malformed value delivers no bytes. That differs from a
      // missing key, which reads as zero.
      EXPECT_EQ(Settings.ReadBinary("Toolbars", "Tools", nullptr, read.data(), 10), 0) << c.Value;
    }
  }
}

TEST_F(SettingsTest, ToolbarStateKeepsItsTenBytesAndComesBackOnScreen) {
  TToolbarState state;
  EXPECT_EQ(state.Flags, 0x2800);
  EXPECT_EQ(state.DockByte2, 1);
  state.SetHidden(true);
  state.X = 300;
  state.Y = 200;
  state.Write(Settings, "Tools");
  // Two-byte fields are stored low byte first. Hiding adds 0x0020 to the flags 0x2800, giving
  // 0x2820 or "2028"; X is 300, 0x012C or "2c01"; Y is 200, 0x00C8 or "c800". The last byte is
  // DockByte2.
  EXPECT_EQ(Settings.ReadString("Toolbars", "Tools", "", 64),
            "2028"
            "2c01"
            "c800"
            "0000"
            "00"
            "01");
  TToolbarState read = TToolbarState::Read(Settings, "Tools", 1024, 768);
  EXPECT_TRUE(read.Hidden());
  EXPECT_EQ(read.X, 300);
  EXPECT_EQ(read.Y, 200);

  // Off-screen positions come back to 10; old flags get the initial bits.
  state = TToolbarState();
  state.Flags = 0x0020;
  state.X = -5;
  // 760 is still below the screen height of 768 and yet comes back as 10, so the rule is stricter
  // than a plain comparison of Y with the height.
  state.Y = 760;
  state.Write(Settings, "Tools");
  read = TToolbarState::Read(Settings, "Tools", 1024, 768);
  // The initial bits are added to the stored ones, not put in their place: 0x0020 | 0x2800 is
  // 0x2820, so the toolbar stays hidden.
  EXPECT_EQ(read.Flags, 0x2820);
  EXPECT_EQ(read.X, 10);
  EXPECT_EQ(read.Y, 10);
  Settings.WriteString("Toolbars", "Tools", "nonsense");
  read = TToolbarState::Read(Settings, "Tools", 1024, 768);
  EXPECT_FALSE(read.Hidden());
  // An unreadable value must give the same ten bytes as a newly made state, not a mixture.
  EXPECT_EQ(read.Bytes(), TToolbarState().Bytes());
}

TEST(StatusStack, BottomTextStaysAndPushRepaintsAtOnce) {
  TSysInfo info;
  std::vector<std::pair<std::string, bool>> shown;
  // The recorder keeps each text shown together with its flag, which is true for a push and false
  // for a pop.
  info.SetStatusShower([&](const std::string& text, bool now) { shown.emplace_back(text, now); });
  info.PopStatus();  // nothing on the stack: nothing to show
  EXPECT_TRUE(shown.empty());
  info.PushStatus("Ready");
  // Popping the only text does not remove it but shows it again, which is the second entry of the
  // expected list.
  info.PopStatus();
  EXPECT_EQ(info.TopStatus(), "Ready");
  info.PushStatus("Working...");
  info.PushStatus("Playing...");
  info.PopStatus();
  info.PopStatus();
  EXPECT_EQ(info.TopStatus(), "Ready");
  EXPECT_EQ(info.StatusDepth(), 1u);
  // A pop shows the text that is now on top, not the one removed: taking off "Playing..." shows
  // "Working...", and taking off that shows "Ready".
  const std::vector<std::pair<std::string, bool>> expected = {
      {"Ready", true},      {"Ready", false},      {"Working...", true},
      {"Playing...", true}, {"Working...", false}, {"Ready", false}};
  EXPECT_EQ(shown, expected);
  EXPECT_TRUE(info.IsNewShell());
  EXPECT_TRUE(info.IsNT());
  EXPECT_FALSE(info.IsWin95Family());
}

TEST_F(SettingsTest, HistoryMovesAReopenedFileToTheTopAndDropsTheEleventh) {
  TFileHistory history(Settings);
  for (int i = 1; i <= 10; ++i)
    history.Add("/m/" + std::to_string(i) + ".qlc", "T" + std::to_string(i));
  ASSERT_EQ(history.Count(), 10);
  // The newest entry comes first, so after ten additions index i holds file 10 - i.
  EXPECT_EQ(history.Entries()[5].FileName, "/m/5.qlc");
  history.Add("/m/5.qlc", "Five");
  EXPECT_EQ(history.Count(), 10);
  EXPECT_EQ(history.Entries()[0].FileName, "/m/5.qlc");
  EXPECT_EQ(history.Entries()[0].Title, "Five");
  // Only the entries above the old place of file 5 move down by one. File 6 goes from index 4 to
  // 5, while file 4 stays at index 6.
  EXPECT_EQ(history.Entries()[5].FileName, "/m/6.qlc");
  EXPECT_EQ(history.Entries()[6].FileName, "/m/4.qlc");
  EXPECT_EQ(history.Entries()[9].FileName, "/m/1.qlc");

  history.Add("/m/11.qlc", "T11");
  EXPECT_EQ(history.Entries()[0].FileName, "/m/11.qlc");
  EXPECT_EQ(history.Entries()[9].FileName, "/m/2.qlc");  // 1 dropped out
  // Another case is another file here.
  history.Add("/m/11.QLC", "T11");
  EXPECT_EQ(history.Entries()[1].FileName, "/m/11.qlc");

  TSysInfo later;
  later.SetIdentity("Quillor Software", "qlplayer.ini");
  TFileHistory reread(later);
  reread.Load();
  EXPECT_EQ(reread.Entries()[0].FileName, "/m/11.QLC");
  // Adding "11.QLC" as a file of its own pushed out file 2, so file 3 is now the last of the ten.
  EXPECT_EQ(reread.Entries()[9].FileName, "/m/3.qlc");
}

// Runs the helper and returns its exit code, or -1 if it could not be started or was ended by a
// signal. When running is given, it returns 0 as soon as the helper is started, and the caller
// must then call waitpid on the id.
int RunHelper(const std::vector<std::string>& args, pid_t* running = nullptr) {
  std::vector<char*> argv;
  std::string helper = QL_SETTINGS_HELPER;
  argv.push_back(helper.data());
  // posix_spawn takes pointers to non-const characters, so the arguments are copied. The copies
  // and the helper path must live until the spawn call has returned.
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  // The argument array must end with a null pointer.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The loop command prints a dot for each write, which would otherwise fill the test's output.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so anything but 0 means there is no process to
  // wait for.
  if (spawned != 0) return -1;
  if (running) {
    *running = pid;
    return 0;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SettingsTest, TwoRunningCopiesShareOneHistory) {
  TFileHistory history(Settings);
  history.Add("/m/mine.qlc", "Mine");
  // No process id is asked for, so the helper has finished and its entry is stored before the next
  // Add.
  ASSERT_EQ(RunHelper({"add", "/m/theirs.qlc", "Theirs"}), 0);
  history.Add("/m/mine-again.qlc", "Again");  // extends the other copy's list
  EXPECT_EQ(history.Entries()[0].FileName, "/m/mine-again.qlc");
  // This history object never called Load after the helper ran, so Add itself must take in the
  // list on disk before it writes.
  EXPECT_EQ(history.Entries()[1].FileName, "/m/theirs.qlc");
  EXPECT_EQ(history.Entries()[2].FileName, "/m/mine.qlc");
  EXPECT_EQ(history.Count(), 3);
}

// Copies started together, each adding its own file: every one of them is in the list
// afterwards, however many there are. Each round's time is printed, slowest copy first.
TEST_F(SettingsTest, CopiesAddingAtOnceLoseNoEntry) {
  using TClock = std::chrono::steady_clock;
  std::printf("%7s %6s %12s %12s\n", "copies", "round", "all done ms", "entries");
  // Each number of copies stays below the limit of ten entries, so an entry that is absent was
  // lost and not pushed out by newer ones.
  for (const int copies : {2, 4, 8}) {
    for (int round = 0; round < 3; ++round) {
      // Each round starts without a file, so entries of an earlier round cannot hide a loss.
      std::remove(Home.SettingsPath().c_str());
      const auto start = TClock::now();
      std::vector<pid_t> running(static_cast<std::size_t>(copies));
      for (int i = 0; i < copies; ++i) {
        const std::string name = "/m/copy" + std::to_string(i) + ".qlc";
        // Passing a place for the process id keeps RunHelper from waiting, which lets the copies
        // overlap.
        ASSERT_EQ(RunHelper({"add", name, "Copy " + std::to_string(i)},
                            &running[static_cast<std::size_t>(i)]),
                  0);
      }
      // Each copy must have ended before the list is read, and waiting also clears up the finished
      // processes.
      for (const pid_t pid : running) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      }
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count();
      TSysInfo reader;
      reader.SetIdentity("Quillor Software", "qlplayer.ini");
      TFileHistory history(reader);
      history.Load();
      std::printf("%7d %6d %12lld %12d\n", copies, round, static_cast<long long>(ms),
                  history.Count());
      EXPECT_EQ(history.Count(), copies) << copies << " copies, round " << round;
      for (int i = 0; i < copies; ++i) {
        const std::string name = "/m/copy" + std::to_string(i) + ".qlc";
        // The copies may finish in any order, so the names are looked up anywhere in the list.
        EXPECT_TRUE(std::any_of(history.Entries().begin(), history.Entries().end(),
                                [&](const THistoryEntry& e) { return e.FileName == name; }))
            << name << " is lost (" << copies << " copies, round " << round << ")";
      }
    }
  }
}

// A path of 259 bytes is an entry as it stands; a longer one, cut to fit, would name another
// file (here the folder it lies in), so it is left out, and a name that long written into the
// file by hand is no entry either.
TEST_F(SettingsTest, APathTooLongForAnEntryIsNeverStoredCut) {
  // The length is 3 + 250 + 6 = 259 bytes.
  const std::string fits = "/m/" + std::string(250, 'f') + "/a.qlc";
  // This is 3 + 256 = 259 bytes, so cutting the longer path to 259 would leave exactly this
  // folder.
  const std::string folder = "/m/" + std::string(256, 'g');
  const std::string tooLong = folder + "/song.qlc";
  ASSERT_EQ(fits.size(), 259u);
  ASSERT_EQ(folder.size(), 259u);
  TFileHistory history(Settings);
  history.Add(fits, "Fits");
  // Opening the file repeatedly must not bring it in either, nor push out the entry that fits.
  for (int open = 0; open < 3; ++open) history.Add(tooLong, "Too long");
  ASSERT_EQ(history.Count(), 1);
  EXPECT_EQ(history.Entries()[0].FileName, fits);

  Home.WriteSettings("[FileHistory]\nName1=" + tooLong + "\nTitle1=By hand\nName2=/m/b.qlc\n");
  TSysInfo later;
  later.SetIdentity("Quillor Software", "qlplayer.ini");
  TFileHistory reread(later);
  reread.Load();
  // Name2 would fit, but the count is 0: loading ends at the first name that is no entry.
  EXPECT_EQ(reread.Count(), 0);
  // The first slot can be read even when the count is 0, and its name is then empty.
  EXPECT_EQ(reread.Entries()[0].FileName, "");
}

TEST_F(SettingsTest, AKillAtAnyMomentLeavesAWholeFile) {
  TFileHistory full(Settings);
  // The list is filled before the helper starts, so even a kill before its first write leaves ten
  // entries. The titles have 205 characters, the same as the helper's "Song " and 200 letters, so
  // one length check serves for both.
  for (int i = 0; i < 10; ++i) full.Add("/m/" + std::to_string(i) + ".qlc", std::string(205, 't'));
  for (int round = 0; round < 12; ++round) {
    pid_t pid = 0;
    ASSERT_EQ(RunHelper({"loop"}, &pid), 0);
    // The wait grows from 40 to 117 ms over the twelve rounds, so that the kill falls at different
    // points of the helper's work.
    std::this_thread::sleep_for(std::chrono::milliseconds(40 + round * 7));
    // SIGKILL cannot be caught, so the helper gets no chance to finish or tidy up a write.
    kill(pid, SIGKILL);
    // After this the helper is surely gone and can no longer change the file while it is read.
    waitpid(pid, nullptr, 0);
    TSysInfo reader;
    reader.SetIdentity("Quillor Software", "qlplayer.ini");
    TFileHistory history(reader);
    history.Load();
    // Every write keeps a full list of ten; a torn file would lose the last of them.
    ASSERT_EQ(history.Count(), 10) << "round " << round;
    for (const THistoryEntry& entry : history.Entries()) {
      // Entries() can contain unused slots, which have no name or title to check.
      if (!entry.Used()) continue;
      // A name that was cut short would have lost its ending.
      EXPECT_TRUE(entry.FileName.ends_with(".qlc")) << entry.FileName;
      EXPECT_EQ(entry.Title.size(), 5u + 200u);
    }
  }
}

TEST_F(SettingsTest, BadSettingsFilesGiveDefaultsAndLoseNothing) {
  // Garbage: binary noise with a few lines that look like settings.
  std::string garbage(4096, '\0');
  // 251 is prime and does not divide 7919, so the bytes run through all values from 0 to 250, line
  // breaks, "[" and "=" included. The noise is the same on each run.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 7919 % 251);
  // The added lines are a section without its closing bracket, a key without "=" and an "="
  // without a key.
  Home.WriteSettings(garbage + "\n[Options\nAutoPlay\n=\n");
  EXPECT_EQ(Settings.ReadInt("Options", "AutoPlay", 0), 0);
  EXPECT_EQ(Settings.ReadInt("Options", "ShowStatusBar", 1), 1);
  TFileHistory history(Settings);
  history.Load();
  EXPECT_EQ(history.Count(), 0);
}

TEST(ReadOnlySettings, WritesAreDroppedAndTheFileStaysAsItWas) {
  if (geteuid() == 0) GTEST_SKIP() << "file modes do not hold for root";
  TConfigHome home;
  home.WriteSettings("[Options]\nAutoPlay=1\n");
  // Both modes are needed: a read-only file can still be replaced by another one if its folder
  // allows writing.
  chmod(home.SettingsPath().c_str(), 0444);
  chmod((home.Dir_() + "/qlplayer").c_str(), 0555);
  {
    // The inner block destroys the store while the folder is still locked, so a write made at its
    // end would be refused as well.
    TSysInfo locked;
    locked.SetIdentity("Quillor Software", "qlplayer.ini");
    EXPECT_EQ(locked.ReadInt("Options", "AutoPlay", 0), 1);
    locked.WriteInt("Options", "AutoPlay", 0);
    TFileHistory lockedHistory(locked);
    lockedHistory.Add("/m/a.qlc", "A");
    locked.Flush();
  }
  // The folder is made writable again because files in it cannot be removed otherwise.
  chmod((home.Dir_() + "/qlplayer").c_str(), 0755);
  EXPECT_EQ(home.ReadSettings(), "[Options]\nAutoPlay=1\n");
}

}  // namespace
}  // namespace ql
