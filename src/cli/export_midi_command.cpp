#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/file_batch.h"
#include "cli/open_for_command.h"
#include "cli/practice_options.h"
#include "midirecords/song_ticks.h"
#include "platform/output_file.h"
#include "session/song_buffer.h"

namespace ql::cli {

namespace {

using TBytes = std::vector<uint8_t>;

// The largest delta time a variable-length quantity holds (four bytes of seven bits).
constexpr int64_t kMaxDelta = 0x0FFFFFFF;

void PutBigEndian(TBytes& out, uint32_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
    out.push_back(static_cast<uint8_t>(value >> shift));
}

// One track chunk's events, each at an absolute time no earlier than the one before.
class TTrack {
 public:
  void Message(int64_t time, std::initializer_list<uint8_t> bytes) {
    Delta(time);
    Data.insert(Data.end(), bytes);
  }
  void Meta(int64_t time, uint8_t type, std::initializer_list<uint8_t> data) {
    Delta(time);
    Data.push_back(0xFF);
    Data.push_back(type);
    Data.push_back(static_cast<uint8_t>(data.size()));
    Data.insert(Data.end(), data);
  }
  void AppendChunk(int64_t end, TBytes& out) {
    Meta(std::max(end, Last), 0x2F, {});
    const char tag[] = {'M', 'T', 'r', 'k'};
    out.insert(out.end(), tag, tag + 4);
    PutBigEndian(out, static_cast<uint32_t>(Data.size()), 4);
    out.insert(out.end(), Data.begin(), Data.end());
  }

 private:
  void Delta(int64_t time) {
    int64_t delta = time - Last;
    Last = time;
    // A gap wider than one delta can say is bridged by empty text events, which no
    // player acts on.
    for (; delta > kMaxDelta; delta -= kMaxDelta) {
      PutQuantity(kMaxDelta);
      Data.insert(Data.end(), {0xFF, 0x01, 0x00});
    }
    PutQuantity(delta);
  }
  void PutQuantity(int64_t value) {
    uint8_t groups[4];
    int count = 0;
    do {
      groups[count++] = static_cast<uint8_t>(value & 0x7F);
      value >>= 7;
    } while (value > 0);
    while (count > 1) Data.push_back(static_cast<uint8_t>(groups[--count] | 0x80));
    Data.push_back(groups[0]);
  }

  TBytes Data;
  int64_t Last = 0;
};

// Data bytes of a channel message of the given status; none for what is no channel
// message.
int DataBytes(uint8_t status) {
  switch (status & 0xF0) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
    case 0xE0:
      return 2;
    case 0xC0:
    case 0xD0:
      return 1;
    default:
      return 0;
  }
}

// The buffer as a format 1 file: the signatures and tempos in track 0, each port's
// messages in a track of their own. The engine holds the song clock still during a pause,
// so in the file a pause moves everything after it later by its length; every track then
// lasts to the end of the song, a pause at the very end included.
TBytes MidiFileImage(const TMidiSongEventBuf& events) {
  TTrack conductor;
  std::map<int, TTrack> ports;
  int64_t shift = 0;
  int64_t end = 0;
  const int count = events.Count();
  for (int i = 0; i < count; ++i) {
    const TMidiEvent event = events.EventAt(i);
    const int64_t time = std::max<int64_t>(event.Time, 0) + shift;
    switch (event.Kind()) {
      case kMidiChannelMessage: {
        const int data = DataBytes(event.Status());
        if (data == 0) break;  // a file's tracks cannot carry it as it is
        auto [entry, added] = ports.try_emplace(event.Port());
        TTrack& track = entry->second;
        if (added) track.Meta(0, 0x21, {static_cast<uint8_t>(event.Port())});
        // The top bit would turn a data byte into a status byte in the file.
        const auto data1 = static_cast<uint8_t>(event.Data1() & 0x7F);
        const auto data2 = static_cast<uint8_t>(event.Data2() & 0x7F);
        if (data == 1)
          track.Message(time, {event.Status(), data1});
        else
          track.Message(time, {event.Status(), data1, data2});
        break;
      }
      case kMidiTempo: {
        const uint32_t us = event.TempoMicroseconds();
        conductor.Meta(time, 0x51,
                       {static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8),
                        static_cast<uint8_t>(us)});
        break;
      }
      case kMidiTimeSignature:
        // 24 MIDI clocks per metronome click and 8 thirty-seconds per quarter: the values
        // every file gives when it has nothing else to say.
        conductor.Meta(time, 0x58, {event.Payload[0], event.Payload[1], 24, 8});
        break;
      case kMidiKeySignature: {
        const int sharps = std::clamp(event.KeySharps(), -7, 7);
        conductor.Meta(time, 0x59,
                       {static_cast<uint8_t>(static_cast<int8_t>(sharps)),
                        static_cast<uint8_t>(event.KeyMinor() ? 1 : 0)});
        break;
      }
      case kMidiPause:
        shift += static_cast<int64_t>(event.PauseValue()) * kTicksPerQuarter;
        break;
      default:
        break;
    }
    end = std::max(end, std::max<int64_t>(event.Time, 0) + shift);
  }

  TBytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
  PutBigEndian(out, static_cast<uint32_t>(1 + ports.size()), 2);
  PutBigEndian(out, kTicksPerQuarter, 2);  // the song's own tick: times carry over unchanged
  conductor.AppendChunk(end, out);
  for (auto& [port, track] : ports) track.AppendChunk(end, out);
  return out;
}

}  // namespace

int ExportMidiCommand(const std::vector<std::string>& args) {
  static const std::string kHelp =
      std::string(
          "the song's event buffer as a standard MIDI file; OUT may be - (standard output);\n"
          "with practice options, what would be played\n"
          "  -o, --output-dir DIR      one DIR/NAME.mid for each FILE\n"
          "      --output-pattern PAT  one output for each FILE named by PAT: %n its name\n"
          "                            without extension, %f with it, %i its number, %% a %\n"
          "      --jobs N              work on N files at once (else as many as there are\n"
          "                            cores)\n") +
      kPracticeHelp;
  static const TCommandSyntax kSyntax{
      .Command = "export-midi",
      .Arguments =
          "FILE OUT.mid | -o DIR FILE... | --output-pattern PATTERN FILE... "
          "[practice options]",
      .Help = kHelp.c_str(),
      .Options = WithPracticeOptions({kOutputDirOption, kOutputPatternOption, kJobsOption}),
      .MinFiles = 1,
      .MaxFiles = kAnyFileCount};
  const TCommandLine line(kSyntax, args);
  if (line.Done()) return line.Exit();
  const auto practice = ReadPracticeOptions(line, false);
  if (!practice) return kExitUsage;
  int jobs = 1;
  if (const int done = ParseJobs(line, jobs); done != kGoOn) return done;
  TBatch batch;
  if (const int done = PlanOutputs(line, "mid", batch); done != kGoOn) return done;
  return ForEachFile(
      batch.Inputs.size(),
      [&batch, &practice](std::size_t i) -> int {
        const std::string& outPath = batch.Outputs[i];
        TPractisedSong song;
        if (const int opened =
                OpenPractised("export-midi", batch.Inputs[i], *practice, false, song);
            opened != kExitOk)
          return opened;
        const TBytes image = MidiFileImage(*song.Events);
        TOutputFile out;
        if (!out.Open(outPath) || !out.Write(image.data(), image.size()) || !out.Commit()) {
          std::fprintf(stderr, "qlplayer-cli: %s: %s\n", outPath.c_str(), out.Error().c_str());
          return kExitUnusable;
        }
        return kExitOk;
      },
      jobs);
}

}  // namespace ql::cli
