/*
 * Builds Standard MIDI Files in memory. A TSmfTrackWriter collects the events of one track, with
 * the named event methods all passing through Event, which puts the delta time in front. WriteSmf
 * then wraps each track's bytes in a chunk behind the header, and WrapRmid can enclose the result
 * in a RIFF container. Chunk numbers are big-endian, RIFF sizes little-endian.
 */
#include "smf_writer.h"

namespace ql::test {

namespace {

void PutBigEndian(SmfBytes& out, uint32_t v, int bytes) {
  // Starts at the highest byte wanted and drops anything above it: 500000 in three bytes is 07 A1
  // 20.
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutLittleEndian(SmfBytes& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void Append(SmfBytes& out, const SmfBytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

}  // namespace

SmfBytes VarLen(uint32_t v) {
  // Groups of seven bits are collected lowest first and then reversed. The first one has its high
  // bit clear because it ends up last, where it closes the number. 200 gives 48, then 81, and is
  // returned as 81 48; 0 gives a single zero byte.
  SmfBytes reversed{static_cast<uint8_t>(v & 0x7F)};
  while ((v >>= 7) != 0) reversed.push_back(static_cast<uint8_t>(0x80 | (v & 0x7F)));
  return SmfBytes(reversed.rbegin(), reversed.rend());
}

TSmfTrackWriter& TSmfTrackWriter::Raw(const SmfBytes& bytes) {
  Append(Out, bytes);
  return *this;
}

TSmfTrackWriter& TSmfTrackWriter::Event(uint32_t delta, const SmfBytes& bytes) {
  Append(Out, VarLen(delta));
  return Raw(bytes);
}

TSmfTrackWriter& TSmfTrackWriter::NoteOn(uint32_t delta, int channel, int key, int velocity) {
  // The channel must be 0 to 15, as higher bits would run into the event type in the upper half of
  // the status byte.
  return Event(delta, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key),
                       static_cast<uint8_t>(velocity)});
}

TSmfTrackWriter& TSmfTrackWriter::NoteOff(uint32_t delta, int channel, int key, int velocity) {
  return Event(delta, {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key),
                       static_cast<uint8_t>(velocity)});
}

TSmfTrackWriter& TSmfTrackWriter::Meta(uint32_t delta, int type, const SmfBytes& data) {
  SmfBytes event{0xFF, static_cast<uint8_t>(type)};
  Append(event, VarLen(static_cast<uint32_t>(data.size())));
  Append(event, data);
  return Event(delta, event);
}

TSmfTrackWriter& TSmfTrackWriter::Text(uint32_t delta, int type, const std::string& text) {
  return Meta(delta, type, SmfBytes(text.begin(), text.end()));
}

TSmfTrackWriter& TSmfTrackWriter::Tempo(uint32_t delta, uint32_t microsecondsPerQuarter) {
  SmfBytes data;
  PutBigEndian(data, microsecondsPerQuarter, 3);
  return Meta(delta, 0x51, data);
}

TSmfTrackWriter& TSmfTrackWriter::SysEx(uint32_t delta, const SmfBytes& dataAfterF0) {
  // The stored length covers only the data after F0, so a closing F7 has to be part of what the
  // caller passes.
  SmfBytes event{0xF0};
  Append(event, VarLen(static_cast<uint32_t>(dataAfterF0.size())));
  Append(event, dataAfterF0);
  return Event(delta, event);
}

TSmfTrackWriter& TSmfTrackWriter::EndOfTrack(uint32_t delta) {
  // Gives FF 2F 00 after the delta time. WriteSmf does not add this event, so a well-formed track
  // needs this call last.
  return Meta(delta, 0x2F, {});
}

SmfBytes SmfChunk(const char* name, const SmfBytes& body, int64_t lengthOverride) {
  // Exactly four characters are read, so name must have at least that many.
  SmfBytes out(name, name + 4);
  // An override of 0 or more replaces only the stored length; the whole body still follows.
  PutBigEndian(out,
               static_cast<uint32_t>(lengthOverride >= 0 ? lengthOverride
                                                         : static_cast<int64_t>(body.size())),
               4);
  Append(out, body);
  return out;
}

SmfBytes SmfHeader(int format, int tracks, int division) {
  SmfBytes body;
  PutBigEndian(body, static_cast<uint32_t>(format), 2);
  PutBigEndian(body, static_cast<uint32_t>(tracks), 2);
  PutBigEndian(body, static_cast<uint32_t>(division), 2);
  return SmfChunk("MThd", body);
}

SmfBytes WriteSmf(int format, int division, const std::vector<SmfBytes>& tracks) {
  SmfBytes out = SmfHeader(format, static_cast<int>(tracks.size()), division);
  for (const SmfBytes& track : tracks) Append(out, SmfChunk("MTrk", track));
  return out;
}

SmfBytes WrapRmid(const SmfBytes& smf) {
  SmfBytes out{'R', 'I', 'F', 'F'};
  // The outer size also counts RMID, data and the inner length, four bytes each: a file of 100
  // bytes stores 112 here and 100 below.
  PutLittleEndian(out, static_cast<uint32_t>(smf.size() + 12));
  Append(out, {'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'});
  PutLittleEndian(out, static_cast<uint32_t>(smf.size()));
  Append(out, smf);
  return out;
}

}  // namespace ql::test
