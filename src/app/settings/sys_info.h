#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSettings;
class QVariant;

namespace ql {

// The one settings store of the program, the stack of status-bar texts and the system
// version. Settings live in an INI file, $XDG_CONFIG_HOME/qlplayer/<file> (~/.config when
// the variable is unset), read and written through QSettings: it writes a whole new file
// and renames it over the old one, so a copy killed at any moment leaves the old file or the
// new one. Changes are made under a lock file beside it ("<file>.change.lock"), held from
// the reading of the file to the writing of the change, so that of several running copies
// changing it at once none loses what another wrote.
class TSysInfo {
 public:
  TSysInfo();
  ~TSysInfo();
  TSysInfo(const TSysInfo&) = delete;
  TSysInfo& operator=(const TSysInfo&) = delete;

  // The NT family's version 4.0: this system has a new shell and is not the 95 family.
  static constexpr uint32_t kFixedVersion = 0x00000004;

  void SetIdentity(const std::string& company, const std::string& file);
  const std::string& CompanyName() const { return Company; }
  const std::string& SettingsFile() const { return FileName; }
  // The full path of the settings file.
  std::string SettingsPath() const;

  // Settings never report errors: a missing file, section or key reads as the default,
  // and writes that the system refuses are dropped.
  int ReadInt(const std::string& section, const std::string& key, int defaultValue);
  // Truncated to size - 1 bytes, as a buffer of that size would hold it.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue, std::size_t size);
  // Reads length bytes stored as 2 x length hexadecimal digits; a value of any other
  // form gives the default bytes (and length), or 0 when no default is given.
  int ReadBinary(const std::string& section, const std::string& key, const uint8_t* defaultBytes,
                 uint8_t* buffer, int length);
  void WriteInt(const std::string& section, const std::string& key, int value);
  // No key removes the section; no value removes the key.
  void WriteString(const std::string& section, const std::optional<std::string>& key,
                   const std::optional<std::string>& value);
  void WriteBinary(const std::string& section, const std::string& key, const uint8_t* bytes,
                   int length);
  // Writes what was changed and takes in what other copies wrote meanwhile.
  void Flush();
  // Runs change with the file to this copy: other copies' changes wait, the file is read
  // afresh before change reads it, and what change writes is on disk before they go on.
  void Change(const std::function<void()>& change);

  // Status texts: the top of the stack is what the status bar shows.
  using TStatusShower = std::function<void(const std::string& text, bool repaintNow)>;
  void SetStatusShower(TStatusShower shower);
  void PushStatus(const std::string& text);
  void PopStatus();  // the bottom text is never removed
  std::string TopStatus() const;
  void ClearStatus() { StatusStack.clear(); }
  std::size_t StatusDepth() const { return StatusStack.size(); }

  uint32_t Version = kFixedVersion;
  bool IsNewShell() const { return (Version & 0xFF) > 3; }
  bool IsNT() const { return (Version & 0x80000000u) == 0; }
  bool IsWin95Family() const { return IsNewShell() && !IsNT(); }

 private:
  QSettings* Store();  // none when the file is left alone
  QVariant Value(const std::string& section, const std::string& key);
  void SyncAfresh(QSettings& store);
  void ShowTop(bool repaintNow);

  std::string Company;
  std::string FileName;
  // A settings file this large is no file of ours: it is read as empty and never written.
  static constexpr std::uintmax_t kLargestSettingsFile = 4 << 20;

  std::unique_ptr<QSettings> Settings;
  bool Ignored = false;
  bool Changing = false;
  // The file as this copy last wrote or read it; empty before the first change.
  std::string SyncedStamp;
  std::vector<std::string> StatusStack;
  TStatusShower Shower;
};

// The process-wide store.
TSysInfo& SysInfo();

}  // namespace ql
