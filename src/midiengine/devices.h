#pragma once

#include <bitset>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ql::midiengine {

using TClock = std::chrono::steady_clock;  // the monotonic clock on Linux

enum class TDeviceKind { Synth, Alsa, Capture };

struct TDeviceInfo {
  std::string Name;
  TDeviceKind Kind = TDeviceKind::Synth;
  int AlsaClient = 0;
  int AlsaPort = 0;
};

constexpr int kMapperId = -1;
constexpr char kMapperName[] = "MIDI Mapper";
constexpr char kSynthName[] = "Built-in Synth (FluidSynth)";
constexpr char kCaptureName[] = "Capture";

// The output devices in id order: the built-in synth, every ALSA sequencer port that takes
// writes, and the capture device while QLMID_CAPTURE names a file.
std::vector<TDeviceInfo> ListOutDevices();
// Why no ALSA sequencer port can be listed ("no ALSA sequencer: ..."); empty when the
// sequencer opens, whether or not it has ports.
std::string SequencerProblem();
// The device the mapper plays to, or -1 when there is none.
int MapperTarget(const std::vector<TDeviceInfo>& devices);
// Why device id (-1 = the mapper) would not open, as far as is known without opening it: a
// mapper whose device is not there, a synth without a SoundFont. Empty when nothing is known
// against it.
std::string DeviceProblem(int id, const std::vector<TDeviceInfo>& devices);

// An open output device. It remembers which keys are down and where the pedal is, so that
// Silence can leave nothing sounding without sending 2048 note offs.
class TOutDevice {
 public:
  explicit TOutDevice(int id) : Id(id), Opened(TClock::now()), Epoch(Opened) {}
  virtual ~TOutDevice() = default;
  TOutDevice(const TOutDevice&) = delete;
  TOutDevice& operator=(const TOutDevice&) = delete;

  int DeviceId() const { return Id; }
  // False when the message was not taken.
  bool Send(uint32_t message);
  // Note off for every key still down, pedal up where it is down.
  void Silence();
  // Silences, then takes no more messages.
  void Close();
  // Why the device stopped taking sound (its server went away); empty while it works.
  virtual std::string Failure() const { return {}; }
  // Capture times count from the performance's start while one runs, else from the open.
  void BeginPerformance(TClock::time_point start);
  void EndPerformance();

 protected:
  virtual bool Deliver(uint32_t message, TClock::time_point epoch) = 0;

 private:
  void Track(uint32_t message);
  int Id;
  std::mutex Lock;
  bool Closed = false;
  TClock::time_point Opened;
  TClock::time_point Epoch;
  // By port and channel: the built-in synth keeps each port's channels apart.
  static constexpr unsigned kPorts = 16;
  std::bitset<kPorts * 16 * 128> KeysDown;
  std::bitset<kPorts * 16> PedalDown;
};

// Opens device id (-1 = the mapper); null with the reason in error when it cannot.
std::unique_ptr<TOutDevice> OpenOutDevice(int id, std::string& error);

}  // namespace ql::midiengine
