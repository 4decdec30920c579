#pragma once

#include <string>
#include <vector>

namespace ql {

inline constexpr const char* kMusicFontFile = "qlcv15.ttf";

// Where the program looks for its music font: its data directory (share/qlplayer under an
// installed program's prefix, the build's data folder for a program of the build tree).
std::vector<std::string> MusicFontSearchDirs();

// Makes the music font available to this process from the first directory that has it.
// True when the font is registered (now or before); false when no file was found or Qt
// refused it. Needs a QGuiApplication.
bool RegisterMusicFont();
bool RegisterMusicFontFile(const std::string& path);

// Takes back what RegisterMusicFont registered, so that the program sees no music font.
void UnregisterMusicFont();

}  // namespace ql
