#include "songfile/format_revision.h"

namespace ql {

namespace {
// One load at a time, on one thread: the record readers share this value.
int g_currentFormatRevision = kCurrentFormatRevision;
}  // namespace

int CurrentFormatRevision() {
  return g_currentFormatRevision;
}

void SetCurrentFormatRevision(int revision) {
  g_currentFormatRevision = revision;
}

}  // namespace ql
