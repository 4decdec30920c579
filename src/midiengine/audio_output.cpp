#include "midiengine/audio_output.h"

#include <jack/jack.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "midiengine/synth.h"

namespace ql::midiengine {

namespace {

std::mutex ChoiceLock;
std::string Chosen;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Whether a server listens on the Unix socket at path: a socket left behind by one that died
// refuses the connection.
bool SocketAnswers(const std::string& path) {
  sockaddr_un address{};
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answers =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answers;
}

std::string InRuntimeDir(const std::string& name) {
  const std::string dir = Environment("XDG_RUNTIME_DIR");
  return dir.empty() ? "" : dir + "/" + name;
}

void QuietJack(const char*) {}

std::string PipeWireSocket() {
  std::string remote = Environment("PIPEWIRE_REMOTE");
  if (remote.empty()) remote = "pipewire-0";
  return remote.front() == '/' ? remote : InRuntimeDir(remote);  // empty without a runtime dir
}

// Asked before FluidSynth's PulseAudio driver is, which would otherwise wait for a server that
// is not there or have libpulse start one.
bool PulseAudioRuns() {
  const std::string server = Environment("PULSE_SERVER");
  if (!server.empty()) {
    if (server.rfind("unix:", 0) == 0) return SocketAnswers(server.substr(5));
    if (server.front() == '/') return SocketAnswers(server);
    return true;  // a server on the network: only the driver can tell
  }
  return SocketAnswers(InRuntimeDir("pulse/native")) || SocketAnswers("/run/pulse/native");
}

// Where a JACK server of this user listens: JACK 1 and JACK 2 name it differently.
bool JackSocketThere() {
  std::string server = Environment("JACK_DEFAULT_SERVER");
  if (server.empty()) server = "default";
  const std::string uid = std::to_string(getuid());
  return access(("/dev/shm/jack-" + uid + "/" + server + "/jack_0").c_str(), F_OK) == 0 ||
         access(("/dev/shm/jack_" + server + "_" + uid + "_0").c_str(), F_OK) == 0;
}

// Never starts a server: a musician's JACK runs already or is not wanted. JACK's library is
// asked only where a server's socket is, since it runs the server program to learn its
// folders even when told not to start one.
bool JackRuns() {
  if (!JackSocketThere()) return false;
  // libjack tells stderr of every server it did not find.
  static bool quiet = (jack_set_error_function(QuietJack), jack_set_info_function(QuietJack), true);
  (void)quiet;
  jack_status_t status{};
  jack_client_t* client = jack_client_open("Quillor Player probe", JackNoStartServer, &status);
  if (client == nullptr) return false;
  jack_client_close(client);
  return true;
}

void KeepDriverName(void* data, const char*, const char* option) {
  static_cast<std::vector<std::string>*>(data)->push_back(option);
}

std::vector<std::string> FluidSynthDrivers(fluid_settings_t* settings) {
  std::vector<std::string> names;
  fluid_settings_foreach_option(settings, "audio.driver", &names, KeepDriverName);
  return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

fluid_audio_driver_t* OpenDriver(fluid_settings_t* settings, const char* driver,
                                 fluid_audio_func_t render, void* data, std::string& error) {
  fluid_settings_setstr(settings, "audio.driver", driver);
  fluid_audio_driver_t* opened = new_fluid_audio_driver2(settings, render, data);
  if (opened == nullptr) {
    const std::string why = LastFluidSynthError();
    error =
        std::string("the ") + driver + " output cannot be opened" + (why.empty() ? "" : ": " + why);
  }
  return opened;
}

// One driver by name; error says why it cannot be used when it returns no driver.
TAudioOutput TryDriver(fluid_settings_t* settings, const std::string& name,
                       fluid_audio_func_t render, void* data, std::string& error) {
  const std::vector<std::string> available = FluidSynthDrivers(settings);
  TAudioOutput output;
  if (name == "pipewire") {
    if (PipeWireSocket().empty()) {
      error = "no PipeWire server found (XDG_RUNTIME_DIR is not set)";
    } else if (!SocketAnswers(PipeWireSocket())) {
      error = "no PipeWire server runs (nothing answers at " + PipeWireSocket() + ")";
    } else if (Has(available, "pipewire")) {
      output = {OpenDriver(settings, "pipewire", render, data, error), "pipewire"};
    } else if (PulseAudioRuns()) {
      // This FluidSynth has no PipeWire driver of its own; PipeWire's PulseAudio service
      // (pipewire-pulse) is the way in, as for every PulseAudio program.
      output = {OpenDriver(settings, "pulseaudio", render, data, error),
                "pipewire (its PulseAudio service)"};
    } else {
      error =
          "PipeWire runs without its PulseAudio service (pipewire-pulse), which this "
          "FluidSynth needs to reach it";
    }
  } else if (name == "pulseaudio") {
    if (PulseAudioRuns())
      output = {OpenDriver(settings, "pulseaudio", render, data, error), "pulseaudio"};
    else
      error = "no PulseAudio server runs";
  } else if (name == "jack") {
    if (JackRuns())
      output = {OpenDriver(settings, "jack", render, data, error), "jack"};
    else
      error = "no JACK server runs";
  } else if (name == "alsa") {
    output = {OpenDriver(settings, "alsa", render, data, error), "alsa"};
  } else {
    error = "\"" + name +
            "\" is not an audio driver the built-in synth knows: pipewire, "
            "pulseaudio, jack or alsa";
  }
  if (output.Driver == nullptr) output.Name.clear();
  return output;
}

void SetLatency(fluid_settings_t* settings) {
  fluid_settings_setint(settings, "audio.period-size", kAudioPeriodFrames);
  fluid_settings_setint(settings, "audio.periods", kAudioPeriods);
  fluid_settings_setstr(settings, "audio.pulseaudio.media-role", "music");
  fluid_settings_setstr(settings, "audio.jack.id", "Quillor Player");
  fluid_settings_setint(settings, "audio.jack.autoconnect", 1);
}

int RenderSilence(void* synth, int len, int nfx, float* fx[], int nout, float* out[]) {
  return fluid_synth_process(static_cast<fluid_synth_t*>(synth), len, nfx, fx, nout, out);
}

}  // namespace

std::string ChosenAudioDriver() {
  if (std::string named = Environment("QLMID_AUDIO_DRIVER"); !named.empty()) return named;
  std::lock_guard guard(ChoiceLock);
  return Chosen;
}

void ChooseAudioDriver(const std::string& driver) {
  std::lock_guard guard(ChoiceLock);
  Chosen = driver;
}

std::string LatencyText() {
  char text[64];
  std::snprintf(text, sizeof text, "%d frames x %d = %.1f ms", kAudioPeriodFrames, kAudioPeriods,
                1000.0 * kAudioPeriodFrames * kAudioPeriods / kAudioSampleRate);
  return text;
}

TAudioOutput OpenAudioOutput(fluid_settings_t* settings, fluid_audio_func_t render, void* data,
                             std::string& error) {
  QuietFluidSynth();
  SetLatency(settings);
  // JACK's library starts a server of its own when none runs unless told not to, and
  // FluidSynth's driver does not always tell it.
  setenv("JACK_NO_START_SERVER", "1", 0);
  const std::string chosen = ChosenAudioDriver();
  if (!chosen.empty()) {
    std::string why;
    TAudioOutput output = TryDriver(settings, chosen, render, data, why);
    if (output.Driver == nullptr) error = why;
    return output;
  }
  std::string reasons;
  for (const char* name : kAudioDrivers) {
    std::string why;
    TAudioOutput output = TryDriver(settings, name, render, data, why);
    if (output.Driver != nullptr) return output;
    reasons += (reasons.empty() ? "" : "; ") + why;
  }
  error = reasons;
  return {};
}

std::string DescribeAudioOutput() {
  QuietFluidSynth();
  fluid_settings_t* settings = new_fluid_settings();
  if (settings == nullptr) return "none: the synthesizer could not be set up";
  fluid_settings_setnum(settings, "synth.sample-rate", kAudioSampleRate);
  fluid_synth_t* synth = new_fluid_synth(settings);
  std::string text = "none: the synthesizer could not be set up";
  if (synth != nullptr) {
    std::string error;
    const TAudioOutput output = OpenAudioOutput(settings, RenderSilence, synth, error);
    if (output.Driver != nullptr) {
      text =
          output.Name + ", " + (output.Name == "jack" ? "the JACK server's buffer" : LatencyText());
      delete_fluid_audio_driver(output.Driver);
    } else {
      text = "none: " + error;
    }
    delete_fluid_synth(synth);
  }
  delete_fluid_settings(settings);
  return text;
}

}  // namespace ql::midiengine
