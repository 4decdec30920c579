#include "session/open_file.h"

#include <new>
#include <optional>

#include "midifile/merge_tracks.h"
#include "midifile/midi_file_open.h"
#include "platform/full_path.h"
#include "platform/stream_copy.h"
#include "platform/ui_services.h"
#include "session/midi_file_score.h"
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

void OpenSong(const std::string& source, const std::string& path, const TOpenRequest& request,
              TOpenedFile& opened) {
  TOpenedSong song = OpenSongFile(source, path);
  opened.Info = song.Info;
  opened.Repaired = song.Repaired;
  if (!song.Score) return;
  if (request.Events)
    FillEvents(*request.Events, [&] { PerformScore(*song.Score, *request.Events); });
  if (song.Score->MeasureNumberStyle != 0) song.Score->MeasureNumberInterval = kBarNumberInterval;
  opened.Score = std::move(song.Score);
  opened.Result = TOpenResult::Opened;
}

void CannotRead(const std::string& path, TOpenedFile& opened) {
  if (opened.Kind == TFileKind::MidiFile)
    Ui().ShowMessage("There was a problem reading the file!", FullPath(path),
                     TMessageKind::Exclamation);
  else
    Ui().ShowMessage(FullPath(path), "Error - Could not open", TMessageKind::Plain);
}

}  // namespace

std::string StaffsLeftOutText(int shown, int leftOut) {
  return "Too Many Staffs Detected. Only " + std::to_string(shown) + " of the " +
         std::to_string(shown + leftOut) + " staffs will show.";
}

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
  try {
    if (opened.Kind == TFileKind::MidiFile)
      OpenMidi(source, path, request, opened);
    else
      OpenSong(source, path, request, opened);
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
