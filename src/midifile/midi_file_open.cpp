#include "midifile/midi_file_open.h"

#include <array>
#include <cctype>

#include "midifile/merge_tracks.h"
#include "songfile/file_stream.h"

namespace ql {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::string_view FileExtension(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

bool IsMidiFileName(std::string_view path) {
  const std::string_view ext = FileExtension(path);
  return EqualsIgnoringCase(ext, ".mid") || EqualsIgnoringCase(ext, ".kar") ||
         EqualsIgnoringCase(ext, ".rmi");
}

std::unique_ptr<TSMFData> OpenMidiFileData(const std::string& path, TMidiSongEventBuf* songBuffer,
                                           TQLTStream* log) {
  TQLTFStream file(kStreamRead | kStreamShareRead, path.c_str());
  if (!file.IsOpen()) return nullptr;
  if (EqualsIgnoringCase(FileExtension(path), ".rmi")) {
    std::array<uint8_t, kRmidHeaderBytes> header{};
    file.Read(header.data(), kRmidHeaderBytes);
  }
  auto data = std::make_unique<TSMFData>();
  ReadMidiFile(*data, file, log);
  if (songBuffer) MergeTracks(*data, *songBuffer);
  return data;
}

}  // namespace ql
