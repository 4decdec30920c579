#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/open_for_command.h"
#include "cli/standard_output.h"
#include "session/song_buffer.h"

namespace ql::cli {

namespace {

// Up to a million lines: they are formatted into one buffer and written in large pieces.
class TLineOut {
 public:
  ~TLineOut() { Flush(); }

  void Number(long long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Text.append(digits, end);
  }
  void Append(std::string_view text) { Text.append(text); }
  void EndLine() {
    Text.push_back('\n');
    if (Text.size() >= kChunk) Flush();
  }
  void Flush() {
    if (!Text.empty()) WriteOut(Text);
    Text.clear();
  }

 private:
  static constexpr std::size_t kChunk = 1 << 16;
  std::string Text;
};

void PrintEvents(const TMidiSongEventBuf& events) {
  TLineOut out;
  const int count = events.Count();
  for (int i = 0; i < count; ++i) {
    const TMidiEvent event = events.EventAt(i);
    out.Number(event.Time);
    out.Append(" ");
    out.Number(event.Kind());
    out.Append(" ");
    out.Number(event.Port());
    for (const uint8_t byte : event.Payload) {
      out.Append(" ");
      out.Number(byte);
    }
    out.EndLine();
  }
  out.Append("# events ");
  out.Number(count);
  out.Append(" overflow ");
  out.Number(events.Overflowed() ? 1 : 0);
  out.EndLine();
}

}  // namespace

int EventsCommand(const std::vector<std::string>& args) {
  static const TCommandSyntax kSyntax{
      .Command = "events",
      .Arguments = "FILE",
      .Help = "the song's event buffer, one event a line: time, kind, port, bytes\n",
      .Options = {},
      .MinFiles = 1,
      .MaxFiles = 1};
  const TCommandLine line(kSyntax, args);
  if (line.Done()) return line.Exit();
  const auto events = NewSongBuffer();
  if (!OpenForCommand(line.Files()[0], {.Notation = false, .Events = events.get()}).Opened())
    return kExitUnusable;
  PrintEvents(*events);
  return kExitOk;  // whether standard output took it all, main tells
}

}  // namespace ql::cli
