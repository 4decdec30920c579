/*
 * Runs an in-memory MIDI file through the importer and gathers what came of it: the filled data,
 * the reported errors and warnings, and the log text. ReadBytes loads the bytes into a segment
 * stream, imports them through TRecordingImport and copies its lists into a TReadResult. EventsOf
 * then turns an event buffer into a plain vector for comparing.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "midifile/smf_data.h"
#include "perform/midi_buffer.h"
#include "smf_writer.h"
#include "streams/seg_ram_stream.h"

namespace ql::test {

inline void Load(TQLTSegRamStream& memory, const SmfBytes& bytes) {
  memory.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  memory.Rewind();
}

// An import that also keeps every reported line.
class TRecordingImport : public TSMFImport {
 public:
  using TSMFImport::TSMFImport;
  void ReportError(const std::string& line) override {
    Errors.push_back(line);
    // The base method still runs, so recording a line does not replace the import's own handling
    // of it.
    TSMFImport::ReportError(line);
  }
  void ReportWarning(const std::string& line) override {
    Warnings.push_back(line);
    TSMFImport::ReportWarning(line);
  }
  std::vector<std::string> Errors;
  std::vector<std::string> Warnings;
};

struct TReadResult {
  std::unique_ptr<TSMFData> Data = std::make_unique<TSMFData>();
  std::vector<std::string> Errors;
  std::vector<std::string> Warnings;
  std::string Log;
};

inline TReadResult ReadBytes(const SmfBytes& bytes) {
  TReadResult result;
  TQLTSegRamStream input(kSMFSegmentSize);
  Load(input, bytes);
  TQLTSegRamStream log(kSMFSegmentSize);
  TRecordingImport import(*result.Data, input, &log);
  import.ReadFile();
  result.Errors = import.Errors;
  result.Warnings = import.Warnings;
  // The import has finished with the log, which is now read back from its first byte.
  log.Rewind();
  for (uint32_t i = 0; i < log.Size(); ++i) result.Log += static_cast<char>(log.GetByte());
  return result;
}

inline std::vector<TMidiEvent> EventsOf(const TMidiSongEventBuf& buffer) {
  std::vector<TMidiEvent> events;
  for (int i = 0; i < buffer.Count(); ++i) events.push_back(buffer.EventAt(i));
  return events;
}

// A file of one format-0 track at the given division.
inline SmfBytes OneTrackFile(const TSmfTrackWriter& track, int division = 192) {
  return WriteSmf(0, division, {track.bytes()});
}

}  // namespace ql::test
