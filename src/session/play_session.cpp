#include "session/play_session.h"

#include "mididev/port_check.h"
#include "platform/ui_services.h"
#include "session/song_buffer.h"

namespace ql {

std::unique_ptr<TMidiManager> StartMidiManager(const std::string& libraryPath) {
  auto manager = std::make_unique<TMidiManager>(libraryPath);
  if (!manager->Loaded()) Ui().ShowMessage(kQLMidiLoadFailed, "Error", TMessageKind::Exclamation);
  return manager;
}

TPlaySession::TPlaySession(TMidiManager& manager, const TMidiSongEventBuf& song,
                           const TQLNotifySink& sink, TPlayObserver* observer)
    : Manager(manager), Song(song), Sink(sink), Observer(observer) {}

namespace {

constexpr char kPlayFailed[] = "Initiate Play Failed";

TPlayStart Failed(const std::string& reason) {
  Ui().ShowMessage(reason.empty() ? kPlayFailed : std::string(kPlayFailed) + "\n" + reason,
                   "Play Failed", TMessageKind::Information);
  return TPlayStart::Failed;
}

TPlayStart InUse() {
  Ui().ShowMessage(
      "The MIDI player is currently in use by another program. The song cannot be "
      "performed at this time.",
      "Play Not Possible", TMessageKind::Information);
  return TPlayStart::InUse;
}

}  // namespace

TPlayStart TPlaySession::Play() {
  if (!HasSomethingToPlay(Song)) return TPlayStart::NothingToPlay;
  FailureText.clear();
  if (IsPlaying) {
    StopPlay();
  } else if (Manager.IsPlaying() != 0) {
    return InUse();
  }
  Manager.OpenPorts(true);
  // A performance to ports that did not open would run in silence, as if it played.
  if (const std::string silent = SilentPortsReason(Manager); !silent.empty()) {
    Manager.OpenPorts(false);
    return Failed(silent);
  }
  IsPlaying = true;
  for (int failed = Manager.CachePatches(Song); failed > 0; --failed)
    Ui().ShowMessage("An attempt to cache patches failed", "Patch Cache",
                     TMessageKind::Information);
  if (Observer) Observer->PlayStarting();
  if (Manager.Play(Sink, Song)) return TPlayStart::Started;
  StopPlay();
  // Another program took the player between the question and the start: the engine's lock
  // decides, and this one lost.
  if (Manager.IsPlaying() != 0) return InUse();
  // Without its lock the engine cannot keep a second program from playing over this one, so
  // it refuses rather than risk it, and says why.
  if (const std::string why = Manager.PlayRefusal(); !why.empty()) {
    Ui().ShowMessage(why + " The song cannot be performed at this time.", "Play Not Possible",
                     TMessageKind::Information);
    return TPlayStart::NotPossible;
  }
  return Failed({});
}

void TPlaySession::Stop() {
  if (IsPlaying)
    StopPlay();
  else
    SilencePorts();
}

void TPlaySession::StopAndSilence() {
  StopPlay();
  SilencePorts();
}

void TPlaySession::OnNotice(uint32_t code) {
  if (!IsPlaying) return;  // a late notice of a performance that was stopped
  if (code == kQLMidiSeqNextBlock) {
    Manager.LoadNextBlock();
  } else if (code == kQLMidiSeqEnded) {
    if (Repeat)
      Play();
    else
      StopPlay();
  } else if (code == kQLMidiSeqFailed) {
    // No repeat: the next Play opens the output afresh, when the person is ready for it.
    StopPlay();
    FailureText = Manager.Devices().PlayFailure();
    if (FailureText.empty()) FailureText = "The sound output stopped.";
    Ui().ShowMessage(FailureText + " Playing has stopped.", "Play Stopped",
                     TMessageKind::Information);
  }
}

void TPlaySession::StopPlay() {
  if (!IsPlaying) return;
  // Cleared first, so a notice or second stop arriving during the calls below finds nothing to do.
  IsPlaying = false;
  Manager.Stop();
  Manager.OpenPorts(false);
  if (Observer) Observer->PlayStopped();
}

void TPlaySession::SilencePorts() {
  TQLBusyCursor busy;
  Manager.OpenPorts(true);
  Manager.ResetPorts();
  Manager.OpenPorts(false);
}

}  // namespace ql
