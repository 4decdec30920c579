#include "cli/open_for_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/full_path.h"
#include "platform/ui_services.h"
#include "session/file_kind.h"

namespace ql::cli {

namespace {

bool Verbose = false;

// The reader's first error, "Error[OFFSET]: text", as "text at byte OFFSET"; empty when
// it kept none. The first is the one that cut the reading short: an error ends it.
std::string FirstError(const TSMFData& midi) {
  constexpr std::string_view kError = "Error[";
  for (const std::string& line : midi.ReaderLines) {
    if (!line.starts_with(kError)) continue;
    const auto close = line.find("]: ", kError.size());
    if (close == std::string::npos) return line;
    return line.substr(close + 3) + " at byte " + line.substr(kError.size(), close - kError.size());
  }
  return {};
}

void ReportReading(const std::string& path, const TSMFData& midi) {
  if (Verbose) {
    for (const std::string& line : midi.ReaderLines)
      std::fprintf(stderr, "qlplayer-cli: %s: %s\n", path.c_str(), line.c_str());
    const auto kept = static_cast<int>(midi.ReaderLines.size());
    if (midi.ReportCount > kept)
      std::fprintf(stderr, "qlplayer-cli: %s: and %d more problems\n", path.c_str(),
                   midi.ReportCount - kept);
  }
  if (midi.HeaderFound && midi.ReadInPart) {
    const std::string error = FirstError(midi);
    std::fprintf(stderr, "qlplayer-cli: %s: damaged; only part of it could be read%s%s%s\n",
                 path.c_str(), error.empty() ? "" : ": ", error.c_str(),
                 Verbose ? "" : " (--verbose lists every problem)");
  }
}

// While a file opens, the player's messages about it read "qlplayer-cli: FILE: message", as
// every other complaint of the tool does; the rest goes to the terminal's front end as it is.
// They are held until the file is open, when what the reader found can be added to them.
class TFileMessages : public TUiServices {
 public:
  TFileMessages(TUiServices& terminal, const std::string& path) : Terminal(terminal), Path(path) {
    InstallUi(this);
  }
  ~TFileMessages() override { InstallUi(&Terminal); }
  TFileMessages(const TFileMessages&) = delete;
  TFileMessages& operator=(const TFileMessages&) = delete;

  bool ShowMessage(const std::string& text, const std::string& caption,
                   TMessageKind kind) override {
    if (kind == TMessageKind::Question) return Terminal.ShowMessage(text, caption, kind);
    // The player names the file in full in the caption or as the text (its first line, the
    // reason below it); the other half is the message, and the file is named as typed.
    const std::string full = FullPath(Path);
    const auto isFile = [&](const std::string& s) { return s == Path || s == full; };
    const auto firstLine = text.substr(0, text.find('\n'));
    const std::string said = isFile(text)      ? caption
                             : isFile(caption) ? text
                             : caption.empty() ? text
                             : isFile(firstLine) && firstLine.size() < text.size()
                                 ? text.substr(firstLine.size() + 1) + " (" + caption + ")"
                                 : text + " (" + caption + ")";
    Held.push_back({"qlplayer-cli: " + Path + ": " + said, kind});
    return true;
  }
  // Shows the messages held, the reason (when given) after the last of them.
  void Deliver(const std::string& reason) {
    for (std::size_t i = 0; i < Held.size(); ++i) {
      const bool last = i + 1 == Held.size();
      const std::string text =
          last && !reason.empty() ? Held[i].first + " (" + reason + ")" : Held[i].first;
      Terminal.ShowMessage(text, "", Held[i].second);
    }
    Held.clear();
  }
  void BeginWaitCursor() override { Terminal.BeginWaitCursor(); }
  void EndWaitCursor() override { Terminal.EndWaitCursor(); }
  void BeginLongTask(const std::string& title) override { Terminal.BeginLongTask(title); }
  void SetLongTaskText(const std::string& text) override { Terminal.SetLongTaskText(text); }
  void SetLongTaskProgress(int percent) override { Terminal.SetLongTaskProgress(percent); }
  bool LongTaskCancelled() override { return Terminal.LongTaskCancelled(); }
  void EndLongTask() override { Terminal.EndLongTask(); }

 private:
  TUiServices& Terminal;
  const std::string& Path;
  std::vector<std::pair<std::string, TMessageKind>> Held;
};

// The system's reason why the file cannot be read at all, or none when it can. A FIFO is
// not opened to ask: its writer would take that open for the reader's, and write to nobody.
int UnreadableReason(const std::string& path) {
  struct stat named {};
  if (::stat(path.c_str(), &named) == 0 && S_ISFIFO(named.st_mode))
    return ::access(path.c_str(), R_OK) == 0 ? 0 : errno;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat info {};
  const int reason = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
  ::close(fd);
  return reason;
}

}  // namespace

void SetVerbose(bool verbose) {
  Verbose = verbose;
}

TOpenedFile OpenForCommand(const std::string& path, const TOpenRequest& request) {
  // The reader would only say that it could not open the file; the system says why, and the
  // player's own words follow.
  if (const int reason = UnreadableReason(path)) {
    std::fprintf(stderr, "qlplayer-cli: %s: %s (%s)\n", path.c_str(), std::strerror(reason),
                 FileKindOf(path) == TFileKind::MidiFile ? "There was a problem reading the file!"
                                                         : "Error - Could not open");
    TOpenedFile unusable;
    unusable.Result = TOpenResult::Unusable;
    return unusable;
  }
  TOpenedFile opened;
  {
    TFileMessages messages(Ui(), path);
    opened = OpenFile(path, request);
    // A MIDI file that did not open says why in the player's own message about it.
    const bool unread = opened.Midi && !opened.Midi->HeaderFound;
    messages.Deliver(unread ? "not a MIDI file: no MThd header" : "");
  }
  if (opened.Repaired && opened.Opened())
    std::fprintf(stderr, "qlplayer-cli: %s: repaired a copy damaged by a text-mode transfer\n",
                 path.c_str());
  if (opened.Midi) ReportReading(path, *opened.Midi);
  if (opened.Result == TOpenResult::Cancelled)
    std::fprintf(stderr, "qlplayer-cli: the conversion of %s was cancelled\n", path.c_str());
  return opened;
}

}  // namespace ql::cli
