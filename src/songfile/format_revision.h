#pragma once

namespace ql {

constexpr int kCurrentFormatRevision = 15;

// The format revision of the song file being loaded, consulted by every record reader.
// Outside a load it is the current revision.
int CurrentFormatRevision();
void SetCurrentFormatRevision(int revision);

// Puts the current revision back when a load ends, whichever way it ends.
class TFormatRevisionScope {
 public:
  TFormatRevisionScope() = default;
  TFormatRevisionScope(const TFormatRevisionScope&) = delete;
  TFormatRevisionScope& operator=(const TFormatRevisionScope&) = delete;
  ~TFormatRevisionScope() { SetCurrentFormatRevision(kCurrentFormatRevision); }
};

}  // namespace ql
