#pragma once

#include <array>
#include <string>

namespace ql {

class TSysInfo;

// A recently opened file; an entry without a file name is free and ends the list.
struct THistoryEntry {
  std::string FileName;
  std::string Title;

  bool Used() const { return !FileName.empty(); }
};

constexpr int kHistorySize = 10;
constexpr std::size_t kHistoryTextSize = 260;  // with the terminating NUL of the file format

// The file history, kept in the "FileHistory" section of the settings. Every change
// re-reads the file first and writes it back while other running copies wait, so that they
// share one list and none loses an entry another added.
class TFileHistory {
 public:
  explicit TFileHistory(TSysInfo& settings) : Settings(settings) {}

  void Load();
  void Save();
  // Moves the path to the top, from where it stood or else from the first free place;
  // in a full list the oldest entry drops out. A path longer than an entry holds (259 bytes)
  // is left out: cut, it would name another file.
  void Add(const std::string& path, const std::string& title);
  void Clear();

  const std::array<THistoryEntry, kHistorySize>& Entries() const { return Items; }
  int Count() const;

 private:
  void Read();
  void Write();

  TSysInfo& Settings;
  std::array<THistoryEntry, kHistorySize> Items;
};

}  // namespace ql
