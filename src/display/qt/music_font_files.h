#pragma once

#include <string>
#include <vector>

namespace ql {

inline constexpr const char* kMusicFontFile = "qlcv15.ttf";

// Where the program looks for its music font, in order: the data directory beside the
// program (share/qlplayer next to bin/), the build tree's, then the install prefix's.
std::vector<std::string> MusicFontSearchDirs();

// Makes the music font available to this process from the first directory that has it.
// True when the font is registered (now or before); false when no file was found or Qt
// refused it. Needs a QGuiApplication.
bool RegisterMusicFont();
bool RegisterMusicFontFile(const std::string& path);

// Takes back what RegisterMusicFont registered, so that the program sees no music font.
void UnregisterMusicFont();

}  // namespace ql
