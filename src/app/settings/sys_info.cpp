#include "app/settings/sys_info.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QLockFile>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace ql {

namespace {

QString KeyPath(const std::string& section, const std::string& key) {
  // QSettings takes the part before the first '/' as the INI section.
  return QString::fromStdString(section + "/" + key);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// How long a change waits for another copy's: far longer than any write takes, and short of
// a window frozen for good behind a copy that hangs while it holds the lock.
constexpr auto kChangeLockWait = std::chrono::seconds(10);
// A change takes milliseconds. A lock file older than this was left by a copy that was killed
// before it could write its name into it, which QLockFile can tell only by the file's age.
constexpr int kChangeLockStaleMs = 2000;
constexpr auto kChangeLockPause = std::chrono::milliseconds(2);

// What tells one version of the file from another: a new file is renamed over the old one
// at every write, so its inode changes even when its size and time do not.
std::string FileStamp(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" +
         std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec);
}

// Asked often: QLockFile's own wait doubles its pause from a tenth of a second up, which
// would keep a copy waiting long after the others are done.
void TakeLock(QLockFile& lock) {
  const auto until = std::chrono::steady_clock::now() + kChangeLockWait;
  while (!lock.tryLock(0) && lock.error() == QLockFile::LockFailedError &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(kChangeLockPause);
}

std::string ConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // The XDG rules accept only absolute paths, so a relative or empty value counts as unset.
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config";
}

}  // namespace

TSysInfo::TSysInfo() = default;
TSysInfo::~TSysInfo() = default;

void TSysInfo::SetIdentity(const std::string& company, const std::string& file) {
  Company = company;
  FileName = file;
  // Destroying the QSettings object writes its pending changes to the old file; clearing Ignored
  // lets the new file's size be judged afresh.
  Settings.reset();
  Ignored = false;
}

std::string TSysInfo::SettingsPath() const {
  return ConfigHome() + "/qlplayer/" + (FileName.empty() ? "qlplayer.ini" : FileName);
}

QSettings* TSysInfo::Store() {
  // Ignored is remembered so that the size check and its message are not repeated on each access.
  if (Settings || Ignored) return Settings.get();
  const std::string path = SettingsPath();
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // A file that does not exist yet sets the error code and so goes on to QSettings, as a first run
  // must.
  if (!error && size > kLargestSettingsFile) {
    // Every read and write would take seconds; the file is left as it is.
    std::fprintf(stderr,
                 "qlplayer: %s is %llu bytes, far more than the program ever writes; it is left "
                 "alone and the settings start from their defaults\n",
                 path.c_str(), static_cast<unsigned long long>(size));
    Ignored = true;
  } else {
    Settings = std::make_unique<QSettings>(QString::fromStdString(path), QSettings::IniFormat);
  }
  return Settings.get();
}

std::string TSysInfo::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue, std::size_t size) {
  std::string text = defaultValue;
  const QVariant value = Value(section, key);
  if (value.isValid()) {
    // An unquoted value with a comma reads back as a list; the person meant the text.
    text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(", ").toStdString()
                                                    : value.toString().toStdString();
  }
  // Returning here also keeps size - 1 below from wrapping round to a huge number.
  if (size == 0) return {};
  if (text.size() > size - 1) {
    // Cut before a character, never inside the bytes of one.
    std::size_t cut = size - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    // With size 5, "abcé" has 5 bytes and the cut starts at 4, on the second byte of "é"; it steps
    // back to 3 and leaves "abc".
    text.resize(cut);
  }
  return text;
}

QVariant TSysInfo::Value(const std::string& section, const std::string& key) {
  QSettings* store = Store();
  return store ? store->value(KeyPath(section, key)) : QVariant();
}

int TSysInfo::ReadInt(const std::string& section, const std::string& key, int defaultValue) {
  const QVariant value = Value(section, key);
  if (!value.isValid()) return defaultValue;
  // Leading digits count, as the profile functions read them; a value that has none is
  // not a number at all and gives the default.
  const std::string text = value.toString().toStdString();
  char* end = nullptr;
  const long number = std::strtol(text.c_str(), &end, 10);
  // "12px" reads as 12, while "abc" leaves end at the start of the text and gives the default.
  if (end == text.c_str()) return defaultValue;
  // Checked before the cast, which would change the value: with a 64-bit long, 4294967297 would
  // turn into 1.
  if (number > INT32_MAX || number < INT32_MIN) return defaultValue;
  return static_cast<int>(number);
}

int TSysInfo::ReadBinary(const std::string& section, const std::string& key,
                         const uint8_t* defaultBytes, uint8_t* buffer, int length) {
  // The limit leaves room for one character too many, so an overlong value fails the length test
  // instead of being cut to fit. For 10 bytes it is 22: up to 21 characters come back and exactly
  // 20 are accepted.
  const std::string text = ReadString(section, key, "00", 2 * static_cast<std::size_t>(length) + 2);
  bool good = length > 0 && text.size() == 2 * static_cast<std::size_t>(length);
  // All digits are checked before any byte is stored, so a bad value never leaves the buffer half
  // filled. The length test has made the size even, which keeps i + 1 inside the text.
  for (std::size_t i = 0; good && i < text.size(); i += 2) {
    const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) good = false;
  }
  if (good) {
    for (int i = 0; i < length; ++i)
      buffer[i] = static_cast<uint8_t>(HexDigit(text[2 * static_cast<std::size_t>(i)]) << 4 |
                                       HexDigit(text[2 * static_cast<std::size_t>(i) + 1]));
    return length;
  }
  // The buffer is left untouched in this case, so a caller without defaults must look at the
  // result.
  if (defaultBytes == nullptr) return 0;
  for (int i = 0; i < length; ++i) buffer[i] = defaultBytes[i];
  return length;
}

void TSysInfo::WriteInt(const std::string& section, const std::string& key, int value) {
  if (QSettings* store = Store()) store->setValue(KeyPath(section, key), QString::number(value));
}

void TSysInfo::WriteString(const std::string& section, const std::optional<std::string>& key,
                           const std::optional<std::string>& value) {
  QSettings* store = Store();
  if (store == nullptr) return;
  if (!key) {
    store->remove(QString::fromStdString(section));
  } else if (!value) {
    store->remove(KeyPath(section, *key));
  } else {
    store->setValue(KeyPath(section, *key), QString::fromStdString(*value));
  }
}

void TSysInfo::WriteBinary(const std::string& section, const std::string& key, const uint8_t* bytes,
                           int length) {
  // Longer data is cut to 63 bytes, 126 digits. ReadBinary accepts a value only when its digit
  // count matches, so it must be asked for the length that was stored.
  if (length > 63) length = 63;
  std::string text;
  char pair[3];
  for (int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    text += pair;
  }
  WriteString(section, key, text);
}

void TSysInfo::Flush() {
  Change([] {});
}

void TSysInfo::Change(const std::function<void()>& change) {
  QSettings* store = Store();
  if (Changing || store == nullptr) {
    change();
    return;
  }
  const std::string path = SettingsPath();
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  // QSettings locks "<file>.lock" for each write of its own, so this lock has its own name.
  QLockFile lock(QString::fromStdString(path + ".change.lock"));
  // Where no lock can be made (a folder that cannot be written) no write can be either.
  lock.setStaleLockTime(kChangeLockStaleMs);
  TakeLock(lock);
  Changing = true;
  try {
    SyncAfresh(*store);
    change();
    SyncAfresh(*store);
  } catch (...) {
    Changing = false;
    throw;
  }
  Changing = false;
}

// QSettings reads the file again only when its size or its time to the millisecond differ
// from those it last saw, and copies writing within one tick of the file system's clock can
// leave both alike. A file that is not the one this copy last saw gets its time moved on by a
// millisecond past its own, which no earlier version can have, so that QSettings reads it.
void TSysInfo::SyncAfresh(QSettings& store) {
  const std::string path = SettingsPath();
  const std::string stamp = FileStamp(path);
  if (!stamp.empty() && stamp != SyncedStamp) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
      struct timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
      constexpr long kMillisecond = 1000000;
      times[1].tv_nsec = (times[1].tv_nsec / kMillisecond + 1) * kMillisecond;
      if (times[1].tv_nsec >= 1000 * kMillisecond) {
        times[1].tv_nsec -= 1000 * kMillisecond;
        ++times[1].tv_sec;
      }
      ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
  }
  store.sync();
  SyncedStamp = FileStamp(path);
}

void TSysInfo::SetStatusShower(TStatusShower shower) {
  Shower = std::move(shower);
}

void TSysInfo::PushStatus(const std::string& text) {
  StatusStack.push_back(text);
  ShowTop(true);
}

void TSysInfo::PopStatus() {
  // The remaining text is shown again even when nothing was popped.
  if (StatusStack.size() > 1) StatusStack.pop_back();
  ShowTop(false);
}

std::string TSysInfo::TopStatus() const {
  return StatusStack.empty() ? std::string() : StatusStack.back();
}

void TSysInfo::ShowTop(bool repaintNow) {
  // Texts pushed before a shower is set are kept but not shown; they wait for the next push or
  // pop.
  if (Shower && !StatusStack.empty()) Shower(StatusStack.back(), repaintNow);
}

TSysInfo& SysInfo() {
  static TSysInfo info;
  return info;
}

}  // namespace ql
