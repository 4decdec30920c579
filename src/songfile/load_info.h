#pragma once

namespace ql {

// Result codes of a song load.
enum TLoadStatus : int {
  kLoadEmptyFile = 0,      // fewer than 2 bytes: a new empty score
  kLoadComplete = 1,       // read completely, current revision
  kLoadOlderRevision = 2,  // read completely, an older revision
  kLoadNotSongFile = 3,    // did not open, or not a song file
  kLoadNewerFormat = 4,    // revision above the current one
  kLoadBadFileKind = 5,
  kLoadUnknownProduct = 6,
  kLoadDamaged = 7,  // the body failed part way: the score read so far
};

struct TLoadInfo {
  char ProductName[128] = {};
  int WriterVersion = 0;      // major * 256 + minor
  int WriterReleaseKind = 0;  // 0 preview, 1 beta, 2 release
  int Status = kLoadNotSongFile;
};

}  // namespace ql
