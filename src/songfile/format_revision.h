#pragma once

namespace ql {

constexpr int kCurrentFormatRevision = 15;

// The format revision of the song file being loaded, consulted by every record reader.
// Outside a load it is the current revision.
// Every field reader asks for it, so it is read inline.
extern int g_currentFormatRevision;
inline int CurrentFormatRevision() {
  return g_currentFormatRevision;
}
inline void SetCurrentFormatRevision(int revision) {
  g_currentFormatRevision = revision;
}

// Puts the current revision back when a load ends, whichever way it ends.
class TFormatRevisionScope {
 public:
  TFormatRevisionScope() = default;
  TFormatRevisionScope(const TFormatRevisionScope&) = delete;
  TFormatRevisionScope& operator=(const TFormatRevisionScope&) = delete;
  ~TFormatRevisionScope() { SetCurrentFormatRevision(kCurrentFormatRevision); }
};

}  // namespace ql
