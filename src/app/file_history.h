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
// re-reads the file first, so several running copies share one list.
class TFileHistory {
 public:
  explicit TFileHistory(TSysInfo& settings) : Settings(settings) {}

  void Load();
  void Save();
  // Moves the path to the top, from where it stood or else from the first free place;
  // in a full list the oldest entry drops out.
  void Add(const std::string& path, const std::string& title);
  void Clear();

  const std::array<THistoryEntry, kHistorySize>& Entries() const { return Items; }
  int Count() const;

 private:
  TSysInfo& Settings;
  std::array<THistoryEntry, kHistorySize> Items;
};

}  // namespace ql
