#include "session/open_file.h"

#include <new>

#include "import/midi_file_score.h"
#include "midifile/merge_tracks.h"
#include "midifile/midi_file_open.h"
#include "platform/full_path.h"
#include "platform/ui_services.h"
#include "session/song_buffer.h"
#include "songfile/open_song_file.h"

namespace ql {

namespace {

// The interval the player numbers bars at when a song asks for bar numbers.
constexpr int kBarNumberInterval = 5;

// A buffer that runs out of memory half filled holds neither the old song nor the new one:
// it is left empty.
template <typename F>
void FillEvents(TMidiSongEventBuf& events, F&& fill) {
  try {
    fill();
  } catch (const std::bad_alloc&) {
    events.Reset();
    throw;
  }
}

void OpenMidi(const std::string& path, const TOpenRequest& request, TOpenedFile& opened) {
  TQLBusyCursor busy;
  opened.Midi = OpenMidiFileData(path, nullptr, nullptr, request.Progress);
  if (opened.Midi && opened.Midi->Cancelled) {
    opened.Result = TOpenResult::Cancelled;
    return;
  }
  if (!opened.Midi || !opened.Midi->HeaderFound) {
    busy.End();
    Ui().ShowMessage("There was a problem reading the file!", FullPath(path),
                     TMessageKind::Exclamation);
    return;
  }
  if (request.Notation) {
    busy.End();
    opened.Score =
        ConvertMidiFileScore(*opened.Midi, path, request.Conversion, &opened.StaffsLeftOut);
    opened.Notation = request.Conversion.Notation;
    if (!opened.Score) {
      opened.Result = TOpenResult::Cancelled;
      return;
    }
  }
  if (request.Events)
    FillEvents(*request.Events, [&] { MergeTracks(*opened.Midi, *request.Events); });
  opened.Result = TOpenResult::Opened;
}

void OpenSong(const std::string& path, const TOpenRequest& request, TOpenedFile& opened) {
  TOpenedSong song = OpenSongFile(path);
  opened.Info = song.Info;
  opened.Repaired = song.Repaired;
  if (!song.Score) return;
  if (request.Events)
    FillEvents(*request.Events, [&] { PerformScore(*song.Score, *request.Events); });
  if (song.Score->MeasureNumberStyle != 0) song.Score->MeasureNumberInterval = kBarNumberInterval;
  opened.Score = std::move(song.Score);
  opened.Result = TOpenResult::Opened;
}

}  // namespace

std::string StaffsLeftOutText(int shown, int leftOut) {
  return "Too Many Staffs Detected. Only " + std::to_string(shown) + " of the " +
         std::to_string(shown + leftOut) + " staffs will show.";
}

TOpenedFile OpenFile(const std::string& path, const TOpenRequest& request) {
  TOpenedFile opened;
  opened.Kind = FileKindOf(path);
  try {
    if (opened.Kind == TFileKind::MidiFile)
      OpenMidi(path, request, opened);
    else
      OpenSong(path, request, opened);
  } catch (const std::bad_alloc&) {
    // A small file can ask for much (tens of thousands of tracks, notes held for hours):
    // what was built goes, and the song on screen stays.
    const TFileKind kind = opened.Kind;
    opened = TOpenedFile{};
    opened.Kind = kind;
    Ui().ShowMessage(kOutOfMemoryText, FullPath(path), TMessageKind::Exclamation);
    return opened;
  }
  opened.Overflowed = opened.Opened() && request.Events && request.Events->Overflowed();
  if (opened.Opened() && request.WarnOfOverflow) {
    if (opened.StaffsLeftOut > 0)
      ShowStaffsLeftOutWarning(opened.Score->StaffCount(), opened.StaffsLeftOut);
    if (opened.Overflowed) ShowOverflowWarning();
  }
  return opened;
}

void ShowOverflowWarning() {
  Ui().ShowMessage("Midi Data Overflow Detected. Not all of the song will play.",
                   "Midi Play Warning", TMessageKind::Information);
}

void ShowStaffsLeftOutWarning(int shown, int leftOut) {
  Ui().ShowMessage(StaffsLeftOutText(shown, leftOut), kStaffsLeftOutCaption,
                   TMessageKind::Information);
}

}  // namespace ql
