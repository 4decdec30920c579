/*
 * Binds the engine library's functions, turns listed port names into open handles, and feeds a
 * song buffer to the engine block by block. The ports are listed first, then opened, and Play
 * passes their handles on with block 0; LoadNextBlock supplies the later blocks as they are asked
 * for. A null Library marks the whole manager as unusable, and the methods that would call the
 * engine test it first.
 */
#include "mididev/midi_manager.h"

#include <dlfcn.h>

#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

#include "mididev/engine_library.h"
#include "platform/ui_services.h"

namespace ql {

namespace {

// Bounds the retry loop, so a port that stays not ready loses the message instead of hanging the
// caller.
constexpr int kShortMsgAttempts = 1000;
constexpr uint16_t kDrumChannels = 1u << 9;   // channel 10
constexpr uint16_t kMapperIdAnswer = 0xFFFF;  // what QLmidiOutGetID gives for the mapper

}  // namespace

// Library is set only after Bind succeeds. On failure the handle is closed here and the destructor
// has nothing to undo.
TMidiManager::TMidiManager(const std::string& libraryPath) {
  void* library = libraryPath.empty() ? OpenEngineLibrary() : OpenEngineLibraryAt(libraryPath);
  if (library == nullptr || !Bind(library)) {
    if (library != nullptr) ::dlclose(library);
    return;
  }
  Library = library;
  DeviceList = TMidiDevices(library);
}

// Fills a local table and copies it to Engine only when every name resolved and the instance was
// allocated, so a failed Bind leaves the members untouched.
bool TMidiManager::Bind(void* library) {
  TQLMidiFunctions table{};
  bool complete = true;
  const auto resolve = [&](auto& slot, const char* name) {
    // After one missing symbol the remaining lookups are skipped, which keeps complete false to
    // the end.
    void* symbol = complete ? ::dlsym(library, name) : nullptr;
    complete = symbol != nullptr;
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(symbol);
  };
  resolve(table.AllocInst, "AllocInst");
  resolve(table.DeallocInst, "DeallocInst");
  resolve(table.QLmidiOutOpen, "QLmidiOutOpen");
  resolve(table.QLmidiOutClose, "QLmidiOutClose");
  resolve(table.QLmidiOutShortMsg, "QLmidiOutShortMsg");
  resolve(table.QLmidiOutReset, "QLmidiOutReset");
  resolve(table.QLmidiOutCachePatches, "QLmidiOutCachePatches");
  resolve(table.QLmidiOutCacheDrumPatches, "QLmidiOutCacheDrumPatches");
  resolve(table.QLmidiOutGetID, "QLmidiOutGetID");
  resolve(table.QLmidiInOpen, "QLmidiInOpen");
  resolve(table.QLmidiInClose, "QLmidiInClose");
  resolve(table.QLmidiInStart, "QLmidiInStart");
  resolve(table.QLmidiInStop, "QLmidiInStop");
  resolve(table.QLmidiInReset, "QLmidiInReset");
  resolve(table.QLmidiInGetID, "QLmidiInGetID");
  resolve(table.IsPlaying, "IsPlaying");
  resolve(table.GetSPP, "GetSPP");
  resolve(table.Play, "Play");
  resolve(table.Load, "Load");
  resolve(table.Stop, "Stop");
  resolve(table.IsRecording, "IsRecording");
  resolve(table.SetRecording, "SetRecording");
  resolve(table.GetRecorded, "GetRecorded");
  resolve(table.SetEcho, "SetEcho");
  resolve(table.SetEchoWindow, "SetEchoWindow");
  if (!complete) return false;
  auto instance = std::make_unique<TQLMidiInst>();  // Size 36, the rest zero
  if (table.AllocInst(instance.get()) == 0) return false;
  Engine = table;
  Instance = std::move(instance);
  return true;
}

// The order matters: playing stops before the ports close, the ports close before the instance is
// released, and the library goes last because all of these call into it.
TMidiManager::~TMidiManager() {
  if (Library == nullptr) return;
  if (PlayingBuffer != nullptr || IsPlaying() != 0) Stop();
  if (PortsOpen) OpenPorts(false);
  Engine.DeallocInst(Instance.get());
  // Drops the function pointers into the library before it is unloaded.
  DeviceList = TMidiDevices();
  ::dlclose(Library);
}

// Closes the ports before changing the list, since handles are kept by slot, and reopens them only
// if they were open. When the mapper has no capabilities to give, the list stays empty.
void TMidiManager::ListMapperPort() {
  const bool wasOpen = PortsOpen;
  OpenPorts(false);
  OutPortCount = 0;
  OutPortNames.fill(std::string());
  TMidiOutCaps caps;
  if (DeviceList.OutCaps(kMidiMapperId, caps)) {
    OutPortNames[0] = caps.Name;
    OutPortCount = 1;
  }
  if (wasOpen) OpenPorts(true);
}

void TMidiManager::ListPort(const std::string& deviceName) {
  const bool wasOpen = PortsOpen;
  OpenPorts(false);
  OutPortNames.fill(std::string());
  // OutCaps reports at most 31 characters, and FindDevice compares whole names, so a longer name
  // would never match uncut.
  OutPortNames[0] = deviceName.substr(0, kMidiPortNameMax);
  OutPortCount = 1;
  if (wasOpen) OpenPorts(true);
}

void TMidiManager::EchoOff() {
  if (Library != nullptr) Engine.SetEcho(Instance.get(), 0, 0);
}

// The search starts at the mapper, -1, and the first match wins. Not found is therefore -2,
// because -1 is a valid answer.
int TMidiManager::FindDevice(const std::string& name) const {
  TMidiOutCaps caps;
  const int count = DeviceList.OutCount();
  for (int id = kMidiMapperId; id < count; ++id)
    if (DeviceList.OutCaps(id, caps) && caps.Name == name) return id;
  return kMidiMapperId - 1;
}

void TMidiManager::OpenPorts(bool open) {
  if (Library == nullptr) return;
  EchoOff();
  // Asking for open ports again is a no-op when each listed slot has a handle. If one is 0, all
  // are closed and reopened, which gives a failed port another try.
  if (open == PortsOpen) {
    if (!open) return;
    bool allOpen = true;
    for (int i = 0; i < OutPortCount; ++i) allOpen = allOpen && PortHandle(i) != 0;
    if (allOpen) return;
  }
  for (TMidiOutDevice& device : OutDevices) {
    if (device.Handle != 0) Engine.QLmidiOutClose(device.Handle);
    device.Handle = 0;
  }
  if (InDevice.Handle != 0) {
    Engine.QLmidiInStop(InDevice.Handle);
    Engine.QLmidiInClose(InDevice.Handle);
    InDevice.Handle = 0;
  }
  // Records what was asked for, not the outcome: PortsOpen can be true while a slot's handle is
  // still 0.
  PortsOpen = open;
  if (!open) return;
  for (int i = 0; i < OutPortCount; ++i) {
    const int id = FindDevice(PortName(i));
    // A name with no device now leaves its slot closed and does not stop the others.
    if (id < kMidiMapperId) continue;
    TMidiOutDevice& device = OutDevices[static_cast<std::size_t>(i)];
    if (device.Handle != 0) Engine.QLmidiOutClose(device.Handle);
    device.Handle = 0;
    uint32_t handle = 0;
    if (Engine.QLmidiOutOpen(&handle, static_cast<int16_t>(id)) == 0) device.Handle = handle;
  }
  EchoOff();
}

int TMidiManager::CachePatches(const TMidiSongEventBuf& buffer) {
  if (Library == nullptr || !PortsOpen) return 0;
  int failed = 0;
  for (int i = 0; i < OutPortCount; ++i) failed += CacheSlot(PortHandle(i), i, buffer) ? 0 : 1;
  return failed;
}

// True also means nothing needed caching. A false answer adds one to the count CachePatches
// returns.
bool TMidiManager::CacheSlot(uint32_t handle, int port, const TMidiSongEventBuf& buffer) {
  uint16_t id = 0;
  if (Engine.QLmidiOutGetID(handle, &id) != 0) id = 0;
  TMidiOutCaps caps;
  // The cast turns the mapper's answer 0xFFFF into -1, the id OutCaps knows it by.
  if (!DeviceList.OutCaps(static_cast<int16_t>(id), caps) || !caps.CachesPatches) return true;
  std::array<uint16_t, kMidiKeys> patches{}, keys{};
  Engine.QLmidiOutCachePatches(handle, 0, patches.data(), kQLCacheQuery);
  // Uses the array the query was just given, so the old patches are released before the song's are
  // requested.
  Engine.QLmidiOutCachePatches(handle, 0, patches.data(), kQLCacheUncache);
  Engine.QLmidiOutCacheDrumPatches(handle, 0, keys.data(), kQLCacheQuery);
  Engine.QLmidiOutCacheDrumPatches(handle, 0, keys.data(), kQLCacheUncache);
  buffer.PatchUsage(port, kDrumChannels, std::span<uint16_t, kMidiKeys>(patches),
                    std::span<uint16_t, kMidiKeys>(keys));
  // The mapper counts as cached whatever the engine answers, and the result of the drum call below
  // is not counted.
  const bool cached =
      Engine.QLmidiOutCachePatches(handle, 0, patches.data(), kQLCacheBestFit) == 0 ||
      id == kMapperIdAnswer;
  Engine.QLmidiOutCacheDrumPatches(handle, 0, keys.data(), kQLCacheBestFit);
  return cached;
}

void TMidiManager::SendRetrying(uint32_t handle, uint32_t message) {
  for (int attempt = 0; attempt < kShortMsgAttempts; ++attempt)
    if (Engine.QLmidiOutShortMsg(handle, message) != kQLMidiNotReady) return;
}

// Puts each channel of each open port back to a neutral state: pedal up, full volume, centred pan
// and bend, then a note off for every key. The bend bytes 0 and 64 give 64 * 128 = 8192, the
// middle of the 14-bit range.
void TMidiManager::ResetPorts() {
  if (Library == nullptr || !PortsOpen) return;
  TQLBusyCursor busy;
  for (int i = 0; i < OutPortCount; ++i) {
    const uint32_t handle = PortHandle(i);
    if (handle == 0) continue;  // a port that did not open has nothing sounding
    for (unsigned channel = 0; channel < 16; ++channel) {
      SendRetrying(handle, PackShortMessage(0xB0 + channel, 64, 0));
      SendRetrying(handle, PackShortMessage(0xB0 + channel, 7, 127));
      SendRetrying(handle, PackShortMessage(0xB0 + channel, 10, 64));
      SendRetrying(handle, PackShortMessage(0xE0 + channel, 0, 64));
      for (unsigned key = 0; key < kMidiKeys; ++key)
        SendRetrying(handle, PackShortMessage(0x80 + channel, key, 0));
    }
  }
}

// Keeps a pointer to the buffer, not a copy, so the buffer must outlive the performance. An engine
// that refuses puts the state back to not playing.
bool TMidiManager::Play(const TQLNotifySink& sink, const TMidiSongEventBuf& buffer) {
  if (Library == nullptr || buffer.IsEmpty()) return false;
  TQLPlayParams params{};
  params.TimerPeriod = TimerPeriod;
  params.TimerResolution = TimerResolution;
  // With the ports closed the handles stay 0 and the song is still started.
  if (PortsOpen)
    for (int i = 0; i < OutPortCount; ++i) params.OutHandles[i] = PortHandle(i);
  PlayingBuffer = &buffer;
  NextBlock = 1;
  if (Engine.Play(Instance.get(), &sink, &params, buffer.Block(0)) != 0) return true;
  PlayingBuffer = nullptr;
  NextBlock = 0;
  return false;
}

// Gives 0 when nothing is playing and 1 once the blocks have run out. With LastUsed() at 2, blocks
// 1 and 2 are loaded, NextBlock becomes 3, and further requests get 1 without reaching the engine.
uint16_t TMidiManager::LoadNextBlock() {
  if (Library == nullptr || PlayingBuffer == nullptr || NextBlock == 0) return 0;
  if (NextBlock > PlayingBuffer->LastUsed()) return 1;
  const uint16_t answer = Engine.Load(Instance.get(), PlayingBuffer->Block(NextBlock));
  // A block the engine did not take (it still holds the one before) is offered again at
  // the next request instead of being skipped.
  if (answer == kQLMidiOk) ++NextBlock;
  return answer;
}

// Clearing the buffer pointer makes a late block request answer 0, so the caller may then free the
// buffer.
void TMidiManager::Stop() {
  if (Library != nullptr) Engine.Stop(Instance.get());
  PlayingBuffer = nullptr;
  NextBlock = 0;
}

uint16_t TMidiManager::IsPlaying() {
  return Library != nullptr ? Engine.IsPlaying(Instance.get()) : 0;
}

uint32_t TMidiManager::SongPosition() {
  return Library != nullptr ? Engine.GetSPP(Instance.get()) : 0;
}

}  // namespace ql
