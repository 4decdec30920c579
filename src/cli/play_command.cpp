#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/song_buffer.h"
#include "mididev/midi_manager.h"
#include "mididev/notice_queue.h"
#include "platform/ui_services.h"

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

// The player's client during one performance: its play and stop, fed by the engine's notices.
class TCliPlayer {
 public:
  TCliPlayer(TMidiManager& manager, const TMidiSongEventBuf& song) : Manager(manager), Song(song) {}

  bool CmPlay() {
    if (Playing) {
      StopPlay();
    } else if (Manager.IsPlaying() != 0) {
      Ui().ShowMessage(
          "The MIDI player is currently in use by another program. The song cannot be "
          "performed at this time.",
          "Play Not Possible", TMessageKind::Information);
      return false;
    }
    Playing = true;
    Manager.OpenPorts(true);
    Manager.CachePatches(Song);
    Notices.Clear();  // a notice of the last performance means nothing to this one
    Elapsed.Start();
    if (Manager.Play(Notices.Sink(), Song)) return true;
    StopPlay();
    Ui().ShowMessage("Initiate Play Failed", "Play Failed", TMessageKind::Information);
    return false;
  }

  void StopPlay() {
    if (!Playing) return;
    Playing = false;
    Manager.Stop();
    Manager.OpenPorts(false);
    Elapsed.Clear();
  }

  // Ctrl-C: the performance stops and every port is silenced before the ports close.
  void StopAndSilence() {
    const bool wasPlaying = Playing;
    Playing = false;
    Manager.Stop();
    Manager.OpenPorts(true);
    Manager.ResetPorts();
    Manager.OpenPorts(false);
    if (wasPlaying) Elapsed.Clear();
  }

  // Runs until the song ends without repeat (true) or an interrupt (false).
  bool Run(bool repeat) {
    while (Playing) {
      if (Interrupted != 0) return false;
      const auto code = Notices.Wait(kTick);
      Elapsed.Update();
      if (!code) continue;
      if (*code == kQLMidiSeqNextBlock) {
        Manager.LoadNextBlock();
      } else if (*code == kQLMidiSeqEnded) {
        if (!repeat) {
          StopPlay();
          return true;
        }
        if (!CmPlay()) return true;
      }
    }
    return true;
  }

 private:
  TMidiManager& Manager;
  const TMidiSongEventBuf& Song;
  TMidiNoticeQueue Notices;
  TElapsedLine Elapsed;
  bool Playing = false;
};

bool KnownDevice(const TMidiDevices& devices, const std::string& name) {
  TMidiOutCaps caps;
  const std::string wanted = name.substr(0, kMidiPortNameMax);
  for (int id = kMidiMapperId; id < devices.OutCount(); ++id)
    if (devices.OutCaps(id, caps) && caps.Name == wanted) return true;
  return false;
}

// The player keeps going with a port that did not open; a terminal tool would only sit out
// the song in silence, so it says why and stops.
bool PortsUsable(TMidiManager& manager) {
  if (manager.PortCount() == 0) {
    std::fprintf(stderr, "qlplayer-cli play: there is no MIDI output device to play to\n");
    return false;
  }
  manager.OpenPorts(true);
  bool usable = true;
  for (int i = 0; i < manager.PortCount(); ++i) {
    if (manager.PortHandle(i) != 0) continue;
    const std::string why = manager.Devices().LastOpenError();
    std::fprintf(stderr, "qlplayer-cli play: '%s' does not open%s%s\n", manager.PortName(i).c_str(),
                 why.empty() ? "" : ": ", why.c_str());
    usable = false;
  }
  manager.OpenPorts(false);
  return usable;
}

int PlayThrough(TMidiManager& manager, const TMidiSongEventBuf& song, bool repeat) {
  if (!PortsUsable(manager)) return kExitUnusable;
  TCliPlayer player(manager, song);
  if (!player.CmPlay()) return kExitUnusable;
  if (player.Run(repeat)) return kExitOk;
  const int signal = Interrupted;
  player.StopAndSilence();
  return 128 + signal;
}

}  // namespace

int PlayCommand(const std::vector<std::string>& args) {
  const auto usage = [] {
    std::fprintf(stderr, "usage: qlplayer-cli play FILE [--device NAME] [--repeat]\n");
    return kExitUsage;
  };
  std::string path, device;
  bool repeat = false, deviceGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--device") {
      if (i + 1 >= args.size()) return usage();
      device = args[++i];
      deviceGiven = true;
    } else if (arg == "--repeat") {
      repeat = true;
    } else if ((arg.size() > 1 && arg[0] == '-') || !path.empty()) {
      return usage();
    } else {
      path = arg;
    }
  }
  if (path.empty()) return usage();

  const TSongBuffer performed = PerformSongFile(path);
  if (!performed.Usable()) return kExitUnusable;
  const TSingleMidiBuf* first = performed.Events.Block(0);
  if (performed.Events.IsEmpty() || first == nullptr || first->Count < 2) {
    std::fprintf(stderr, "qlplayer-cli play: %s has nothing to play\n", path.c_str());
    return kExitOk;
  }

  // Ctrl-C must reach this thread's flag, not end the process with a note still sounding.
  Interrupted = 0;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  struct sigaction oldInt {
  }, oldTerm{};
  sigaction(SIGINT, &action, &oldInt);
  sigaction(SIGTERM, &action, &oldTerm);

  int result = kExitOk;
  {
    TMidiManager manager;
    if (!manager.Loaded()) {
      result = kExitUnusable;
    } else if (deviceGiven && !KnownDevice(manager.Devices(), device)) {
      std::fprintf(stderr,
                   "qlplayer-cli play: there is no output device named '%s' (qlplayer-cli "
                   "devices lists them)\n",
                   device.c_str());
      result = kExitUnusable;
    } else {
      if (deviceGiven)
        manager.ListPort(device);
      else
        manager.ListMapperPort();
      result = PlayThrough(manager, performed.Events, repeat);
    }
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  return result;
}

}  // namespace ql::cli
