#include "cli/open_for_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/full_path.h"
#include "platform/ui_services.h"
#include "session/file_kind.h"

namespace ql::cli {

namespace {

bool Verbose = false;

void ReportReading(const std::string& path, const TSMFData& midi) {
  if (Verbose) {
    for (const std::string& line : midi.ReaderLines)
      std::fprintf(stderr, "qlplayer-cli: %s: %s\n", path.c_str(), line.c_str());
    const auto kept = static_cast<int>(midi.ReaderLines.size());
    if (midi.ReportCount > kept)
      std::fprintf(stderr, "qlplayer-cli: %s: and %d more problems\n", path.c_str(),
                   midi.ReportCount - kept);
  }
  if (midi.HeaderFound && midi.ReadInPart)
    std::fprintf(stderr, "qlplayer-cli: %s: damaged; only part of it could be read%s\n",
                 path.c_str(), Verbose ? "" : " (--verbose lists the problems)");
}

// While a file opens, the player's messages about it read "qlplayer-cli: FILE: message", as
// every other complaint of the tool does; the rest goes to the terminal's front end as it is.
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
    // The player names the file in full in the caption or as the text; the other half is
    // the message, and the file is named as the person typed it.
    const auto named = [&](const std::string& s) { return s == Path || s == FullPath(Path); };
    const std::string said = named(text)       ? caption
                             : named(caption)  ? text
                             : caption.empty() ? text
                                               : text + " (" + caption + ")";
    return Terminal.ShowMessage("qlplayer-cli: " + Path + ": " + said, "", kind);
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
};

// The system's reason why the file cannot be read at all, or none when it can.
int UnreadableReason(const std::string& path) {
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
    const TFileMessages messages(Ui(), path);
    opened = OpenFile(path, request);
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
