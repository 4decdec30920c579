#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ql::test {

using SmfBytes = std::vector<uint8_t>;

// The shortest variable-length form of v.
SmfBytes VarLen(uint32_t v);

// The events of one track chunk, each with its delta time. Nothing is checked, so that
// damaged tracks can be written as easily as good ones.
class TSmfTrackWriter {
 public:
  TSmfTrackWriter& Raw(const SmfBytes& bytes);
  // A delta time, then the bytes as they are (status or running-status data).
  TSmfTrackWriter& Event(uint32_t delta, const SmfBytes& bytes);
  TSmfTrackWriter& NoteOn(uint32_t delta, int channel, int key, int velocity);
  TSmfTrackWriter& NoteOff(uint32_t delta, int channel, int key, int velocity = 64);
  TSmfTrackWriter& Meta(uint32_t delta, int type, const SmfBytes& data);
  TSmfTrackWriter& Text(uint32_t delta, int type, const std::string& text);
  TSmfTrackWriter& Tempo(uint32_t delta, uint32_t microsecondsPerQuarter);
  TSmfTrackWriter& SysEx(uint32_t delta, const SmfBytes& dataAfterF0);
  TSmfTrackWriter& EndOfTrack(uint32_t delta = 0);

  const SmfBytes& bytes() const { return Out; }

 private:
  SmfBytes Out;
};

// A chunk: four letters, a 32-bit big-endian length (the body's unless given), the body.
SmfBytes SmfChunk(const char* name, const SmfBytes& body, int64_t lengthOverride = -1);
SmfBytes SmfHeader(int format, int tracks, int division);
// A whole file: the header with the number of tracks given, then one chunk per track.
SmfBytes WriteSmf(int format, int division, const std::vector<SmfBytes>& tracks);
// The file inside a RIFF "RMID" container, as ".rmi" files hold it.
SmfBytes WrapRmid(const SmfBytes& smf);

}  // namespace ql::test
