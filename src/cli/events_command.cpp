/*
 * Writes a song's event buffer to standard output as text, one event a line, closed by a line with
 * the event count and the overflow flag. EventsCommand reads the options, then gives ForEachFile a
 * function that opens one file with OpenPractised and hands its events to PrintEvents. That
 * formats through a TLineOut, which writes by itself only when a chunk is full, so the rest needs
 * the closing Flush.
 */
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/file_batch.h"
#include "cli/open_for_command.h"
#include "cli/practice_options.h"
#include "cli/standard_output.h"
#include "platform/text_encoding.h"
#include "session/song_buffer.h"

namespace ql::cli {

namespace {

// Up to a million lines: they are formatted into one buffer and written in large pieces.
class TLineOut {
 public:
  void Number(long long value) {
    // The longest long long, "-9223372036854775808", takes 20 characters, so to_chars cannot run
    // out of room. It writes no terminating null, hence the append by range.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Text.append(digits, end);
  }
  void Append(std::string_view text) { Text.append(text); }
  bool EndLine() {
    Text.push_back('\n');
    // Below 65536 bytes nothing is written and the answer is true; from there on the result is
    // that of the write.
    return Text.size() < kChunk || Flush();
  }
  // False once standard output takes no more, so that the caller stops.
  bool Flush() {
    const bool written = WriteOut(Text);
    // Cleared even when the write failed, so the buffer does not grow with text that cannot go
    // out.
    Text.clear();
    return written;
  }

 private:
  static constexpr std::size_t kChunk = 1 << 16;
  std::string Text;
};

void PrintEvents(const TMidiSongEventBuf& events, const std::string* header) {
  TLineOut out;
  if (header) {
    out.Append("# file ");
    out.Append(*header);
    out.EndLine();
  }
  const int count = events.Count();
  for (int i = 0; i < count; ++i) {
    const TMidiEvent event = events.EventAt(i);
    out.Number(event.Time);
    out.Append(" ");
    out.Number(event.Kind());
    out.Append(" ");
    out.Number(event.Port());
    // Bytes are printed in decimal: a payload of 0x90 0x3C 0x40 ends the line with " 144 60 64".
    for (const uint8_t byte : event.Payload) {
      out.Append(" ");
      out.Number(byte);
    }
    // The closing "# events" line is left out here, so its absence marks output that was cut
    // short.
    if (!out.EndLine()) return;
  }
  out.Append("# events ");
  out.Number(count);
  out.Append(" overflow ");
  out.Number(events.Overflowed() ? 1 : 0);
  out.EndLine();
  out.Flush();
}

}  // namespace

int EventsCommand(const std::vector<std::string>& args) {
  static const std::string kHelp =
      std::string(
          "the song's event buffer, one event a line: time, kind, port, bytes; with several\n"
          "files, each file's events follow a line \"# file FILE\"; with practice options,\n"
          "what would be played\n"
          "      --jobs N              work on N files at once (else as many as there are\n"
          "                            cores)\n") +
      kPracticeHelp;
  static const TCommandSyntax kSyntax{.Command = "events",
                                      .Arguments = "FILE... [practice options]",
                                      .Help = kHelp.c_str(),
                                      .Options = WithPracticeOptions({kJobsOption}),
                                      .MinFiles = 1,
                                      .MaxFiles = kAnyFileCount};
  const TCommandLine line(kSyntax, args);
  if (line.Done()) return line.Exit();
  const auto practice = ReadPracticeOptions(line, false);
  if (!practice) return kExitUsage;
  int jobs = 1;
  if (const int done = ParseJobs(line, jobs); done != kGoOn) return done;
  const std::vector<std::string>& files = line.Files();
  return ForEachFile(
      files.size(),
      [&files, &practice](std::size_t i) -> int {
        TPractisedSong song;
        if (const int opened = OpenPractised("events", files[i], *practice, false, song);
            opened != kExitOk)
          return opened;
        const std::string header = TerminalSafe(files[i]);
        // With a single file the header is null and the output starts straight at the first event.
        PrintEvents(*song.Events, files.size() > 1 ? &header : nullptr);
        return kExitOk;  // whether standard output took it all, ForEachFile tells
      },
      jobs);
}

}  // namespace ql::cli
