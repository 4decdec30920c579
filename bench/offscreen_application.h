#pragma once

// The Qt application of a benchmark run, on the offscreen platform unless one is named. Made
// once and never destroyed: Qt's own globals go first at exit.

#include <QtGlobal>

template <typename TApplication>
TApplication& OffscreenApplication() {
  static TApplication* app = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qlplayer-bench";
    static char* argv[] = {name, nullptr};
    return new TApplication(argc, argv);
  }();
  return *app;
}
