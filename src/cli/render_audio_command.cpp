#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/open_for_command.h"
#include "cli/output_target.h"
#include "mididev/engine_render.h"
#include "midiengine/audio_formats.h"
#include "midiengine/offline_render.h"
#include "platform/output_file.h"
#include "session/song_buffer.h"

namespace ql::cli {

int RenderAudioCommand(const std::vector<std::string>& args) {
  const auto usage = [] {
    std::fprintf(
        stderr,
        "usage: qlplayer-cli render-audio FILE OUT.wav|OUT.flac|OUT.ogg [--soundfont PATH] "
        "[--rate HZ]\n");
    return kExitUsage;
  };
  std::vector<std::string> paths;
  std::string soundFont;
  int sampleRate = 44100;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--soundfont" || arg == "--rate") {
      if (i + 1 >= args.size()) return usage();
      const std::string& value = args[++i];
      if (arg == "--soundfont") {
        soundFont = value;
      } else {
        char* end = nullptr;
        const long rate = std::strtol(value.c_str(), &end, 10);
        if (end == value.c_str() || *end != '\0' || rate < 8000 || rate > 192000) {
          std::fprintf(stderr, "qlplayer-cli render-audio: --rate takes 8000 to 192000 Hz\n");
          return kExitUsage;
        }
        sampleRate = static_cast<int>(rate);
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage();
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.size() != 2) return usage();
  // A stream gets WAV, which every player reads from a pipe, unless its name says otherwise.
  auto format = midiengine::AudioFormatOf(paths[1]);
  if (!format && IsStreamOutput(paths[1])) format = midiengine::TAudioFormat::Wav;
  if (!format) {
    std::fprintf(stderr, "qlplayer-cli render-audio: %s: the output must end in %s\n",
                 paths[1].c_str(), midiengine::kAudioExtensions);
    return kExitUsage;
  }
  if (OutputIsInput(paths[0], paths[1])) return kExitUsage;

  const auto events = NewSongBuffer();
  if (!OpenForCommand(paths[0], {.Notation = false, .Events = events.get()}).Opened())
    return kExitUnusable;
  TOutputFile out;
  if (!out.Open(paths[1])) {
    std::fprintf(stderr, "qlplayer-cli: %s: %s\n", paths[1].c_str(), out.Error().c_str());
    return kExitUnusable;
  }
  std::string error;
  if (!RenderThroughEngine(midiengine::SongEvents(*events), soundFont, sampleRate, out.Fd(),
                           *format, error)) {
    std::fprintf(stderr, "qlplayer-cli: %s: %s\n", paths[1].c_str(), error.c_str());
    return kExitUnusable;
  }
  if (!out.Commit()) {
    std::fprintf(stderr, "qlplayer-cli: %s: %s\n", paths[1].c_str(), out.Error().c_str());
    return kExitUnusable;
  }
  return kExitOk;
}

}  // namespace ql::cli
