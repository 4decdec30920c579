/*
 * Registers the music font with Qt, keeping its id in one process-wide variable that registering
 * tests first and unregistering resets.
 */
#include "display/qt/music_font_files.h"

#include <QFontDatabase>
#include <QString>

#include <filesystem>
#include <system_error>

#include "platform/program_files.h"

namespace ql {

namespace {

// Negative means none; addApplicationFont also returns -1 on failure, so a refused file leaves the
// next directory to be tried.
int g_font_id = -1;

}  // namespace

std::vector<std::string> MusicFontSearchDirs() {
  const std::string data = ProgramFiles().DataDir;
  if (data.empty()) return {};
  return {data};
}

bool RegisterMusicFontFile(const std::string& path) {
  // Once a font is registered, path is not looked at, even if it differs.
  if (g_font_id >= 0) return true;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  g_font_id = QFontDatabase::addApplicationFont(QString::fromStdString(path));
  return g_font_id >= 0;
}

bool RegisterMusicFont() {
  if (g_font_id >= 0) return true;
  for (const std::string& dir : MusicFontSearchDirs())
    if (RegisterMusicFontFile(dir + "/" + kMusicFontFile)) return true;
  return false;
}

void UnregisterMusicFont() {
  if (g_font_id < 0) return;
  QFontDatabase::removeApplicationFont(g_font_id);
  g_font_id = -1;
}

}  // namespace ql
