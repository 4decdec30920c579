#include "app/file_history.h"

#include "app/settings/sys_info.h"

namespace ql {

namespace {

constexpr char kSection[] = "FileHistory";

std::string Key(const char* name, int number) {
  return name + std::to_string(number);
}

}  // namespace

void TFileHistory::Load() {
  // Another copy may have changed the file since it was last read.
  Settings.Flush();
  Read();
}

void TFileHistory::Save() {
  Settings.Change([this] { Write(); });
}

void TFileHistory::Add(const std::string& path, const std::string& title) {
  // Cut to fit, the name would lead to another file or to a folder.
  if (path.empty() || path.size() > kHistoryTextSize - 1) return;
  // Read, changed and written while other copies wait, so that none loses what another added.
  Settings.Change([&] {
    Read();
    std::size_t i = 0;
    // Linux file names differ by case, so "Song.qlc" and "song.qlc" are two entries.
    while (i < kHistorySize - 1 && Items[i].Used() && Items[i].FileName != path) ++i;
    for (; i > 0; --i) Items[i] = Items[i - 1];
    Items[0].FileName = path;
    Items[0].Title = title.substr(0, kHistoryTextSize - 1);
    Write();
  });
}

void TFileHistory::Clear() {
  Settings.Change([this] {
    for (THistoryEntry& entry : Items) entry = {};
    Write();
  });
}

void TFileHistory::Read() {
  for (int i = 1; i <= kHistorySize; ++i) {
    THistoryEntry& entry = Items[static_cast<std::size_t>(i - 1)];
    entry.Title = Settings.ReadString(kSection, Key("Title", i), "", kHistoryTextSize);
    // Read one byte longer than a name may be: a name written too long by hand, cut, would
    // lead to another file, so it is no entry.
    entry.FileName = Settings.ReadString(kSection, Key("Name", i), "", kHistoryTextSize + 1);
    if (entry.FileName.size() > kHistoryTextSize - 1) entry = {};
  }
}

void TFileHistory::Write() {
  for (int i = 1; i <= kHistorySize; ++i) {
    const THistoryEntry& entry = Items[static_cast<std::size_t>(i - 1)];
    Settings.WriteString(kSection, Key("Title", i), entry.Title);
    Settings.WriteString(kSection, Key("Name", i), entry.FileName);
  }
}

int TFileHistory::Count() const {
  int count = 0;
  while (count < kHistorySize && Items[static_cast<std::size_t>(count)].Used()) ++count;
  return count;
}

}  // namespace ql
