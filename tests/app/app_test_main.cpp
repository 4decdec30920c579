#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "display/qt/music_font_files.h"
#include "display/qt/qt_draw_context.h"
#include "support/temp_dir.h"

// Every test runs on the offscreen platform with its settings in a private directory, so
// that no test reads or changes the settings of the person running them.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ql::test::TTempDir config;
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  QApplication app(argc, argv);
  ql::InstallQtDrawDevice();
  ql::RegisterMusicFont();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
