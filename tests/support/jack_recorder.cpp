// Records what a JACK client plays: jack_recorder OUT.raw CLIENT joins the running server
// (JACK_DEFAULT_SERVER), takes every output port of a client whose name starts with CLIENT
// into one input port as soon as it appears, and appends the sum to OUT.raw as 16-bit mono
// samples at the server's rate until SIGINT or SIGTERM. Silence is written from the start,
// so a growing file tells that the recorder runs.

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> Stop{false};
jack_port_t* Input = nullptr;
jack_ringbuffer_t* Buffer = nullptr;

void OnSignal(int) {
  Stop = true;
}

int Process(jack_nframes_t frames, void*) {
  const auto* in = static_cast<const float*>(jack_port_get_buffer(Input, frames));
  for (jack_nframes_t i = 0; i < frames; ++i) {
    const float clipped = std::clamp(in[i], -1.0F, 1.0F);
    const auto sample = static_cast<int16_t>(clipped * 32767.0F);
    // A full buffer drops samples: the main loop empties it every few milliseconds.
    if (jack_ringbuffer_write_space(Buffer) >= sizeof sample)
      jack_ringbuffer_write(Buffer, reinterpret_cast<const char*>(&sample), sizeof sample);
  }
  return 0;
}

// Connects the client's output ports not yet taken.
void ConnectPlayer(jack_client_t* client, const std::string& player) {
  const char** ports =
      jack_get_ports(client, (player + ".*").c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
  if (ports == nullptr) return;
  // Asked of the recorder's own port: a player's port listed a moment ago may be gone
  // already, and libjack does not guard a lookup of it.
  for (const char** port = ports; *port != nullptr; ++port)
    if (std::string(*port).rfind(player, 0) == 0 && jack_port_connected_to(Input, *port) == 0)
      jack_connect(client, *port, jack_port_name(Input));
  jack_free(static_cast<void*>(ports));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: jack_recorder OUT.raw CLIENT\n");
    return 2;
  }
  const std::string player = argv[2];
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  jack_status_t status{};
  jack_client_t* client = jack_client_open("ql recorder", JackNoStartServer, &status);
  if (client == nullptr) {
    std::fprintf(stderr, "jack_recorder: no JACK server (status 0x%x)\n",
                 static_cast<unsigned>(status));
    return 1;
  }
  Buffer = jack_ringbuffer_create(static_cast<std::size_t>(jack_get_sample_rate(client)) * 8);
  Input = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  if (Buffer == nullptr || Input == nullptr ||
      jack_set_process_callback(client, Process, nullptr) != 0 || jack_activate(client) != 0) {
    std::fprintf(stderr, "jack_recorder: cannot record\n");
    return 1;
  }
  std::vector<char> chunk(65536);
  while (!Stop) {
    ConnectPlayer(client, player);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::size_t got = 0;
    while ((got = jack_ringbuffer_read(Buffer, chunk.data(), chunk.size())) > 0)
      std::fwrite(chunk.data(), 1, got, out);
    std::fflush(out);
  }
  jack_client_close(client);
  std::size_t got = 0;
  while ((got = jack_ringbuffer_read(Buffer, chunk.data(), chunk.size())) > 0)
    std::fwrite(chunk.data(), 1, got, out);
  std::fclose(out);
  jack_ringbuffer_free(Buffer);
  return 0;
}
