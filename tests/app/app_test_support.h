/*
 * Points XDG_CONFIG_HOME at a temporary directory while the object lives, so that a test's
 * settings stay apart from the user's. The destructor puts the earlier value back, so nested homes
 * must end in reverse order of creation.
 */
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace ql::test {

// A test's own configuration home: the settings file lives under it for the test's life.
class TConfigHome {
 public:
  TConfigHome() {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // An unset variable is restored as an empty one, which the XDG rules treat alike.
    Previous = old ? old : "";
    setenv("XDG_CONFIG_HOME", Dir.path().c_str(), 1);
  }
  TConfigHome(const TConfigHome&) = delete;
  TConfigHome& operator=(const TConfigHome&) = delete;
  ~TConfigHome() { setenv("XDG_CONFIG_HOME", Previous.c_str(), 1); }

  std::string SettingsPath() const { return Dir.File("qlplayer/qlplayer.ini"); }
  std::string Dir_() const { return Dir.path().string(); }
  const TTempDir& Temp() const { return Dir; }

  void WriteSettings(const std::string& text) const {
    // An ofstream creates the file but not its folder.
    std::filesystem::create_directories(Dir.path() / "qlplayer");
    std::ofstream(SettingsPath(), std::ios::binary) << text;
  }
  std::string ReadSettings() const {
    std::ifstream in(SettingsPath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  TTempDir Dir;
  std::string Previous;
};

}  // namespace ql::test
