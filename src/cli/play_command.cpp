#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/open_for_command.h"
#include "cli/practice_options.h"
#include "mididev/midi_manager.h"
#include "mididev/notice_queue.h"
#include "mididev/port_check.h"
#include "platform/text_encoding.h"
#include "session/play_session.h"
#include "session/practice/practice_play.h"
#include "session/song_buffer.h"

namespace ql::cli {

namespace {

using TSteady = std::chrono::steady_clock;

volatile std::sig_atomic_t Interrupted = 0;

extern "C" void OnInterrupt(int signal) {
  Interrupted = signal;
}

// How often the loop looks at the clock and the interrupt flag while no notice comes.
constexpr auto kTick = std::chrono::milliseconds(100);

// The frame's elapsed-time display, on one stderr line that rewrites itself; nothing when
// stderr is not a terminal.
class TElapsedLine {
 public:
  TElapsedLine() : Shown(::isatty(STDERR_FILENO) == 1) {}
  void Start() {
    Begin = TSteady::now();
    Last = -1;
    Update();
  }
  void Update() {
    if (!Shown) return;
    const long seconds = static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(TSteady::now() - Begin).count());
    if (seconds == Last) return;
    Last = seconds;
    std::fprintf(stderr, "\r%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    std::fflush(stderr);
  }
  void Clear() {
    if (Shown && Last >= 0) std::fputs("\r\033[K", stderr);
    Last = -1;
  }

 private:
  bool Shown;
  TSteady::time_point Begin;
  long Last = -1;
};

// The terminal's side of a performance: the elapsed time restarts with every start.
class TTerminalPlay : public TPlayObserver {
 public:
  explicit TTerminalPlay(TMidiNoticeQueue& notices) : Notices(notices) {}
  void PlayStarting() override {
    Notices.Clear();  // a notice of the last performance means nothing to this one
    Elapsed.Start();
  }
  void PlayStopped() override { Elapsed.Clear(); }
  void Tick() { Elapsed.Update(); }

 private:
  TMidiNoticeQueue& Notices;
  TElapsedLine Elapsed;
};

// The song's place on one stderr line that rewrites itself, on a terminal only: its title,
// the bar playing of the song's bars, and the song's time there of its whole time.
class TPositionLine {
 public:
  explicit TPositionLine(std::string title) : Title(std::move(title)) {}
  void Show(TPracticePlay& play) {
    const std::string text =
        Title + "  bar " + std::to_string(play.Bar()) + " of " + std::to_string(play.LastBar()) +
        "  " + ClockText(play.ElapsedMicroseconds()) + " / " + ClockText(play.TotalMicroseconds());
    if (text == Last) return;
    Last = text;
    std::fprintf(stderr, "\r\033[K%s", text.c_str());
    std::fflush(stderr);
  }
  void Clear() {
    if (!Last.empty()) std::fputs("\r\033[K", stderr);
    Last.clear();
  }

 private:
  std::string Title;
  std::string Last;
};

class TNoticeClearing : public TPlayObserver {
 public:
  explicit TNoticeClearing(TMidiNoticeQueue& notices) : Notices(notices) {}
  void PlayStarting() override { Notices.Clear(); }

 private:
  TMidiNoticeQueue& Notices;
};

// The output device that `devices` lists under that id or that name (names compared without
// case); none when it lists no such device.
std::optional<std::string> DeviceNamed(const TMidiDevices& devices, const std::string& given) {
  TMidiOutCaps caps;
  char* end = nullptr;
  errno = 0;
  const long id = std::strtol(given.c_str(), &end, 10);
  if (!given.empty() && *end == '\0' && errno == 0 && id >= kMidiMapperId &&
      id < devices.OutCount() && devices.OutCaps(static_cast<int>(id), caps))
    return caps.Name;
  const auto lowered = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  const std::string wanted = lowered(given.substr(0, kMidiPortNameMax));
  for (int device = kMidiMapperId; device < devices.OutCount(); ++device)
    if (devices.OutCaps(device, caps) && lowered(caps.Name) == wanted) return caps.Name;
  return std::nullopt;
}

// The player keeps going with a port that did not open; a terminal tool would only sit out
// the song in silence, so it says why and stops.
bool PortsUsable(TMidiManager& manager) {
  manager.OpenPorts(true);
  const std::string silent = SilentPortsReason(manager);
  manager.OpenPorts(false);
  if (silent.empty()) return true;
  std::fprintf(stderr, "qlplayer-cli play: %s\n", silent.c_str());
  return false;
}

int PlayThrough(TMidiManager& manager, const TMidiSongEventBuf& song, bool repeat) {
  TMidiNoticeQueue notices;
  TTerminalPlay terminal(notices);
  TPlaySession session(manager, song, notices.Sink(), &terminal);
  session.SetRepeat(repeat);
  if (session.Play() != TPlayStart::Started) return kExitUnusable;
  while (session.Playing()) {
    if (Interrupted != 0) {
      const int signal = Interrupted;
      session.StopAndSilence();
      return 128 + signal;
    }
    const auto code = notices.Wait(kTick);
    terminal.Tick();
    if (code) session.OnNotice(*code);
  }
  return session.Failure().empty() ? kExitOk : kExitUnusable;
}

std::string TitleOf(const TPractisedSong& song, const std::string& path) {
  std::string title = song.File.Score ? DisplayLine(TextToUtf8(song.File.Score->Title)) : "";
  if (title.empty()) title = path.substr(path.find_last_of('/') + 1);
  return TerminalSafe(title);
}

// A song played through the practice model: from its range's start, the range as often as
// asked (for ever with --loop 0), its place shown on a terminal.
int PractiseThrough(TMidiManager& manager, const TPractisedSong& song, const std::string& path) {
  TMidiNoticeQueue notices;
  TNoticeClearing clearing(notices);
  TPracticePlay play(manager, *song.Source, notices.Sink(), &clearing);
  play.SetSettings(song.Settings);
  const bool shown = ::isatty(STDERR_FILENO) == 1;
  TPositionLine position(TitleOf(song, path));
  if (play.Play() != TPlayStart::Started) return kExitUnusable;
  while (play.Playing()) {
    if (Interrupted != 0) {
      const int signal = Interrupted;
      play.StopAndSilence();
      position.Clear();
      return 128 + signal;
    }
    const auto code = notices.Wait(kTick);
    if (shown) position.Show(play);
    if (code) play.OnNotice(*code);
  }
  position.Clear();
  return play.Failure().empty() ? kExitOk : kExitUnusable;
}

// The songs in the order given, each opened just before it plays, so that a long list starts
// at once; a song that cannot be used is said and passed over. With repeat, one song starts
// again at its end as the player's Auto Repeat does, and a list starts again at its first song.
int PlayList(TMidiManager& manager, const std::vector<std::string>& paths, bool repeat,
             const TPracticeRequest& practice) {
  if (!PortsUsable(manager)) return kExitUnusable;
  int worst = kExitOk;
  const bool one = paths.size() == 1;
  bool anyPlayed = false;
  do {
    anyPlayed = false;
    for (const std::string& path : paths) {
      if (Interrupted != 0) return 128 + Interrupted;
      TPractisedSong song;
      // On a terminal the song's bars are shown as it plays, which takes its notation.
      const bool shown = ::isatty(STDERR_FILENO) == 1;
      if (const int opened = OpenPractised("play", path, practice, shown, song);
          opened != kExitOk) {
        worst = std::max(worst, opened);
        continue;
      }
      const TMidiSongEventBuf& events = *song.Events;
      if (!HasSomethingToPlay(events)) {
        std::fprintf(stderr, "qlplayer-cli play: %s has nothing to play\n", path.c_str());
        continue;
      }
      // A signal ends the list with the song; a player that would not start (in use, or
      // failed) would refuse the next song the same way.
      const int result = song.Source && !(repeat && one)
                             ? PractiseThrough(manager, song, path)
                             : PlayThrough(manager, events, repeat && one);
      if (result != kExitOk) return result;
      anyPlayed = true;
    }
  } while (repeat && !one && anyPlayed);
  return worst;
}

}  // namespace

int PlayCommand(const std::vector<std::string>& args) {
  static const std::string kHelp =
      std::string(
          "play the songs in real time, one after another; Ctrl-C stops it (exit 130, 143 on\n"
          "SIGTERM, 129 on SIGHUP); on a terminal the title, the bar and the time are shown\n"
          "  -d, --device ID|NAME  the output device as devices lists it (name in any case)\n"
          "  -r, --repeat          start again at the end until stopped (a list at its first\n"
          "                        song)\n") +
      kPracticeHelp;
  static const TCommandSyntax kSyntax{
      .Command = "play",
      .Arguments = "FILE... [--device ID|NAME] [--repeat] [practice options]",
      .Help = kHelp.c_str(),
      .Options = WithPracticeOptions({{"device", 'd', true}, {"repeat", 'r', false}}),
      .MinFiles = 1,
      .MaxFiles = kAnyFileCount};
  const TCommandLine line(kSyntax, args);
  if (line.Done()) return line.Exit();
  const std::string device = line.Value("device");
  const bool deviceGiven = line.Has("device");
  const bool repeat = line.Has("repeat");
  const auto practice = ReadPracticeOptions(line, true);
  if (!practice) return kExitUsage;

  // Ctrl-C, a kill or a closed terminal must reach this thread's flag, not end the process
  // with a note still sounding.
  Interrupted = 0;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction previous[std::size(kEndingSignals)] = {};
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
    sigaction(kEndingSignals[i], &action, &previous[i]);

  int result = kExitOk;
  {
    const auto started = StartMidiManager();
    TMidiManager& manager = *started;
    if (!manager.Loaded()) {
      result = kExitUnusable;
    } else if (const auto named = deviceGiven ? DeviceNamed(manager.Devices(), device)
                                              : std::optional<std::string>();
               deviceGiven && !named) {
      std::fprintf(stderr,
                   "qlplayer-cli play: there is no output device named '%s' (qlplayer-cli "
                   "devices lists them)\n",
                   device.c_str());
      result = kExitUnusable;
    } else {
      if (named)
        manager.ListPort(*named);
      else
        manager.ListMapperPort();
      result = PlayList(manager, line.Files(), repeat, *practice);
    }
  }
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
    sigaction(kEndingSignals[i], &previous[i], nullptr);
  return result;
}

}  // namespace ql::cli
