#pragma once

#include <optional>
#include <string>

namespace ql {

class TSysInfo;

constexpr int kRememberedSetups = 50;

// The practice setups of the songs last practised, one a file, in the "PracticeSetups"
// section of the settings: "File1" and "Setup1" the latest, up to 50; the oldest drops out.
// Every change re-reads the file and writes it back while other running copies wait.
class TPracticeMemory {
 public:
  explicit TPracticeMemory(TSysInfo& settings) : Settings(settings) {}

  std::optional<std::string> SetupOf(const std::string& path);
  // The file's setup at the top; none (a plain setup) forgets the file.
  void Remember(const std::string& path, const std::optional<std::string>& setup);

 private:
  TSysInfo& Settings;
};

}  // namespace ql
