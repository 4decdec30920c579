/*
 * Loads the music font into Qt's application fonts at most once at a time. Directories are tried
 * in order until Qt accepts a file, and the id it returns is the shared state that registering and
 * unregistering both test first.
 */
#include "display/qt/music_font_files.h"

#include <QFontDatabase>
#include <QString>

#include <filesystem>
#include <system_error>

namespace ql {

namespace {

// Negative means none registered; Qt also returns -1 for a font it refuses.
int g_font_id = -1;

std::string ProgramDir() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : exe.parent_path().string();
}

}  // namespace

std::vector<std::string> MusicFontSearchDirs() {
  std::vector<std::string> dirs;
  const std::string program = ProgramDir();
  if (!program.empty()) dirs.push_back(program + "/../share/qlplayer");
  dirs.push_back(QL_BUILD_DATA_DIR);
  dirs.push_back(QL_INSTALL_DATA_DIR);
  return dirs;
}

bool RegisterMusicFontFile(const std::string& path) {
  // True here says nothing about path, which goes unchecked.
  if (g_font_id >= 0) return true;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  g_font_id = QFontDatabase::addApplicationFont(QString::fromStdString(path));
  return g_font_id >= 0;
}

bool RegisterMusicFont() {
  if (g_font_id >= 0) return true;
  // A file Qt refuses doesn't end the search.
  for (const std::string& dir : MusicFontSearchDirs())
    if (RegisterMusicFontFile(dir + "/" + kMusicFontFile)) return true;
  return false;
}

void UnregisterMusicFont() {
  if (g_font_id < 0) return;
  QFontDatabase::removeApplicationFont(g_font_id);
  // Lets a later registration search again.
  g_font_id = -1;
}

}  // namespace ql
