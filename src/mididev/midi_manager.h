#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "mididev/engine_library.h"
#include "mididev/midi_devices.h"
#include "midiengine/qlmid32b.h"
#include "perform/midi_buffer.h"

namespace ql {

// The engine library's entry points, resolved by name in this order.
struct TQLMidiFunctions {
  decltype(&::AllocInst) AllocInst;
  decltype(&::DeallocInst) DeallocInst;
  decltype(&::QLmidiOutOpen) QLmidiOutOpen;
  decltype(&::QLmidiOutClose) QLmidiOutClose;
  decltype(&::QLmidiOutShortMsg) QLmidiOutShortMsg;
  decltype(&::QLmidiOutReset) QLmidiOutReset;
  decltype(&::QLmidiOutCachePatches) QLmidiOutCachePatches;
  decltype(&::QLmidiOutCacheDrumPatches) QLmidiOutCacheDrumPatches;
  decltype(&::QLmidiOutGetID) QLmidiOutGetID;
  decltype(&::QLmidiInOpen) QLmidiInOpen;
  decltype(&::QLmidiInClose) QLmidiInClose;
  decltype(&::QLmidiInStart) QLmidiInStart;
  decltype(&::QLmidiInStop) QLmidiInStop;
  decltype(&::QLmidiInReset) QLmidiInReset;
  decltype(&::QLmidiInGetID) QLmidiInGetID;
  decltype(&::IsPlaying) IsPlaying;
  decltype(&::GetSPP) GetSPP;
  decltype(&::Play) Play;
  decltype(&::Load) Load;
  decltype(&::Stop) Stop;
  decltype(&::IsRecording) IsRecording;
  decltype(&::SetRecording) SetRecording;
  decltype(&::GetRecorded) GetRecorded;
  decltype(&::SetEcho) SetEcho;
  decltype(&::SetEchoWindow) SetEchoWindow;
};

constexpr char kQLMidiLoadFailed[] =
    "Unable to load the MIDI utility library DLL!\n\nMIDI input and output functions will not "
    "function.";

// An engine output handle in one port slot; 0 when closed.
struct TMidiOutDevice {
  uint32_t Handle = 0;
};
// The engine input handle; no input port is ever listed, so it stays closed.
struct TMidiInDevice {
  uint32_t Handle = 0;
};

// Owns the engine library, the output port slots and the hand-over of the song buffer to the
// engine. Every call comes from one thread (the user interface's); the engine's requests
// reach that thread through the notification sink, so the manager holds no lock.
class TMidiManager {
 public:
  // Loads the engine from libraryPath when one is given, else from the program's own library
  // folder (OpenEngineLibrary). Whether it loaded is Loaded(); telling the person is the
  // caller's (StartMidiManager).
  explicit TMidiManager(const std::string& libraryPath = "");
  ~TMidiManager();
  TMidiManager(const TMidiManager&) = delete;
  TMidiManager& operator=(const TMidiManager&) = delete;

  bool Loaded() const { return Library != nullptr; }
  const TMidiDevices& Devices() const { return DeviceList; }

  void ListMapperPort();
  // Names the one output port after a device other than the mapper; ports reopen if open.
  void ListPort(const std::string& deviceName);
  void OpenPorts(bool open);
  // The open ports that cache patches get those the buffer uses; returns how many of them
  // other than the mapper could not cache them.
  int CachePatches(const TMidiSongEventBuf& buffer);
  void ResetPorts();
  bool Play(const TQLNotifySink& sink, const TMidiSongEventBuf& buffer);
  uint16_t LoadNextBlock();
  void Stop();
  uint16_t IsPlaying();
  uint32_t SongPosition();
  // Why the engine refused the last Play (its play lock cannot be used); empty when it did
  // not say.
  std::string PlayRefusal() const { return DeviceList.LastOpenError(); }

  int PortCount() const { return OutPortCount; }
  const std::string& PortName(int slot) const {
    return OutPortNames[static_cast<std::size_t>(slot)];
  }
  uint32_t PortHandle(int slot) const { return OutDevices[static_cast<std::size_t>(slot)].Handle; }
  bool PortsAreOpen() const { return PortsOpen; }

 private:
  bool Bind(void* library);
  void EchoOff();
  bool CacheSlot(uint32_t handle, int port, const TMidiSongEventBuf& buffer);
  void SendRetrying(uint32_t handle, uint32_t message);
  int FindDevice(const std::string& name) const;

  void* Library = nullptr;
  TQLMidiFunctions Engine{};
  std::unique_ptr<TQLMidiInst> Instance;
  TMidiDevices DeviceList;
  int OutPortCount = 0;
  std::array<std::string, kQLMidiPortSlots> OutPortNames;
  std::array<TMidiOutDevice, kQLMidiPortSlots> OutDevices;
  TMidiInDevice InDevice;
  bool PortsOpen = false;
  uint16_t TimerPeriod = 2;
  uint16_t TimerResolution = 2;
  const TMidiSongEventBuf* PlayingBuffer = nullptr;
  int NextBlock = 0;
};

// The four payload bytes of a channel message as the engine takes them: status, data 1,
// data 2 and the port byte, read as one little-endian value.
constexpr uint32_t PackShortMessage(unsigned status, unsigned data1, unsigned data2) {
  return (status & 0xFFu) | (data1 & 0xFFu) << 8 | (data2 & 0xFFu) << 16;
}

}  // namespace ql
