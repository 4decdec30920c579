/*
 * Keeps a list of song files and their setups, latest first, as numbered pairs of settings
 * entries. A lookup scans the list; remembering a file reads the list, moves or drops that file
 * and rewrites the section, all within one Change call so that another running copy cannot write
 * in between.
 */
#include "app/practice_memory.h"

#include <utility>
#include <vector>

#include "app/settings/sys_info.h"

namespace ql {

namespace {

constexpr char kSection[] = "PracticeSetups";
constexpr std::size_t kTextSize = 4096;

using TEntries = std::vector<std::pair<std::string, std::string>>;

TEntries ReadEntries(TSysInfo& settings) {
  TEntries entries;
  for (int i = 1; i <= kRememberedSetups; ++i) {
    std::string file = settings.ReadString(kSection, "File" + std::to_string(i), "", kTextSize);
    // Numbers run from 1 without gaps: the first empty name ends the list, and entries after it
    // are not read.
    if (file.empty()) break;
    entries.emplace_back(std::move(file),
                         settings.ReadString(kSection, "Setup" + std::to_string(i), "", kTextSize));
  }
  return entries;
}

void WriteEntries(TSysInfo& settings, const TEntries& entries) {
  // Removes the whole section first. Otherwise, going from three entries to two would leave File3
  // behind, to be read as a live entry.
  settings.WriteString(kSection, std::nullopt, std::nullopt);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    settings.WriteString(kSection, "File" + std::to_string(i + 1), entries[i].first);
    settings.WriteString(kSection, "Setup" + std::to_string(i + 1), entries[i].second);
  }
}

}  // namespace

std::optional<std::string> TPracticeMemory::SetupOf(const std::string& path) {
  for (const auto& [file, setup] : ReadEntries(Settings))
    if (file == path) return setup;
  return std::nullopt;
}

void TPracticeMemory::Remember(const std::string& path, const std::optional<std::string>& setup) {
  // A longer name would be cut on reading and name another file.
  if (path.empty() || path.size() >= kTextSize) return;
  Settings.Change([&] {
    TEntries entries = ReadEntries(Settings);
    // Erased before the insert, so a file has one entry and moves to the top. With 50 others
    // stored, a new file makes 51 and the last is dropped.
    std::erase_if(entries, [&path](const auto& entry) { return entry.first == path; });
    if (setup) entries.insert(entries.begin(), {path, *setup});
    if (entries.size() > static_cast<std::size_t>(kRememberedSetups))
      entries.resize(kRememberedSetups);
    WriteEntries(Settings, entries);
  });
}

}  // namespace ql
