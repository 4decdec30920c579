// The 25 entry points, the table of open output devices and the play thread.

#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "midiengine/audio_output.h"
#include "midiengine/devices.h"
#include "midiengine/play_lock.h"
#include "midiengine/qlmid32b.h"
#include "midiengine/song_clock.h"
#include "midiengine/synth.h"

namespace ql::midiengine {
namespace {

// Known tests this mark and the set of registered addresses together, so a record copied to
// another address does not pass.
constexpr uint32_t kInstMagic = 0x514C4D49;  // "QLMI"
// How long a full block that ended waits for the next one before the song counts as over: the
// request went out when that block began, so a receiver that has not answered by now has
// nothing more to give (a song whose last block is exactly full).
constexpr auto kLastBlockGrace = std::chrono::milliseconds(500);

// How often a waiting performance looks whether its devices still take sound.
constexpr auto kDeviceCheck = std::chrono::milliseconds(100);

using TBlock = std::vector<TMidiEvent>;

// Why the last performance ended before its time. Apart from the engine's lock, which a Play
// holds while it joins the performance that keeps this.
std::mutex FailureLock;
std::string PlayFailure;

void KeepPlayFailure(const std::string& text) {
  std::lock_guard guard(FailureLock);
  PlayFailure = text;
}

// The copy frees the caller to reuse its buffer as soon as Play or Load returns. Count is clamped
// first: -3 gives an empty block, and a count above kMidiBlockEvents is cut to it.
TBlock CopyBlock(const TSingleMidiBuf& block) {
  const int count = std::clamp<int>(block.Count, 0, kMidiBlockEvents);
  return TBlock(block.Events, block.Events + count);
}

class TPlayer {
 public:
  // Plays only when it holds the play lock: Started() says whether it does.
  TPlayer(const TQLNotifySink& sink, std::vector<std::shared_ptr<TOutDevice>> ports, TBlock first)
      : Sink(sink), Ports(std::move(ports)), Current(std::move(first)), Start(TClock::now()) {
    if (!Lock.Acquire()) return;
    for (auto& port : Ports)
      if (port) port->BeginPerformance(Start);
    Thread = std::thread([this] { Run(); });
  }
  ~TPlayer() { Stop(); }
  bool Started() const { return Thread.joinable(); }
  // Why the play lock could not be taken at all; empty when another performance holds it.
  const std::string& Refusal() const { return Lock.Failure(); }

  // May be called again, as the destructor does. It must not run on the play thread, which would
  // be joining itself.
  void Stop() {
    {
      // Setting the flag under Mutex keeps the play thread from missing it between testing its
      // condition and going to sleep.
      std::lock_guard guard(Mutex);
      Stopping = true;
    }
    Wake.notify_all();
    if (Thread.joinable()) Thread.join();
  }
  // Holds one block in reserve. While the first block plays, a second is taken; a third gets
  // kQLMidiNotReady until Run has moved the second into Current.
  uint16_t Load(TBlock block) {
    std::lock_guard guard(Mutex);
    if (Finished || Stopping) return kQLMidiError;
    if (Next) return kQLMidiNotReady;
    Next = std::move(block);
    Wake.notify_all();
    return kQLMidiOk;
  }
  // While playing, turns the time since Start into a tick, handing the clock the tick of the
  // awaited event as the limit. The floor at zero keeps a negative tick from becoming a huge
  // unsigned one.
  uint32_t Position() const {
    std::lock_guard guard(Mutex);
    if (Finished) return static_cast<uint32_t>(std::max<int64_t>(0, FinalTick));
    const int64_t us =
        std::chrono::duration_cast<std::chrono::microseconds>(TClock::now() - Start).count();
    return static_cast<uint32_t>(std::max<int64_t>(0, Clock.TickAt(us, LimitTick)));
  }

 private:
  // Called with Mutex released, because the receiver may answer with calls that take it.
  void Post(uint32_t code) {
    if (Sink.Post != nullptr) Sink.Post(Sink.Context, kQLMidiSeqMessage, code);
  }

  // Whatever ends the performance, a failure of its own included, every note it started ends
  // and the player hears that it is over.
  void Run() {
    bool ended = true;
    try {
      ended = PlayEvents();
    } catch (...) {
      std::lock_guard guard(Mutex);
      ended = !Stopping;
    }
    for (auto& port : Ports) {
      if (!port) continue;
      try {
        port->Silence();
      } catch (...) {  // a device that fails here has nothing more to be told
      }
      port->EndPerformance();
    }
    {
      std::lock_guard guard(Mutex);
      Finished = true;
      Lock.Release();
    }
    if (Failed)
      Post(kQLMidiSeqFailed);
    else if (ended)
      Post(kQLMidiSeqEnded);
  }

  // True when the song played to its end, false when it was stopped.
  bool PlayEvents() {
    std::unique_lock guard(Mutex);
    std::size_t index = 0;
    bool requested = RequestIfFull(guard);
    while (!Stopping) {
      if (index >= Current.size()) {
        if (!requested) break;
        if (!Next) Wake.wait_for(guard, kLastBlockGrace, [&] { return Stopping || Next; });
        if (Stopping || !Next) break;
        Current = std::move(*Next);
        Next.reset();
        index = 0;
        requested = RequestIfFull(guard);
        continue;
      }
      const TMidiEvent event = Current[index];
      LimitTick = event.Time;
      const auto due = Start + std::chrono::microseconds(Clock.TimeOf(event.Time));
      if (WaitUntil(guard, due)) break;
      Clock.Apply(event);
      FinalTick = std::max<int64_t>(FinalTick, event.Time);
      ++index;
      if (!event.IsChannelMessage()) continue;
      // A port with no device of its own plays through the first port's: the built-in synth
      // keeps its channels apart, an external device takes them as they are.
      const auto& own = Ports[static_cast<std::size_t>(event.Port())];
      const auto& port = own ? own : Ports.front();
      if (!port) continue;
      guard.unlock();
      port->Send(PackMessage(event));
      guard.lock();
    }
    return !Stopping;
  }

  // Waits for due, looking in on the devices meanwhile: one whose server went away ends the
  // performance with the reason. True when the performance ends.
  bool WaitUntil(std::unique_lock<std::mutex>& guard, TClock::time_point due) {
    for (;;) {
      const auto wake = std::min(due, TClock::now() + kDeviceCheck);
      if (Wake.wait_until(guard, wake, [&] { return Stopping; })) return true;
      for (const auto& port : Ports) {
        if (!port) continue;
        if (std::string failure = port->Failure(); !failure.empty()) {
          KeepPlayFailure(failure);
          Failed = true;
          return true;
        }
      }
      if (wake == due) return false;
    }
  }

  // A block that is not full is the song's last, so only a full one asks for another.
  bool RequestIfFull(std::unique_lock<std::mutex>& guard) {
    // The answer tells Run whether a further block may come and is worth waiting for.
    if (Current.size() < static_cast<std::size_t>(kMidiBlockEvents)) return false;
    guard.unlock();
    Post(kQLMidiSeqNextBlock);
    guard.lock();
    return true;
  }

  TQLNotifySink Sink;
  std::vector<std::shared_ptr<TOutDevice>> Ports;
  TBlock Current;
  std::optional<TBlock> Next;
  TClock::time_point Start;
  TSongClock Clock;
  int64_t LimitTick = 0;
  int64_t FinalTick = 0;
  bool Stopping = false;
  bool Finished = false;
  bool Failed = false;
  mutable std::mutex Mutex;
  std::condition_variable Wake;
  TPlayLock Lock;
  std::thread Thread;
};

// The library's state: one per process, as there is one manager.
struct TEngine {
  // Guards all the fields below. Where both are needed, it is taken before the player's own Mutex.
  std::mutex Mutex;
  std::map<uint32_t, std::shared_ptr<TOutDevice>> Outputs;
  // Starts at 1 because a zero handle means not open.
  uint32_t NextHandle = 1;
  std::set<const TQLMidiInst*> Instances;
  uint32_t NextSerial = 1;
  // Shared by all instances: any registered one can stop or replace it. It stays after the song
  // ends, so GetSPP still gives the final tick.
  std::unique_ptr<TPlayer> Player;
  std::string LastError;
};

TEngine& Engine() {
  static TEngine* engine = new TEngine;  // never destroyed: the play thread may outlive exit
  return *engine;
}

bool Known(TEngine& engine, const TQLMidiInst* inst) {
  return inst != nullptr && inst->Magic == kInstMagic && engine.Instances.count(inst) != 0;
}

// The caller holds engine.Mutex. The shared pointer it gets keeps the device alive after that lock
// is released.
std::shared_ptr<TOutDevice> Output(TEngine& engine, uint32_t handle) {
  const auto found = engine.Outputs.find(handle);
  return found == engine.Outputs.end() ? nullptr : found->second;
}

}  // namespace
}  // namespace ql::midiengine

using namespace ql::midiengine;

// Unlike the status calls, zero means failure here. A Size other than 36 shows that the caller was
// built with another layout.
uint16_t AllocInst(TQLMidiInst* inst) {
  if (inst == nullptr || inst->Size != sizeof(TQLMidiInst)) return 0;
  TEngine& engine = Engine();
  std::lock_guard guard(engine.Mutex);
  inst->Magic = kInstMagic;
  inst->Serial = engine.NextSerial++;
  engine.Instances.insert(inst);
  return 1;  // nonzero: bound
}

uint16_t DeallocInst(TQLMidiInst* inst) {
  TEngine& engine = Engine();
  // Declared outside the locked block, so its destructor joins the play thread after the lock is
  // released.
  std::unique_ptr<TPlayer> player;
  {
    std::lock_guard guard(engine.Mutex);
    if (!Known(engine, inst)) return kQLMidiInvalidParam;
    engine.Instances.erase(inst);
    inst->Magic = 0;
    if (engine.Instances.empty()) player = std::move(engine.Player);
  }
  return kQLMidiOk;  // the player, if any, stops as it goes
}

uint16_t QLmidiOutOpen(uint32_t* handle, int16_t deviceId) {
  if (handle == nullptr) return kQLMidiInvalidParam;
  *handle = 0;
  std::string error;
  // Opened before the lock is taken, so a slow device does not hold up other calls.
  std::shared_ptr<TOutDevice> device = OpenOutDevice(deviceId, error);
  TEngine& engine = Engine();
  std::lock_guard guard(engine.Mutex);
  engine.LastError = error;
  if (!device) return kQLMidiBadDeviceId;
  *handle = engine.NextHandle++;
  engine.Outputs.emplace(*handle, std::move(device));
  return kQLMidiOk;
}

uint16_t QLmidiOutClose(uint32_t handle) {
  TEngine& engine = Engine();
  std::shared_ptr<TOutDevice> device;
  {
    std::lock_guard guard(engine.Mutex);
    device = Output(engine, handle);
    if (!device) return kQLMidiInvalidHandle;
    engine.Outputs.erase(handle);
  }
  device->Close();  // a performance may still hold it; it takes nothing more from now on
  return kQLMidiOk;
}

uint16_t QLmidiOutShortMsg(uint32_t handle, uint32_t message) {
  TEngine& engine = Engine();
  std::shared_ptr<TOutDevice> device;
  {
    std::lock_guard guard(engine.Mutex);
    device = Output(engine, handle);
  }
  if (!device) return kQLMidiInvalidHandle;
  // The status sits in the lowest byte and has its high bit set: 0x403C90 passes with 0x90, while
  // 0x403C is refused because 0x3C is a data byte.
  if ((message & 0x80) == 0) return kQLMidiInvalidParam;  // no running status here
  return device->Send(message) ? kQLMidiOk : kQLMidiError;
}

uint16_t QLmidiOutReset(uint32_t handle) {
  TEngine& engine = Engine();
  std::shared_ptr<TOutDevice> device;
  {
    std::lock_guard guard(engine.Mutex);
    device = Output(engine, handle);
  }
  if (!device) return kQLMidiInvalidHandle;
  device->Silence();
  return kQLMidiOk;
}

// None of our devices caches patches: a SoundFont holds every program already.
uint16_t QLmidiOutCachePatches(uint32_t, uint16_t, uint16_t*, uint16_t) {
  return kQLMidiNotAvailable;
}
uint16_t QLmidiOutCacheDrumPatches(uint32_t, uint16_t, uint16_t*, uint16_t) {
  return kQLMidiNotAvailable;
}

uint16_t QLmidiOutGetID(uint32_t handle, uint16_t* deviceId) {
  if (deviceId == nullptr) return kQLMidiInvalidParam;
  TEngine& engine = Engine();
  std::lock_guard guard(engine.Mutex);
  const auto device = Output(engine, handle);
  if (!device) return kQLMidiInvalidHandle;
  *deviceId = static_cast<uint16_t>(device->DeviceId());
  return kQLMidiOk;
}

// The player takes no MIDI input: there is no input device to open.
uint16_t QLmidiInOpen(TQLMidiInst*, uint32_t* handle, int16_t) {
  if (handle != nullptr) *handle = 0;
  return kQLMidiBadDeviceId;
}
uint16_t QLmidiInClose(uint32_t) {
  return kQLMidiInvalidHandle;
}
uint16_t QLmidiInStart(uint32_t) {
  return kQLMidiInvalidHandle;
}
uint16_t QLmidiInStop(uint32_t) {
  return kQLMidiInvalidHandle;
}
uint16_t QLmidiInReset(uint32_t) {
  return kQLMidiInvalidHandle;
}
uint16_t QLmidiInGetID(uint32_t, uint16_t*) {
  return kQLMidiInvalidHandle;
}

// Asks the lock file and not Player, so performances of other programs count as well as our own.
uint16_t IsPlaying(TQLMidiInst*) {
  return TPlayLock::AnyonePlaying() ? 1 : 0;
}

uint32_t GetSPP(TQLMidiInst* inst) {
  TEngine& engine = Engine();
  std::lock_guard guard(engine.Mutex);
  if (!Known(engine, inst) || !engine.Player) return 0;
  return engine.Player->Position();
}

uint16_t Play(TQLMidiInst* inst, const TQLNotifySink* sink, const TQLPlayParams* params,
              const ql::TSingleMidiBuf* block) {
  if (params == nullptr || block == nullptr) return 0;
  TEngine& engine = Engine();
  std::unique_ptr<TPlayer> previous;
  std::lock_guard guard(engine.Mutex);
  if (!Known(engine, inst)) return 0;
  previous = std::move(engine.Player);
  // Its lock goes with it, before the next performance takes one.
  previous.reset();
  uint32_t handles[kQLMidiPortSlots];
  std::memcpy(handles, reinterpret_cast<const char*>(params) + offsetof(TQLPlayParams, OutHandles),
              sizeof handles);
  std::vector<std::shared_ptr<TOutDevice>> ports(kQLMidiPortSlots);
  for (int slot = 0; slot < kQLMidiPortSlots; ++slot)
    ports[static_cast<std::size_t>(slot)] = Output(engine, handles[slot]);
  const TQLNotifySink noSink{nullptr, nullptr};
  auto player = std::make_unique<TPlayer>(sink != nullptr ? *sink : noSink, std::move(ports),
                                          CopyBlock(*block));
  engine.LastError = player->Refusal();
  KeepPlayFailure({});
  if (!player->Started()) return 0;  // another program plays, or nothing could tell
  engine.Player = std::move(player);
  return 1;
}

uint16_t Load(TQLMidiInst* inst, const ql::TSingleMidiBuf* block) {
  if (block == nullptr) return kQLMidiInvalidParam;
  TEngine& engine = Engine();
  std::lock_guard guard(engine.Mutex);
  if (!Known(engine, inst) || !engine.Player) return kQLMidiError;
  return engine.Player->Load(CopyBlock(*block));
}

uint16_t Stop(TQLMidiInst* inst) {
  TEngine& engine = Engine();
  std::unique_ptr<TPlayer> player;
  {
    std::lock_guard guard(engine.Mutex);
    if (!Known(engine, inst)) return kQLMidiInvalidParam;
    // Taking the player out under the lock means a second Stop finds none and still answers
    // kQLMidiOk.
    player = std::move(engine.Player);
  }
  if (player) player->Stop();  // joins outside the lock: the thread may be posting
  return kQLMidiOk;
}

// Recording and echo belong to the editor; the player never records.
uint16_t IsRecording(TQLMidiInst*) {
  return 0;
}
uint16_t SetRecording(TQLMidiInst*, uint16_t on) {
  return on != 0 ? kQLMidiNotAvailable : kQLMidiOk;
}
uint16_t GetRecorded(TQLMidiInst*, ql::TSingleMidiBuf* block) {
  if (block != nullptr) block->Count = 0;
  return kQLMidiOk;
}
uint16_t SetEcho(TQLMidiInst*, uint32_t outHandle, uint16_t channel) {
  return outHandle == 0 && channel == 0 ? kQLMidiOk : kQLMidiNotAvailable;
}
uint16_t SetEchoWindow(TQLMidiInst*, const TQLNotifySink*) {
  return kQLMidiOk;
}

uint16_t QLmidiOutGetNumDevs() {
  return static_cast<uint16_t>(ListOutDevices().size());
}

uint16_t QLmidiOutGetDevName(int16_t deviceId, char* name, uint32_t size) {
  if (name == nullptr || size == 0) return kQLMidiInvalidParam;
  std::string text;
  if (deviceId == kMapperId) {
    // The mapper is always there, like the system's; a device it cannot reach is the reason
    // its open fails, which QLmidiOutGetDevProblem tells beforehand.
    text = kMapperName;
  } else {
    const auto devices = ListOutDevices();
    if (deviceId < 0 || static_cast<std::size_t>(deviceId) >= devices.size())
      return kQLMidiBadDeviceId;
    text = devices[static_cast<std::size_t>(deviceId)].Name;
  }
  const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(name, text.data(), n);
  name[n] = '\0';
  return kQLMidiOk;
}

uint16_t QLmidiOutGetDevProblem(int16_t deviceId, char* text, uint32_t size) {
  if (text == nullptr || size == 0) return kQLMidiInvalidParam;
  const auto devices = ListOutDevices();
  if (deviceId < kMapperId ||
      (deviceId != kMapperId && static_cast<std::size_t>(deviceId) >= devices.size()))
    return kQLMidiBadDeviceId;
  const std::string problem = DeviceProblem(deviceId, devices);
  const std::size_t n = std::min<std::size_t>(problem.size(), size - 1);
  std::memcpy(text, problem.data(), n);
  text[n] = '\0';
  return kQLMidiOk;
}

uint16_t QLmidiSetSoundFont(const char* path) {
  ChooseSoundFont(path != nullptr ? path : "");
  return kQLMidiOk;
}

const char* QLmidiLastError() {
  TEngine& engine = Engine();
  std::lock_guard guard(engine.Mutex);
  // Each thread has its own copy, so the pointer outlives the lock and stays good until the same
  // thread asks again.
  thread_local std::string copy;
  copy = engine.LastError;
  return copy.c_str();
}

const char* QLmidiPlayFailure() {
  thread_local std::string copy;
  std::lock_guard guard(FailureLock);
  copy = PlayFailure;
  return copy.c_str();
}

uint16_t QLmidiSetAudioDriver(const char* driver) {
  ChooseAudioDriver(driver != nullptr ? driver : "");
  return kQLMidiOk;
}

uint16_t QLmidiAudioOutput(char* text, uint32_t size) {
  if (text == nullptr || size == 0) return kQLMidiInvalidParam;
  const std::string output = DescribeAudioOutput();
  const std::size_t n = std::min<std::size_t>(output.size(), size - 1);
  std::memcpy(text, output.data(), n);
  text[n] = '\0';
  return kQLMidiOk;
}

uint16_t QLmidiSequencerProblem(char* text, uint32_t size) {
  if (text == nullptr || size == 0) return kQLMidiInvalidParam;
  const std::string problem = SequencerProblem();
  const std::size_t n = std::min<std::size_t>(problem.size(), size - 1);
  std::memcpy(text, problem.data(), n);
  text[n] = '\0';
  return kQLMidiOk;
}
