/*
 * Turns device ids into open outputs, and packed MIDI messages into synth sound, sequencer events
 * or lines of a capture file. ListOutDevices fixes the ids by position; OpenOutDevice takes a
 * fresh list, resolves the mapper and builds the matching TOutDevice. Messages then enter through
 * Send, which under one lock records keys and pedal in Track and hands the message to the
 * subclass's Deliver. Silence reads that record to end what still sounds. Each subclass calls
 * Close in its own destructor, before releasing what Deliver writes to, because Deliver is out of
 * reach once the base destructor runs.
 */
#include "midiengine/devices.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "midiengine/audio_output.h"
#include "midiengine/synth.h"

namespace ql::midiengine {

namespace {

// An empty variable counts as unset, so callers get a non-empty path or null.
const char* CapturePath() {
  const char* path = std::getenv("QLMID_CAPTURE");
  return path != nullptr && *path != '\0' ? path : nullptr;
}

// ALSA prints to stderr on its own; a machine without a sequencer is no error of ours.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

constexpr char kSequencerDevice[] = "/dev/snd/seq";

// The caller owns the returned handle and ends it with snd_seq_close. Null means failure, with the
// reason in why if the caller passed one.
snd_seq_t* OpenSequencer(std::string* why = nullptr) {
  // The comma expression installs the handler once, on the first call, before the sequencer is
  // opened.
  static bool quiet = (snd_lib_error_set_handler(QuietAlsa), true);
  (void)quiet;
  if (access(kSequencerDevice, F_OK) != 0) {
    if (why != nullptr)
      *why = std::string(kSequencerDevice) +
             " is not there (the kernel's snd-seq module is not loaded, or this container has "
             "no sound devices)";
    return nullptr;
  }
  snd_seq_t* seq = nullptr;
  if (const int result = snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0); result < 0) {
    if (why != nullptr)
      *why = std::string(kSequencerDevice) + " cannot be opened: " + snd_strerror(result);
    return nullptr;
  }
  return seq;
}

void ListAlsaPorts(std::vector<TDeviceInfo>& devices) {
  snd_seq_t* seq = OpenSequencer();
  if (seq == nullptr) return;
  const int self = snd_seq_client_id(seq);
  snd_seq_client_info_t* client = nullptr;
  snd_seq_port_info_t* port = nullptr;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  // The query looks for the next higher number, so -1 makes client 0 the first candidate. The port
  // search below restarts at -1 for each client for the same reason.
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(seq, client) >= 0) {
    const int clientId = snd_seq_client_info_get_client(client);
    // Opening the sequencer made this function a client too, so it would otherwise meet itself in
    // the list.
    if (clientId == self || clientId == SND_SEQ_CLIENT_SYSTEM) continue;
    snd_seq_port_info_set_client(port, clientId);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq, port) >= 0) {
      // Both bits are needed: TAlsaDevice reaches the port through a subscription, so a port that
      // is writable but refuses subscriptions could not be connected.
      const unsigned wanted = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
      if ((snd_seq_port_info_get_capability(port) & wanted) != wanted) continue;
      TDeviceInfo info;
      // This "client:port" text is also what QLMID_MAPPER has to match exactly.
      info.Name = std::string(snd_seq_client_info_get_name(client)) + ":" +
                  snd_seq_port_info_get_name(port);
      info.Kind = TDeviceKind::Alsa;
      info.AlsaClient = clientId;
      info.AlsaPort = snd_seq_port_info_get_port(port);
      devices.push_back(info);
    }
  }
  snd_seq_close(seq);
}

class TCaptureDevice : public TOutDevice {
 public:
  TCaptureDevice(int id, FILE* file) : TOutDevice(id), File(file) {}
  ~TCaptureDevice() override {
    Close();
    std::fclose(File);
  }

 protected:
  // One line per message: microseconds since epoch, port, status, data1, data2. Message 0x02403C91
  // sent 1.5 s after epoch becomes "1500000 2 145 60 64".
  bool Deliver(uint32_t message, TClock::time_point epoch) override {
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(TClock::now() - epoch).count();
    std::fprintf(File, "%lld %u %u %u %u\n", static_cast<long long>(us), (message >> 24) & 0xFF,
                 message & 0xFF, (message >> 8) & 0xFF, (message >> 16) & 0xFF);
    // Flushed per message, so the lines written so far are in the file even if the process ends
    // abruptly.
    std::fflush(File);
    return true;
  }

 private:
  FILE* File;
};

// How long the audio thread may go without asking for sound before its server counts as gone:
// far beyond any period a driver asks for, and short enough that playing stops at once.
constexpr auto kServerSilence = std::chrono::milliseconds(1500);

class TSynthDevice : public TOutDevice {
 public:
  explicit TSynthDevice(int id) : TOutDevice(id) {}
  // The driver goes before the members do, since its audio thread calls Render, which uses Core
  // and Rendered.
  ~TSynthDevice() override {
    Close();
    if (Output.Driver != nullptr) delete_fluid_audio_driver(Output.Driver);
  }
  bool Open(std::string& error) {
    if (!Core.Open(FindSoundFont(), kAudioSampleRate, error)) return false;
    // Stamped before the driver starts, so Failure gives the first callback the full grace period;
    // the initial 0 would read as a long silence.
    Rendered = TClock::now().time_since_epoch().count();
    std::string why;
    Output = OpenAudioOutput(Core.Settings(), Render, this, why);
    if (Output.Driver == nullptr) error = "No audio output for the built-in synth: " + why + ".";
    return Output.Driver != nullptr;
  }
  // A driver whose server went away ends its audio thread without a word: the thread no
  // longer asking for sound is the sign.
  std::string Failure() const override {
    const TClock::time_point last{TClock::duration(Rendered.load())};
    if (TClock::now() - last < kServerSilence) return {};
    return "The sound output stopped: the " + Output.Name + " server no longer takes sound.";
  }

 protected:
  bool Deliver(uint32_t message, TClock::time_point) override {
    Core.Send(message);
    return true;
  }

 private:
  // Runs on FluidSynth's audio thread without taking Lock. Rendered is atomic because Failure
  // reads it from another thread.
  static int Render(void* data, int len, int nfx, float* fx[], int nout, float* out[]) {
    auto* self = static_cast<TSynthDevice*>(data);
    self->Rendered = TClock::now().time_since_epoch().count();
    return fluid_synth_process(self->Core.Synth(), len, nfx, fx, nout, out);
  }

  TSynthCore Core;
  TAudioOutput Output;
  std::atomic<TClock::rep> Rendered{0};
};

class TAlsaDevice : public TOutDevice {
 public:
  explicit TAlsaDevice(int id) : TOutDevice(id) {}
  // After a failed Open no key is on record, so Close delivers nothing through a null Seq.
  ~TAlsaDevice() override {
    Close();
    if (Seq != nullptr) snd_seq_close(Seq);
  }
  bool Open(const TDeviceInfo& info, std::string& error) {
    Seq = OpenSequencer();
    if (Seq == nullptr) {
      error = "The ALSA sequencer cannot be opened.";
      return false;
    }
    snd_seq_set_client_name(Seq, "Quillor Player");
    // The port is readable because the subscription made next reads from it and carries its events
    // to the chosen device.
    Port =
        snd_seq_create_simple_port(Seq, "out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (Port < 0 || snd_seq_connect_to(Seq, Port, info.AlsaClient, info.AlsaPort) < 0) {
      error = "The ALSA port " + info.Name + " cannot be connected.";
      return false;
    }
    return true;
  }

 protected:
  // The port byte is ignored: messages for ports 0 and 2 on the same channel reach the same
  // channel of the external device.
  bool Deliver(uint32_t message, TClock::time_point) override {
    const int status = static_cast<int>(message & 0xFF);
    const auto data1 = static_cast<unsigned char>((message >> 8) & 0x7F);
    const auto data2 = static_cast<unsigned char>((message >> 16) & 0x7F);
    const auto channel = static_cast<unsigned char>(status & 0x0F);
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    switch (status & 0xF0) {
      case 0x80:
        snd_seq_ev_set_noteoff(&ev, channel, data1, data2);
        break;
      case 0x90:
        snd_seq_ev_set_noteon(&ev, channel, data1, data2);
        break;
      case 0xA0:
        snd_seq_ev_set_keypress(&ev, channel, data1, data2);
        break;
      case 0xB0:
        snd_seq_ev_set_controller(&ev, channel, data1, data2);
        break;
      case 0xC0:
        snd_seq_ev_set_pgmchange(&ev, channel, data1);
        break;
      case 0xD0:
        snd_seq_ev_set_chanpress(&ev, channel, data1);
        break;
      case 0xE0:
        // Joins two 7-bit halves and centres them on zero: data1 0 and data2 64 give 8192 - 8192 =
        // 0, and the range is -8192 to 8191.
        snd_seq_ev_set_pitchbend(&ev, channel, (data1 | (data2 << 7)) - 8192);
        break;
      default:
        // System messages are dropped but reported as taken, so the sender sees no error.
        return true;
    }
    snd_seq_ev_set_source(&ev, static_cast<unsigned char>(Port));
    // Addressed to the port's subscribers, which is the connection made in Open, and sent directly
    // without a queue, because the caller has already waited for the right moment.
    snd_seq_ev_set_subs(&ev);
    snd_seq_ev_set_direct(&ev);
    return snd_seq_event_output_direct(Seq, &ev) >= 0;
  }

 private:
  snd_seq_t* Seq = nullptr;
  int Port = -1;
};

}  // namespace

std::vector<TDeviceInfo> ListOutDevices() {
  std::vector<TDeviceInfo> devices;
  devices.push_back({kSynthName, TDeviceKind::Synth, 0, 0});
  ListAlsaPorts(devices);
  if (CapturePath() != nullptr) devices.push_back({kCaptureName, TDeviceKind::Capture, 0, 0});
  return devices;
}

std::string SequencerProblem() {
  std::string why;
  snd_seq_t* seq = OpenSequencer(&why);
  if (seq == nullptr) return "no ALSA sequencer: " + why;
  snd_seq_close(seq);
  return {};
}

// Without QLMID_MAPPER the answer is 0, the synth that ListOutDevices puts first. With duplicate
// names the lowest id wins.
int MapperTarget(const std::vector<TDeviceInfo>& devices) {
  const char* named = std::getenv("QLMID_MAPPER");
  if (named == nullptr || *named == '\0') return 0;
  for (std::size_t i = 0; i < devices.size(); ++i)
    if (devices[i].Name == named) return static_cast<int>(i);
  return -1;
}

std::string DeviceProblem(int id, const std::vector<TDeviceInfo>& devices) {
  if (id == kMapperId) {
    id = MapperTarget(devices);
    // MapperTarget returns -1 only when QLMID_MAPPER is set and not empty, so getenv has a string
    // to give here.
    if (id < 0)
      return std::string("The MIDI Mapper plays to \"") + std::getenv("QLMID_MAPPER") +
             "\" (QLMID_MAPPER), and there is no such device.";
  }
  if (id < 0 || static_cast<std::size_t>(id) >= devices.size())
    return "There is no MIDI output device " + std::to_string(id) + ".";
  if (devices[static_cast<std::size_t>(id)].Kind == TDeviceKind::Synth && FindSoundFont().empty())
    return NoSoundFontMessage();
  return {};
}

bool TOutDevice::Send(uint32_t message) {
  std::lock_guard guard(Lock);
  if (Closed) return false;
  // Recorded before delivery, so a note on that Deliver fails to pass on still gets its note off
  // from Silence.
  Track(message);
  return Deliver(message, Epoch);
}

void TOutDevice::Track(uint32_t message) {
  const unsigned status = message & 0xFF;
  const unsigned data1 = (message >> 8) & 0x7F;
  const unsigned data2 = (message >> 16) & 0x7F;
  // Gives each port its own 16 channels: port 2 with status 0x91 is 2 * 16 + 1 = 33, and its key
  // 60 is bit 33 * 128 + 60 = 4284.
  const unsigned channel = ((message >> 24) & 0xFF) % kPorts * 16 + (status & 0x0F);
  switch (status & 0xF0) {
    case 0x80:
      KeysDown.reset(channel * 128 + data1);
      break;
    case 0x90:
      // A note on with velocity 0 is a note off in MIDI, so it clears the key.
      KeysDown.set(channel * 128 + data1, data2 > 0);
      break;
    case 0xB0:
      if (data1 == 64) PedalDown.set(channel, data2 >= 64);
      // All notes off and all sound off end every key of the channel.
      if (data1 == 120 || data1 == 123)
        for (unsigned key = 0; key < 128; ++key) KeysDown.reset(channel * 128 + key);
      break;
    default:
      break;
  }
}

void TOutDevice::Silence() {
  std::lock_guard guard(Lock);
  if (Closed) return;
  for (uint32_t channel = 0; channel < kPorts * 16; ++channel) {
    const uint32_t port = (channel / 16) << 24;
    // Rebuilds the packed form that Track took apart: channel 33, key 60 becomes 0x02003C81. It
    // calls Deliver rather than Send because Lock is already held and is not recursive.
    for (uint32_t key = 0; key < 128; ++key)
      if (KeysDown.test(channel * 128 + key))
        Deliver((0x80 | channel % 16) | (key << 8) | port, Epoch);
    if (PedalDown.test(channel)) Deliver((0xB0 | channel % 16) | (64u << 8) | port, Epoch);
  }
  KeysDown.reset();
  PedalDown.reset();
}

// Silence must come first: it takes Lock itself and does nothing once Closed is set. A repeated
// Close is therefore harmless.
void TOutDevice::Close() {
  Silence();
  std::lock_guard guard(Lock);
  Closed = true;
}

void TOutDevice::BeginPerformance(TClock::time_point start) {
  std::lock_guard guard(Lock);
  Epoch = start;
}

void TOutDevice::EndPerformance() {
  std::lock_guard guard(Lock);
  Epoch = Opened;
}

std::unique_ptr<TOutDevice> OpenOutDevice(int id, std::string& error) {
  const std::vector<TDeviceInfo> devices = ListOutDevices();
  // DeviceProblem also needs the unresolved id, to tell a missing mapper target from a bad device
  // number.
  const int requested = id;  // the mapper stays the mapper to whoever asks the handle's id
  if (id == kMapperId) id = MapperTarget(devices);
  if (id < 0 || static_cast<std::size_t>(id) >= devices.size()) {
    error = DeviceProblem(requested, devices);
    return nullptr;
  }
  const TDeviceInfo& info = devices[static_cast<std::size_t>(id)];
  switch (info.Kind) {
    case TDeviceKind::Capture: {
      const int fd = open(CapturePath(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      FILE* file = fd < 0 ? nullptr : fdopen(fd, "a");
      if (file == nullptr) {
        // fdopen takes over the descriptor only when it succeeds; after a failure it still has to
        // be closed here.
        if (fd >= 0) close(fd);
        error = std::string("The capture file cannot be written: ") + CapturePath();
        return nullptr;
      }
      return std::make_unique<TCaptureDevice>(requested, file);
    }
    case TDeviceKind::Synth: {
      auto synth = std::make_unique<TSynthDevice>(requested);
      if (!synth->Open(error)) return nullptr;
      return synth;
    }
    case TDeviceKind::Alsa: {
      auto alsa = std::make_unique<TAlsaDevice>(requested);
      if (!alsa->Open(info, error)) return nullptr;
      return alsa;
    }
  }
  return nullptr;
}

}  // namespace ql::midiengine
