#include "session/open_file.h"

#include <optional>

#include "import/midi_file_score.h"
#include "midifile/merge_tracks.h"
#include "midifile/midi_file_open.h"
#include "platform/stream_copy.h"
#include "platform/ui_services.h"
#include "session/song_buffer.h"
#include "songfile/open_song_file.h"

namespace ql {

namespace {

// The interval the player numbers bars at when a song asks for bar numbers.
constexpr int kBarNumberInterval = 5;

// Read from source; named path, which source is a copy of when path is a stream.
void OpenMidi(const std::string& source, const std::string& path, const TOpenRequest& request,
              TOpenedFile& opened) {
  TQLBusyCursor busy;
  opened.Midi = OpenMidiFileData(source, nullptr, nullptr, request.Progress);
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

void OpenSong(const std::string& source, const std::string& path, const TOpenRequest& request,
              TOpenedFile& opened) {
  TOpenedSong song = OpenSongFile(source, path);
  opened.Info = song.Info;
  opened.Repaired = song.Repaired;
  if (!song.Score) return;
  if (request.Events) PerformScore(*song.Score, *request.Events);
  if (song.Score->MeasureNumberStyle != 0) song.Score->MeasureNumberInterval = kBarNumberInterval;
  opened.Score = std::move(song.Score);
  opened.Result = TOpenResult::Opened;
}

void CannotRead(const std::string& path, TOpenedFile& opened) {
  if (opened.Kind == TFileKind::MidiFile)
    Ui().ShowMessage("There was a problem reading the file!", path, TMessageKind::Exclamation);
  else
    Ui().ShowMessage(path, "Error - Could not open", TMessageKind::Plain);
}

}  // namespace

TOpenedFile OpenFile(const std::string& path, const TOpenRequest& request) {
  TOpenedFile opened;
  // Every step below may read the file again, and a FIFO or a device gives its bytes once:
  // it is read once, to its end, into a copy that they read instead.
  std::optional<TStreamCopy> copy;
  if (IsStreamInput(path)) copy.emplace(path);
  if (copy && copy->path().empty()) {
    opened.Kind = FileKindOf(std::string_view(), path);
    CannotRead(path, opened);
    return opened;
  }
  const std::string& source = copy ? copy->path() : path;
  opened.Kind = FileKindOf(source);
  if (opened.Kind == TFileKind::MidiFile)
    OpenMidi(source, path, request, opened);
  else
    OpenSong(source, path, request, opened);
  opened.Overflowed = opened.Opened() && request.Events && request.Events->Overflowed();
  if (opened.Overflowed && request.WarnOfOverflow) ShowOverflowWarning();
  return opened;
}

void ShowOverflowWarning() {
  Ui().ShowMessage("Midi Data Overflow Detected. Not all of the song will play.",
                   "Midi Play Warning", TMessageKind::Information);
}

}  // namespace ql
