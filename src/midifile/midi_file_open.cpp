/*
 * Recognizes MIDI files by name or first bytes and loads them into track data. Opening a path
 * leads through ReadMidiData, which settles the starting offset before the reader runs. Merging
 * into a song buffer comes last, since it walks the finished tracks.
 */
#include "midifile/midi_file_open.h"

#include <array>
#include <cctype>

#include "midifile/merge_tracks.h"
#include "streams/file_stream.h"

namespace ql {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter: tolower is undefined for a negative char, which a non-ASCII byte can be.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::string_view FileExtension(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  // Cutting the directories off first keeps their dots out: "a.mid/song" has no extension.
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

bool IsMidiFileName(std::string_view path) {
  const std::string_view ext = FileExtension(path);
  return EqualsIgnoringCase(ext, ".mid") || EqualsIgnoringCase(ext, ".kar") ||
         EqualsIgnoringCase(ext, ".rmi");
}

bool StartsAsMidiFile(std::string_view head) {
  // The size test must come first, as substr(8, 4) throws on a head shorter than 8 bytes.
  return head.starts_with("MThd") || (head.size() >= kMidiJudgedBytes && head.starts_with("RIFF") &&
                                      head.substr(8, 4) == "RMID");
}

uint32_t MidiDataStart(std::string_view head, std::string_view path) {
  if (head.starts_with("MThd")) return 0;
  // "MThd" has already returned, so only a RIFF "RMID" head gets here.
  if (StartsAsMidiFile(head)) return kRmidHeaderBytes;
  return EqualsIgnoringCase(FileExtension(path), ".rmi") ? kRmidHeaderBytes : 0;
}

void ReadMidiData(TSMFData& target, TQLTStream& input, std::string_view path, TQLTStream* log,
                  TProgressReceiver* progress) {
  std::array<char, kMidiJudgedBytes> head{};
  const uint32_t got = input.Read(reinterpret_cast<uint8_t*>(head.data()), kMidiJudgedBytes);
  // A file shorter than the wrapping it claims fails here, and the reader then finds nothing.
  input.Seek(MidiDataStart(std::string_view(head.data(), got), path));
  ReadMidiFile(target, input, log, progress);
}

std::unique_ptr<TSMFData> OpenMidiFileData(const std::string& path, TMidiSongEventBuf* songBuffer,
                                           TQLTStream* log, TProgressReceiver* progress) {
  TQLTFStream file(kStreamRead | kStreamShareRead, path.c_str());
  // Returns before the merge, so songBuffer keeps its old contents.
  if (!file.IsOpen()) return nullptr;
  auto data = std::make_unique<TSMFData>();
  ReadMidiData(*data, file, path, log, progress);
  if (songBuffer) MergeTracks(*data, *songBuffer);
  return data;
}

}  // namespace ql
