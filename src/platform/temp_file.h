#pragma once

#include <string>

namespace ql {

// Creates a new empty file only this user can read, in $TMPDIR (default /tmp), with a
// name starting "qlc". Returns its path, or an empty string when none could be made.
std::string MakeTempFile();

// Deletes a file made by MakeTempFile when it goes out of scope, or when SIGINT or SIGTERM
// ends the program first.
class TTempFile {
 public:
  TTempFile();
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  ~TTempFile();

  const std::string& path() const { return Path; }
  bool ok() const { return !Path.empty(); }

 private:
  std::string Path;
};

}  // namespace ql
