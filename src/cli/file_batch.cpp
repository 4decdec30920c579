/*
 * Plans which output each input of a command goes to, and runs a command over its files.
 * PlanOutputs fills a TBatch, whose Inputs and Outputs match by index, and ends with
 * CheckDistinct, which refuses clashes before a file is written. ParseJobs settles how many files
 * are worked on at once, and ForEachFile then runs them here in turn or leaves them to
 * RunInWorkers. The planning steps return kGoOn or an exit code that the caller must return at
 * once.
 */
#include "cli/file_batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>

#include "cli/batch_workers.h"
#include "cli/commands.h"
#include "cli/standard_output.h"

namespace ql::cli {

namespace {

namespace fs = std::filesystem;

// More processes than this would only wait on each other.
constexpr long kMaxJobs = 1024;

// The name by which two spellings of one output compare equal: absolute, with "." and ".."
// and the links of the folders that exist resolved.
std::string Resolved(const std::string& path) {
  // "-" means standard output, not a file of that name in the current folder, so it must not be
  // made absolute.
  if (path == "-") return path;
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
  return error ? fs::path(path).lexically_normal().string() : resolved.string();
}

using TFileId = std::pair<dev_t, ino_t>;

// Two outputs that are one file, or an output that is an input, by name or by link: said,
// and the usage exit code returned; else kGoOn.
int CheckDistinct(const TBatch& batch) {
  // Names and file ids are both needed: an output that does not exist yet has only a name, while a
  // hard link has another name but the same device and inode. The maps hold indexes into the
  // batch, for the messages.
  std::map<std::string, std::size_t> inputNames;
  std::map<TFileId, std::size_t> inputIds;
  for (std::size_t i = 0; i < batch.Inputs.size(); ++i) {
    inputNames.emplace(Resolved(batch.Inputs[i]), i);
    struct stat info {};
    if (::stat(batch.Inputs[i].c_str(), &info) == 0)
      inputIds.emplace(TFileId{info.st_dev, info.st_ino}, i);
  }
  std::map<std::string, std::size_t> outputNames;
  std::map<TFileId, std::size_t> outputIds;
  for (std::size_t i = 0; i < batch.Outputs.size(); ++i) {
    const std::string& out = batch.Outputs[i];
    const std::string name = Resolved(out);
    struct stat info {};
    // info and the id made from it mean something only when exists is true, so each use of id
    // below tests exists first.
    const bool exists = out != "-" && ::stat(out.c_str(), &info) == 0;
    const TFileId id{info.st_dev, info.st_ino};

    auto input = inputNames.find(name);
    // An index equal to the size of the list stands for "no match", here and for earlier below.
    std::size_t inputIndex = input != inputNames.end() ? input->second : batch.Inputs.size();
    if (exists && inputIds.contains(id)) inputIndex = inputIds[id];
    if (inputIndex < batch.Inputs.size()) {
      std::fprintf(stderr, "qlplayer-cli: %s: the output is the input file %s\n", out.c_str(),
                   batch.Inputs[inputIndex].c_str());
      return kExitUsage;
    }

    std::size_t earlier = batch.Outputs.size();
    if (const auto named = outputNames.find(name); named != outputNames.end())
      earlier = named->second;
    else if (exists && outputIds.contains(id))
      earlier = outputIds[id];
    if (earlier < batch.Outputs.size()) {
      std::fprintf(stderr, "qlplayer-cli: %s and %s would both be written to %s\n",
                   batch.Inputs[earlier].c_str(), batch.Inputs[i].c_str(), out.c_str());
      return kExitUsage;
    }
    outputNames.emplace(name, i);
    if (exists) outputIds.emplace(id, i);
  }
  return kGoOn;
}

}  // namespace

// With "out/%i_%n.mid", input "songs/waltz.mid" and index 2 the result is "out/2_waltz.mid". Only
// the last extension is dropped for %n: "a.b.mid" gives "a.b".
std::string ExpandPattern(const std::string& pattern, const std::string& input, std::size_t index) {
  const fs::path name = fs::path(input).filename();
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      out += pattern[i];
      continue;
    }
    // Steps onto the letter after the '%'; a '%' at the very end has none and makes the whole
    // pattern invalid.
    if (++i == pattern.size()) return {};
    switch (pattern[i]) {
      case 'n':
        out += name.stem().string();
        break;
      case 'f':
        out += name.string();
        break;
      case 'i':
        out += std::to_string(index);
        break;
      case '%':
        out += '%';
        break;
      default:
        return {};
    }
  }
  return out;
}

int PlanOutputs(const TCommandLine& line, const std::string& extension, TBatch& batch) {
  const std::vector<std::string>& files = line.Files();
  const bool toDir = line.Has(kOutputDirOption.Name);
  const bool byPattern = line.Has(kOutputPatternOption.Name);
  batch = {};
  if (toDir && byPattern) return line.Complain("-o and --output-pattern do not go together");
  if (!toDir && !byPattern) {
    // The one form without either: FILE OUT.
    if (files.size() != 2)
      return line.Complain(files.size() > 2 ? "several files need -o DIR or --output-pattern" : "");
    batch.Inputs = {files[0]};
    batch.Outputs = {files[1]};
    return CheckDistinct(batch);
  }
  batch.Inputs = files;
  if (toDir) {
    std::string dir = line.Value(kOutputDirOption.Name);
    struct stat info {};
    // The first test that fails decides. An empty DIR is turned down here, which dir.back() below
    // relies on. stat follows links, so a link to a folder will do.
    const int reason = dir.empty()                       ? ENOENT
                       : ::stat(dir.c_str(), &info) != 0 ? errno
                       : !S_ISDIR(info.st_mode)          ? ENOTDIR
                                                         : 0;
    if (reason != 0) {
      std::fprintf(stderr, "qlplayer-cli: %s: %s\n", dir.c_str(), std::strerror(reason));
      return kExitUnusable;
    }
    if (dir.back() != '/') dir += '/';
    // Inputs of one name from different folders meet here: a/x.mid and b/x.mid both become DIR/x
    // with the extension, which CheckDistinct then refuses.
    for (const std::string& input : files)
      batch.Outputs.push_back(dir + fs::path(input).filename().stem().string() + "." + extension);
  } else {
    const std::string pattern = line.Value(kOutputPatternOption.Name);
    for (std::size_t i = 0; i < files.size(); ++i) {
      std::string out = ExpandPattern(pattern, files[i], i + 1);
      // An empty pattern ends up here too, since it expands to an empty name.
      if (out.empty())
        return line.Complain("--output-pattern takes %n, %f, %i and %% only, not '" + pattern +
                             "'");
      batch.Outputs.push_back(std::move(out));
    }
  }
  return CheckDistinct(batch);
}

int ParseJobs(const TCommandLine& line, int& jobs) {
  jobs = UsableCores();
  if (!line.Has(kJobsOption.Name)) return kGoOn;
  const std::string value = line.Value(kJobsOption.Name);
  char* end = nullptr;
  errno = 0;
  const long given = std::strtol(value.c_str(), &end, 10);
  // The tests catch in turn a value without digits, trailing characters as in "4x", a number too
  // large for a long, and one out of range. Only after them is the cast to int known to fit.
  if (end == value.c_str() || *end != '\0' || errno != 0 || given < 1 || given > kMaxJobs)
    return line.Complain("--jobs takes 1 to " + std::to_string(kMaxJobs) + ", not '" + value + "'");
  jobs = static_cast<int>(given);
  return kGoOn;
}

int ForEachFile(std::size_t count, const std::function<int(std::size_t)>& run, int jobs,
                const std::string& separator) {
  // A single file runs in this process whatever jobs says.
  if (jobs > 1 && count > 1) return RunInWorkers(count, run, jobs, separator);
  int result = kExitOk;
  for (std::size_t i = 0; i < count; ++i) {
    SeparateNextOutput(separator);
    // The maximum works because the exit codes rise with gravity: files ending in 0, 1 and 0 give
    // 1.
    result = std::max(result, run(i));
    // Tested after each file, so a failed standard output counts as kExitUnusable even when run
    // itself returned kExitOk.
    if (!StandardOutputOk()) return std::max(result, static_cast<int>(kExitUnusable));
  }
  return result;
}

}  // namespace ql::cli
