/*
 * Renders songs through the built-in synth into audio files, either one output a song or a folder
 * of rehearsal tracks, one a voice. The command checks its options and settles the output formats
 * first, then hands the files one by one to a worker function through ForEachFile. Both ways open
 * the song with the practice options applied and end in the same step, which renders an event
 * buffer into an output file and commits it only after success. Failures are told on standard
 * error and travel back as exit codes.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/file_batch.h"
#include "cli/open_for_command.h"
#include "cli/practice_options.h"
#include "cli/progress_bar.h"
#include "mididev/engine_render.h"
#include "midiengine/audio_formats.h"
#include "midiengine/offline_render.h"
#include "perform/midi_buffer.h"
#include "platform/output_file.h"
#include "platform/text_encoding.h"
#include "session/practice/rehearsal.h"
#include "session/song_buffer.h"

namespace ql::cli {

namespace {

// There is no default label, so a compiler can warn when a new format is not handled. Wav leaves
// the switch and shares the final return.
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
  // A name and a --format that disagree are refused: --format flac with "a.ogg" would put FLAC
  // data under an Ogg name. A name without a known ending passes with --format.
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

// The order is open, render, commit. Each step can fail with its own message, and Commit is not
// reached unless the rendering succeeded.
int RenderEvents(const TMidiSongEventBuf& events, const std::string& outPath,
                 midiengine::TAudioFormat format, const std::string& soundFont, int sampleRate) {
  TOutputFile out;
  if (!out.Open(outPath)) {
    std::fprintf(stderr, "qlplayer-cli: %s: %s\n", outPath.c_str(), out.Error().c_str());
    return kExitUnusable;
  }
  std::string error;
  bool rendered = false;
  {
    // The inner block ends the bar's life before an error is printed, so its destructor has
    // already dealt with the progress line.
    TProgressBar bar;
    // The engine writes straight to the descriptor of the open output and reports its progress in
    // thousandths.
    rendered = RenderThroughEngine(SongEvents(events), soundFont, sampleRate, out.Fd(), format,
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

// Only the events are needed here, so the song is opened without asking for its source to be kept.
int RenderOne(const std::string& in, const std::string& outPath, midiengine::TAudioFormat format,
              const std::string& soundFont, int sampleRate, const TPracticeRequest& practice) {
  TPractisedSong song;
  if (const int opened = OpenPractised("render-audio", in, practice, false, song);
      opened != kExitOk)
    return opened;
  return RenderEvents(*song.Events, outPath, format, soundFont, sampleRate);
}

// One rehearsal track a voice of the song into the folder, each with its progress line.
int RenderRehearsal(const std::string& in, const std::string& folder,
                    midiengine::TAudioFormat format, const std::string& soundFont, int sampleRate,
                    const TPracticeRequest& practice, int balance) {
  // The source is kept even when no practice option is given, because each track below is built
  // from it anew.
  TPractisedSong song;
  if (const int opened = OpenPractised("render-audio", in, practice, true, song); opened != kExitOk)
    return opened;
  if (!song.File.Score || song.File.Score->StaffCount() == 0) {
    std::fprintf(stderr, "qlplayer-cli render-audio: %s has no staffs to rehearse\n",
                 TerminalSafe(in).c_str());
    return kExitUnusable;
  }
  std::string title = DisplayLine(TextToUtf8(song.File.Score->Title));
  // A song without a usable title takes its file's name without the extension: "songs/waltz.mid"
  // gives "waltz".
  if (title.empty()) title = std::filesystem::path(in).stem().string();
  // The tracks are derived from the resolved settings, so staff names have been looked up before
  // this call.
  const std::vector<TRehearsalTrack> tracks =
      RehearsalTracks(*song.File.Score, title, song.Settings, balance, ExtensionOf(format));
  // A failed track does not stop the others. The highest exit code is kept, so one failure among
  // three tracks still makes the whole song fail.
  int worst = kExitOk;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const std::string out = (std::filesystem::path(folder) / tracks[i].FileName).string();
    std::fprintf(stderr, "qlplayer-cli render-audio: [%zu/%zu] %s\n", i + 1, tracks.size(),
                 TerminalSafe(out).c_str());
    // A fresh buffer for each track keeps the events of one voice out of the next.
    const auto events = NewSongBuffer();
    BuildPractice(*song.Source, tracks[i].Settings,
                  {.Ticks = std::nullopt, .Passes = std::nullopt, .CountIn = true}, *events);
    worst = std::max(worst, RenderEvents(*events, out, format, soundFont, sampleRate));
  }
  return worst;
}

}  // namespace

int RenderAudioCommand(const std::vector<std::string>& args) {
  // Must be static and stand before the syntax below, which keeps a bare pointer into this string.
  static const std::string kHelp =
      std::string(
          "the song played by the built-in synth into a WAV, FLAC or Ogg file\n"
          "  -S, --soundfont PATH      the SoundFont to play with (else $QLMID_SOUNDFONT)\n"
          "  -R, --rate HZ             the sample rate, 8000 to 192000 (44100)\n"
          "  -f, --format FORMAT       wav, flac or ogg (else as OUT ends; wav for -o or -)\n"
          "  -o, --output-dir DIR      one DIR/NAME.wav (or .flac, .ogg) for each FILE\n"
          "      --output-pattern PAT  one output for each FILE named by PAT: %n its name\n"
          "                            without extension, %f with it, %i its number, %% a %\n"
          "      --rehearsal DIR       one track a voice into DIR, \"TITLE - STAFF.ogg\" (or as\n"
          "                            --format says): the voice at full volume and a little\n"
          "                            to one side, the others softer\n"
          "      --rehearsal-balance PERCENT\n"
          "                            the others' volume in a rehearsal track, 0 to 100 (35)\n"
          "      --jobs N              work on N files at once (else as many as there are\n"
          "                            cores)\n") +
      kPracticeHelp;
  static const TCommandSyntax kSyntax{
      .Command = "render-audio",
      .Arguments =
          "FILE OUT.wav|OUT.flac|OUT.ogg | -o DIR FILE... | --output-pattern PATTERN FILE... "
          "[--format wav|flac|ogg] [--soundfont PATH] [--rate HZ] [practice options] | "
          "--rehearsal DIR FILE... [--rehearsal-balance PERCENT]",
      .Help = kHelp.c_str(),
      .Options = WithPracticeOptions({{"soundfont", 'S', true},
                                      {"rate", 'R', true},
                                      {"format", 'f', true},
                                      kOutputDirOption,
                                      kOutputPatternOption,
                                      {"rehearsal", 0, true},
                                      {"rehearsal-balance", 0, true},
                                      kJobsOption}),
      .MinFiles = 1,
      .MaxFiles = kAnyFileCount};
  const TCommandLine line(kSyntax, args);
  if (line.Done()) return line.Exit();
  int jobs = 1;
  if (const int done = ParseJobs(line, jobs); done != kGoOn) return done;
  const std::string soundFont = line.Value("soundfont");
  int sampleRate = 44100;
  if (line.Has("rate")) {
    const std::string value = line.Value("rate");
    char* end = nullptr;
    // The checks refuse text without digits and leftovers such as the ".1k" of "44.1k". On
    // overflow strtol returns the largest or smallest long, which the range test refuses too.
    const long rate = std::strtol(value.c_str(), &end, 10);
    if (end == value.c_str() || *end != '\0' || rate < 8000 || rate > 192000) {
      std::fprintf(stderr, "qlplayer-cli render-audio: --rate takes 8000 to 192000 Hz\n");
      return kExitUsage;
    }
    sampleRate = static_cast<int>(rate);
  }
  // Endless looping is off, since a file has to end: --loop 0 is refused. The reader has already
  // told the reason when it returns nothing.
  const auto practice = ReadPracticeOptions(line, false);
  if (!practice) return kExitUsage;
  std::optional<midiengine::TAudioFormat> given;
  if (line.Has("format")) {
    // The dot turns the format into a file ending, so "flac" goes through the same lookup as an
    // output name.
    given = midiengine::AudioFormatOf("." + line.Value("format"));
    if (!given) return line.Complain("--format takes wav, flac or ogg");
  }
  // A balance without rehearsal tracks would have no effect, so it is refused instead of being
  // ignored.
  if (line.Has("rehearsal-balance") && !line.Has("rehearsal"))
    return line.Complain("--rehearsal-balance goes with --rehearsal DIR");
  if (line.Has("rehearsal")) {
    if (line.Has("output-dir") || line.Has("output-pattern"))
      return line.Complain("--rehearsal names its own outputs: no -o or --output-pattern");
    // The default stays unless a whole percent from 0 to 100 is given.
    int balance = kRehearsalBalanceDefault;
    if (line.Has("rehearsal-balance")) {
      const std::string value = line.Value("rehearsal-balance");
      char* end = nullptr;
      const long percent = std::strtol(value.c_str(), &end, 10);
      if (end == value.c_str() || *end != '\0' || percent < 0 || percent > 100)
        return line.Complain("--rehearsal-balance takes a percent, 0 to 100");
      balance = static_cast<int>(percent);
    }
    const std::string folder = line.Value("rehearsal");
    std::error_code error;
    // The error_code overload returns false instead of throwing when the path cannot be examined.
    // The folder must exist already; it is not created here.
    if (!std::filesystem::is_directory(folder, error)) {
      std::fprintf(stderr, "qlplayer-cli render-audio: %s is not a folder\n",
                   TerminalSafe(folder).c_str());
      return kExitUnusable;
    }
    // Rehearsal tracks default to Ogg, whereas the plain outputs below default to WAV.
    const midiengine::TAudioFormat format = given.value_or(midiengine::TAudioFormat::Ogg);
    const std::vector<std::string>& files = line.Files();
    // The job count is not passed on here, so --jobs has no say in how rehearsal files are worked
    // on.
    return ForEachFile(files.size(), [&](std::size_t i) {
      return RenderRehearsal(files[i], folder, format, soundFont, sampleRate, *practice, balance);
    });
  }
  TBatch batch;
  // This ending is for output names that are made from input names, as with -o DIR.
  const std::string extension = ExtensionOf(given.value_or(midiengine::TAudioFormat::Wav));
  if (const int done = PlanOutputs(line, extension, batch); done != kGoOn) return done;
  // Formats are settled for the whole batch before any rendering, so a bad name at the end of the
  // list stops the command before work is spent. The entries share their index with the batch's
  // outputs.
  std::vector<midiengine::TAudioFormat> formats;
  for (const std::string& out : batch.Outputs) {
    const auto format = OutputFormat(out, given);
    if (!format) return kExitUsage;
    formats.push_back(*format);
  }
  return ForEachFile(
      batch.Inputs.size(),
      [&](std::size_t i) {
        return RenderOne(batch.Inputs[i], batch.Outputs[i], formats[i], soundFont, sampleRate,
                         *practice);
      },
      jobs);
}

}  // namespace ql::cli
