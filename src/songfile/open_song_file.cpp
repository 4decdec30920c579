#include "songfile/open_song_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "notation/audit.h"
#include "platform/base_name.h"
#include "platform/full_path.h"
#include "platform/temp_file.h"
#include "platform/ui_services.h"
#include "songfile/song_reader.h"
#include "songfile/text_repair.h"

namespace ql {

std::string VersionText(const TLoadInfo& info) {
  // The high byte is the major number and the low byte the minor, without zero padding: 326 is
  // 0x0146, so it prints as 1.70.
  char text[64];
  std::snprintf(text, sizeof text, "%d.%d", (info.WriterVersion >> 8) & 0xFF,
                info.WriterVersion & 0xFF);
  std::string version = text;
  // The release number is not stored in song files; the player has always shown 1.
  if (info.WriterReleaseKind == 0) version += " Preview 1";
  if (info.WriterReleaseKind == 1) version += " Beta 1";
  return version;
}

namespace {

// Why a song file could not be used: the system's reason when it cannot be read at all, else
// what the load found.
std::string CouldNotOpenReason(const std::string& path, int status) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) return "No such file";
    if (error == EACCES) return "Permission denied";
    return std::strerror(error);
  }
  struct stat info {};
  const bool folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
  ::close(fd);
  if (folder) return "A folder, not a file";
  switch (status) {
    case kLoadEmptyFile:
      return "The file is empty";
    case kLoadBadFileKind:
      return "A file of another kind, not a song";
    case kLoadUnknownProduct:
      return "Written by a program this player does not know";
    case kLoadDamaged:
      return "The file is damaged";
    default:
      return "Not a song file";
  }
}

}  // namespace

TOpenedSong OpenSongFile(const std::string& path, const std::string& shownPath) {
  const std::string& shown = shownPath.empty() ? path : shownPath;
  TOpenedSong opened;
  opened.Score = LoadSong(path.c_str(), opened.Info);

  const int status = opened.Info.Status;
  if ((status == kLoadNotSongFile || status == kLoadDamaged) &&
      LooksTextTransferred(path.c_str())) {
    const std::string question =
        "File: " + BaseName(shown) +
        "\n\nThis binary file appears to have been improperly treated as an ASCII file. Would "
        "you like this program to attempt an automatic recovery of this file?";
    if (Ui().ShowMessage(question, "Improper File Translation", TMessageKind::Question)) {
      opened.Score.reset();
      TTempFile copy;
      if (copy.ok() && RepairTextTransfer(path.c_str(), copy.path().c_str())) {
        opened.Score = LoadSong(copy.path().c_str(), opened.Info);
        opened.Repaired = true;
      }
    }
  }

  const bool loaded =
      opened.Info.Status == kLoadComplete || opened.Info.Status == kLoadOlderRevision;
  if (loaded && opened.Score) {
    AuditScore(*opened.Score, true);
    return opened;
  }

  if (opened.Info.Status == kLoadNewerFormat)
    Ui().ShowMessage("File uses new format", VersionText(opened.Info), TMessageKind::Plain);
  else
    Ui().ShowMessage(FullPath(shown) + "\n" + CouldNotOpenReason(path, opened.Info.Status),
                     "Error - Could not open", TMessageKind::Plain);
  opened.Score.reset();
  return opened;
}

}  // namespace ql
