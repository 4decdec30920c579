#pragma once

namespace ql {

constexpr int kCurrentFormatRevision = 15;

// What the record readers of one song file share while it loads, passed to each of them:
// the file's format revision, which lays out every record, and how deep the chord records
// being read are held inside each other.
struct TReadContext {
  int Revision = kCurrentFormatRevision;
  int Nesting = 0;
};

}  // namespace ql
