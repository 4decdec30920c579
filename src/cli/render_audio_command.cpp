#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/file_batch.h"
#include "cli/open_for_command.h"
#include "cli/progress_bar.h"
#include "mididev/engine_render.h"
#include "midiengine/audio_formats.h"
#include "midiengine/offline_render.h"
#include "perform/midi_buffer.h"
#include "platform/output_file.h"
#include "session/song_buffer.h"

namespace ql::cli {

namespace {

const char* ExtensionOf(midiengine::TAudioFormat format) {
  switch (format) {
    case midiengine::TAudioFormat::Flac:
      return "flac";
    case midiengine::TAudioFormat::Ogg:
      return "ogg";
    case midiengine::TAudioFormat::Wav:
      break;
  }
  return "wav";
}

// The format of one output: --format when given, else what the name says; a stream gets
// WAV, which every player reads from a pipe. None, said, when neither tells or they differ.
std::optional<midiengine::TAudioFormat> OutputFormat(
    const std::string& out, const std::optional<midiengine::TAudioFormat>& given) {
  const auto named = midiengine::AudioFormatOf(out);
  if (given && named && *named != *given) {
    std::fprintf(stderr, "qlplayer-cli render-audio: %s is no .%s file\n", out.c_str(),
                 ExtensionOf(*given));
    return std::nullopt;
  }
  if (given) return given;
  if (named) return named;
  if (IsStreamOutput(out)) return midiengine::TAudioFormat::Wav;
  std::fprintf(stderr, "qlplayer-cli render-audio: %s: the output must end in %s\n", out.c_str(),
               midiengine::kAudioExtensions);
  return std::nullopt;
}

int RenderOne(const std::string& in, const std::string& outPath, midiengine::TAudioFormat format,
              const std::string& soundFont, int sampleRate) {
  const auto events = NewSongBuffer();
  if (!OpenForCommand(in, {.Notation = false, .Events = events.get()}).Opened())
    return kExitUnusable;
  TOutputFile out;
  if (!out.Open(outPath)) {
    std::fprintf(stderr, "qlplayer-cli: %s: %s\n", outPath.c_str(), out.Error().c_str());
    return kExitUnusable;
  }
  std::string error;
  bool rendered = false;
  {
    TProgressBar bar;
    rendered = RenderThroughEngine(SongEvents(*events), soundFont, sampleRate, out.Fd(), format,
                                   error, [&bar](int permille) { bar.Show(permille); });
  }
  if (!rendered) {
    std::fprintf(stderr, "qlplayer-cli: %s: %s\n", outPath.c_str(), error.c_str());
    return kExitUnusable;
  }
  if (!out.Commit()) {
    std::fprintf(stderr, "qlplayer-cli: %s: %s\n", outPath.c_str(), out.Error().c_str());
    return kExitUnusable;
  }
  return kExitOk;
}

}  // namespace

int RenderAudioCommand(const std::vector<std::string>& args) {
  static const TCommandSyntax kSyntax{
      .Command = "render-audio",
      .Arguments =
          "FILE OUT.wav|OUT.flac|OUT.ogg | -o DIR FILE... | --output-pattern PATTERN FILE... "
          "[--format wav|flac|ogg] [--soundfont PATH] [--rate HZ]",
      .Help =
          "the song played by the built-in synth into a WAV, FLAC or Ogg file\n"
          "  -S, --soundfont PATH      the SoundFont to play with (else $QLMID_SOUNDFONT)\n"
          "  -R, --rate HZ             the sample rate, 8000 to 192000 (44100)\n"
          "  -f, --format FORMAT       wav, flac or ogg (else as OUT ends; wav for -o or -)\n"
          "  -o, --output-dir DIR      one DIR/NAME.wav (or .flac, .ogg) for each FILE\n"
          "      --output-pattern PAT  one output for each FILE named by PAT: %n its name\n"
          "                            without extension, %f with it, %i its number, %% a %\n",
      .Options = {{"soundfont", 'S', true},
                  {"rate", 'R', true},
                  {"format", 'f', true},
                  kOutputDirOption,
                  kOutputPatternOption},
      .MinFiles = 1,
      .MaxFiles = kAnyFileCount};
  const TCommandLine line(kSyntax, args);
  if (line.Done()) return line.Exit();
  const std::string soundFont = line.Value("soundfont");
  int sampleRate = 44100;
  if (line.Has("rate")) {
    const std::string value = line.Value("rate");
    char* end = nullptr;
    const long rate = std::strtol(value.c_str(), &end, 10);
    if (end == value.c_str() || *end != '\0' || rate < 8000 || rate > 192000) {
      std::fprintf(stderr, "qlplayer-cli render-audio: --rate takes 8000 to 192000 Hz\n");
      return kExitUsage;
    }
    sampleRate = static_cast<int>(rate);
  }
  std::optional<midiengine::TAudioFormat> given;
  if (line.Has("format")) {
    given = midiengine::AudioFormatOf("." + line.Value("format"));
    if (!given) return line.Complain("--format takes wav, flac or ogg");
  }
  TBatch batch;
  const std::string extension = ExtensionOf(given.value_or(midiengine::TAudioFormat::Wav));
  if (const int done = PlanOutputs(line, extension, batch); done != kGoOn) return done;
  std::vector<midiengine::TAudioFormat> formats;
  for (const std::string& out : batch.Outputs) {
    const auto format = OutputFormat(out, given);
    if (!format) return kExitUsage;
    formats.push_back(*format);
  }
  return ForEachFile(batch.Inputs.size(), [&](std::size_t i) {
    return RenderOne(batch.Inputs[i], batch.Outputs[i], formats[i], soundFont, sampleRate);
  });
}

}  // namespace ql::cli
