#pragma once

// Finding and loading the MIDI engine library at run time. Nothing links it, so a program
// without it still starts, and says why it cannot play when asked to.

#include <string>

namespace ql {

constexpr char kQLMidiLibraryFile[] = "libqlmid32b.so";

// The library in the program's own library folder (<prefix>/lib/qlplayer when installed, the
// build's folder for a program of the build tree), by its versioned name; null when it does
// not load.
void* OpenEngineLibrary();
// Loads the library at path (a bare name goes through the loader's search path).
void* OpenEngineLibraryAt(const std::string& path);

}  // namespace ql
