#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

#include "midiengine/qlmid32b.h"

namespace ql {

// Where the engine's "QLCMidiSeq" notices wait for the thread that owns the manager: the
// engine posts from its own thread, and only the owner may call back into the manager.
class TMidiNoticeQueue {
 public:
  TQLNotifySink Sink() { return TQLNotifySink{this, &TMidiNoticeQueue::PostFromEngine}; }

  // The next code, or none when nothing came within the wait.
  std::optional<uint32_t> Wait(std::chrono::milliseconds wait) {
    std::unique_lock guard(Mutex);
    if (!Arrived.wait_for(guard, wait, [&] { return !Codes.empty(); })) return std::nullopt;
    const uint32_t code = Codes.front();
    Codes.pop_front();
    return code;
  }
  // Forgets what a finished performance left behind.
  void Clear() {
    std::lock_guard guard(Mutex);
    Codes.clear();
  }

 private:
  static void PostFromEngine(void* context, const char* message, uint32_t code) {
    if (message == nullptr || std::strcmp(message, kQLMidiSeqMessage) != 0) return;
    auto* queue = static_cast<TMidiNoticeQueue*>(context);
    {
      std::lock_guard guard(queue->Mutex);
      queue->Codes.push_back(code);
    }
    queue->Arrived.notify_one();
  }

  std::mutex Mutex;
  std::condition_variable Arrived;
  std::deque<uint32_t> Codes;
};

}  // namespace ql
