#pragma once

// Real sound servers for tests of the built-in synth's live output: each runs as a child of
// the test in a private runtime directory, and a recorder takes what reaches it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace ql::test {

// Whether a program is on the PATH.
inline bool HaveProgram(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A child process, its output into out and its messages into log; ended (SIGTERM, then
// SIGKILL) with the object.
class TChild {
 public:
  TChild(const std::vector<std::string>& argv, const std::string& out, const std::string& log) {
    Pid = fork();
    if (Pid == 0) {
      if (std::freopen(out.c_str(), "w", stdout) == nullptr) _exit(126);
      if (std::freopen(log.c_str(), "a", stderr) == nullptr) _exit(126);
      std::vector<char*> args;
      for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~TChild() { End(SIGTERM); }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  bool Running() const { return Pid > 0 && waitpid(Pid, nullptr, WNOHANG) == 0; }
  // Sends signal, waits up to five seconds, then kills.
  void End(int signal) {
    if (Pid <= 0) return;
    kill(Pid, signal);
    for (int i = 0; i < 50; ++i) {
      if (waitpid(Pid, nullptr, WNOHANG) == Pid) {
        Pid = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
    Pid = -1;
  }

 private:
  pid_t Pid = -1;
};

// Polls ready every 100 ms for up to timeout: a loaded machine starts servers slowly.
inline bool WaitFor(const std::function<bool()>& ready,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return ready();
}

// 16-bit mono samples at 44.1 kHz, as the recorders are asked for.
constexpr int kRecordRate = 44100;

inline std::vector<int16_t> ReadSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  std::vector<int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                      static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  return samples;
}

// What a recording holds: the peak, and where each sound starts after a quiet spell, in ms
// from the recording's start.
struct TRecordingShape {
  int Peak = 0;
  std::vector<double> OnsetsMs;
  double LastSoundMs = -1;  // the last millisecond above the quiet level
};

inline TRecordingShape ShapeOf(const std::vector<int16_t>& samples) {
  constexpr int kWindow = kRecordRate / 1000;  // one millisecond
  std::vector<int> envelope;
  for (std::size_t at = 0; at + kWindow <= samples.size(); at += kWindow) {
    int peak = 0;
    for (int i = 0; i < kWindow; ++i) peak = std::max(peak, std::abs(int{samples[at + i]}));
    envelope.push_back(peak);
  }
  TRecordingShape shape;
  for (const int peak : envelope) shape.Peak = std::max(shape.Peak, peak);
  if (shape.Peak == 0) return shape;
  const int loud = shape.Peak / 8, quiet = std::max(shape.Peak / 50, 8);
  int quietFor = 1000;   // the recording starts in silence
  bool armed = false;    // a quiet spell went before: the next loud sound is an onset
  std::size_t rise = 0;  // where the sound rose above the quiet level
  for (std::size_t ms = 0; ms < envelope.size(); ++ms) {
    if (envelope[ms] > quiet) shape.LastSoundMs = static_cast<double>(ms);
    if (envelope[ms] <= quiet) {
      if (++quietFor >= 30) armed = true;
      continue;
    }
    if (quietFor > 0) rise = ms;
    quietFor = 0;
    if (armed && envelope[ms] >= loud) {
      std::size_t first = rise * kWindow;
      while (std::abs(int{samples[first]}) <= quiet) ++first;
      shape.OnsetsMs.push_back(1000.0 * static_cast<double>(first) / kRecordRate);
      armed = false;
    }
  }
  return shape;
}

}  // namespace ql::test
