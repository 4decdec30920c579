/*
 * Turns a song file into an audio file in one pass. The rate and the output format are settled
 * first, so a usage mistake ends the command before the song is read. The song's events then go
 * through the engine straight into the output's file descriptor, and the output is committed only
 * after the whole render succeeded.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/open_for_command.h"
#include "cli/output_target.h"
#include "cli/progress_bar.h"
#include "mididev/engine_render.h"
#include "midiengine/audio_formats.h"
#include "midiengine/offline_render.h"
#include "platform/output_file.h"
#include "session/song_buffer.h"

namespace ql::cli {

int RenderAudioCommand(const std::vector<std::string>& args) {
  static const TCommandSyntax kSyntax{
      .Command = "render-audio",
      .Arguments = "FILE OUT.wav|OUT.flac|OUT.ogg [--soundfont PATH] [--rate HZ]",
      .Help =
          "the song played by the built-in synth into a WAV, FLAC or Ogg file\n"
          "  -s, --soundfont PATH  the SoundFont to play with (else $QLMID_SOUNDFONT)\n"
          "  -r, --rate HZ         the sample rate, 8000 to 192000 (44100)\n",
      .Options = {{"soundfont", 's', true}, {"rate", 'r', true}},
      .MinFiles = 2,
      .MaxFiles = 2};
  const TCommandLine line(kSyntax, args);
  if (line.Done()) return line.Exit();
  const std::vector<std::string>& paths = line.Files();
  const std::string soundFont = line.Value("soundfont");
  int sampleRate = 44100;
  if (line.Has("rate")) {
    const std::string value = line.Value("rate");
    char* end = nullptr;
    const long rate = std::strtol(value.c_str(), &end, 10);
    // An empty value leaves end at the start and "44100x" leaves it on the x, so both are refused.
    // A number too large for long comes back as LONG_MAX or LONG_MIN, which the range test rejects
    // without a look at errno.
    if (end == value.c_str() || *end != '\0' || rate < 8000 || rate > 192000) {
      std::fprintf(stderr, "qlplayer-cli render-audio: --rate takes 8000 to 192000 Hz\n");
      return kExitUsage;
    }
    sampleRate = static_cast<int>(rate);
  }
  // A stream gets WAV, which every player reads from a pipe, unless its name says otherwise.
  auto format = midiengine::AudioFormatOf(paths[1]);
  if (!format && IsStreamOutput(paths[1])) format = midiengine::TAudioFormat::Wav;
  if (!format) {
    std::fprintf(stderr, "qlplayer-cli render-audio: %s: the output must end in %s\n",
                 paths[1].c_str(), midiengine::kAudioExtensions);
    return kExitUsage;
  }
  // This has to come before out.Open, since the song is still to be read from that path.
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
  bool rendered = false;
  {
    // The bar lives in its own block so that its destructor clears the progress line before an
    // error message is printed on the same stream.
    TProgressBar bar;
    rendered = RenderThroughEngine(midiengine::SongEvents(*events), soundFont, sampleRate, out.Fd(),
                                   *format, error, [&bar](int permille) { bar.Show(permille); });
  }
  if (!rendered) {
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
