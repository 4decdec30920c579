#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace ql::test {

// A fresh directory for one test's files, removed with everything in it afterwards.
class TTempDir {
 public:
  TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qltestXXXXXX").string();
    if (::mkdtemp(pattern.data())) Dir = pattern;
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  ~TTempDir() {
    std::error_code ignored;
    if (!Dir.empty()) std::filesystem::remove_all(Dir, ignored);
  }

  std::string File(const std::string& name) const { return (Dir / name).string(); }
  const std::filesystem::path& path() const { return Dir; }

 private:
  std::filesystem::path Dir;
};

}  // namespace ql::test
