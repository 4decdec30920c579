#include "session/open_file.h"

#include "import/midi_file_score.h"
#include "midifile/merge_tracks.h"
#include "midifile/midi_file_open.h"
#include "platform/ui_services.h"
#include "session/song_buffer.h"
#include "songfile/open_song_file.h"

namespace ql {

namespace {

// The interval the player numbers bars at when a song asks for bar numbers.
constexpr int kBarNumberInterval = 5;

void OpenMidi(const std::string& path, const TOpenRequest& request, TOpenedFile& opened) {
  TQLBusyCursor busy;
  opened.Midi = OpenMidiFileData(path, nullptr, nullptr, request.Progress);
  if (opened.Midi && opened.Midi->Cancelled) {
    opened.Result = TOpenResult::Cancelled;
    return;
  }
  if (!opened.Midi || !opened.Midi->HeaderFound) {
    busy.End();
    Ui().ShowMessage("There was a problem reading the file!", path, TMessageKind::Exclamation);
    return;
  }
  if (request.Notation) {
    busy.End();
    opened.Score = ConvertMidiFileScore(*opened.Midi, path, request.Conversion);
    opened.Notation = request.Conversion.Notation;
    if (!opened.Score) {
      opened.Result = TOpenResult::Cancelled;
      return;
    }
  }
  if (request.Events) MergeTracks(*opened.Midi, *request.Events);
  opened.Result = TOpenResult::Opened;
}

void OpenSong(const std::string& path, const TOpenRequest& request, TOpenedFile& opened) {
  TOpenedSong song = OpenSongFile(path);
  opened.Info = song.Info;
  opened.Repaired = song.Repaired;
  if (!song.Score) return;
  if (request.Events) PerformScore(*song.Score, *request.Events);
  if (song.Score->MeasureNumberStyle != 0) song.Score->MeasureNumberInterval = kBarNumberInterval;
  opened.Score = std::move(song.Score);
  opened.Result = TOpenResult::Opened;
}

}  // namespace

TOpenedFile OpenFile(const std::string& path, const TOpenRequest& request) {
  TOpenedFile opened;
  opened.Kind = FileKindOf(path);
  if (opened.Kind == TFileKind::MidiFile)
    OpenMidi(path, request, opened);
  else
    OpenSong(path, request, opened);
  opened.Overflowed = opened.Opened() && request.Events && request.Events->Overflowed();
  if (opened.Overflowed && request.WarnOfOverflow) ShowOverflowWarning();
  return opened;
}

void ShowOverflowWarning() {
  Ui().ShowMessage("Midi Data Overflow Detected. Not all of the song will play.",
                   "Midi Play Warning", TMessageKind::Information);
}

}  // namespace ql
