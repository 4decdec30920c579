#include "songfile/format_revision.h"

namespace ql {

// One load at a time, on one thread: the record readers share this value.
int g_currentFormatRevision = kCurrentFormatRevision;

}  // namespace ql
