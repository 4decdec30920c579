/*
 * Turns the practice options of a command line into settings, and a song file into the events
 * played under them. The work has two stages: options are read and checked while no song is open,
 * with staff names kept as plain text, and those names are matched to staffs once the song's
 * source is known. The opening step fills the events, source, resolved settings and timeline of
 * one song in that order, each built from what came before. Wrong input is told on standard error
 * and comes back as an exit code or an empty optional.
 */
#include "cli/practice_options.h"

#include <charconv>
#include <cstdio>

#include "cli/commands.h"
#include "cli/open_for_command.h"
#include "platform/text_encoding.h"
#include "session/song_buffer.h"

namespace ql::cli {

namespace {

// A whole number, with an optional sign, and nothing else (a trailing suffix allowed).
std::optional<int> WholeNumber(std::string text, const char* suffix = "") {
  // The suffix may be left out: with "%" both "80%" and "80" give 80. A bare "%" becomes empty
  // text and is refused below.
  if (*suffix && text.ends_with(suffix)) text.resize(text.size() - std::string(suffix).size());
  // std::from_chars reads a minus sign but no plus sign, so "+5" has to lose its plus first.
  if (!text.empty() && text.front() == '+') text.erase(0, 1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Comparing end with the end of the text refuses leftovers such as "12x". A number too large for
  // int arrives here as an error code.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Returns the usage exit code so that a caller can complain and leave in one statement.
int Complain(const std::string& command, const std::string& text) {
  std::fprintf(stderr, "qlplayer-cli %s: %s\n", command.c_str(), text.c_str());
  return kExitUsage;
}

}  // namespace

const char* const kPracticeHelp =
    "practice (each as the song's bars are drawn; NAME as info prints it, or the staff's\n"
    "number):\n"
    "      --tempo PERCENT       25 to 200 (100)\n"
    "      --transpose N         -12 to +12 semitones (0); drums stay as they are\n"
    "      --bars A-B            from the first time bar A is played to the end of bar B\n"
    "      --from-bar A          from bar A to the end\n"
    "      --loop N              play the range N times (play: 0 for ever)\n"
    "      --mute NAME           the staff is not heard (may repeat)\n"
    "      --solo NAME           only the soloed staffs are heard (may repeat)\n"
    "      --volume NAME=PCT     the staff's notes at 0 to 150 percent (may repeat)\n"
    "      --count-in            one bar of clicks before the start\n"
    "      --metronome           a click on every beat\n";

std::vector<TOptionSpec> WithPracticeOptions(std::vector<TOptionSpec> options) {
  // Added behind the command's own options. The last field tells whether the option takes a value,
  // which the two switches at the end do not.
  for (const TOptionSpec& spec :
       {TOptionSpec{"tempo", 0, true}, TOptionSpec{"transpose", 0, true},
        TOptionSpec{"bars", 0, true}, TOptionSpec{"from-bar", 0, true},
        TOptionSpec{"loop", 0, true}, TOptionSpec{"mute", 0, true}, TOptionSpec{"solo", 0, true},
        TOptionSpec{"volume", 0, true}, TOptionSpec{"count-in", 0, false},
        TOptionSpec{"metronome", 0, false}})
    options.push_back(spec);
  return options;
}

std::optional<TPracticeRequest> ReadPracticeOptions(const TCommandLine& line, bool endless) {
  TPracticeRequest request;
  TPracticeSettings& settings = request.Settings;
  const std::string command = line.Command();
  // The empty optional converts to the return type of the whole function, so each refusal is a
  // single return.
  const auto fail = [&command](const std::string& text) {
    Complain(command, text);
    return std::nullopt;
  };
  if (line.Has("tempo")) {
    const auto tempo = WholeNumber(line.Value("tempo"), "%");
    if (!tempo)
      return fail("--tempo takes a percent, 25 to 200, not '" + line.Value("tempo") + "'");
    settings.TempoPercent = *tempo;
  }
  if (line.Has("transpose")) {
    const auto transpose = WholeNumber(line.Value("transpose"));
    if (!transpose)
      return fail("--transpose takes semitones, -12 to +12, not '" + line.Value("transpose") + "'");
    settings.Transpose = *transpose;
  }
  // Both options write FromBar, so giving the two would let the later block win silently.
  if (line.Has("bars") && line.Has("from-bar")) return fail("give --bars or --from-bar, not both");
  if (line.Has("bars")) {
    const std::string value = line.Value("bars");
    // The search skips the first character so that a leading minus belongs to the number: "-2-4"
    // gives -2 and 4, and "3-7" splits at index 1.
    const std::size_t dash = value.find('-', 1);
    const auto from = WholeNumber(value.substr(0, dash));
    // Without a dash the one number is both ends, so "5" means bar 5 alone.
    const auto to = dash == std::string::npos ? from : WholeNumber(value.substr(dash + 1));
    if (!from || !to) return fail("--bars takes A-B, two bar numbers, not '" + value + "'");
    settings.FromBar = *from;
    settings.ToBar = *to;
  }
  if (line.Has("from-bar")) {
    const auto from = WholeNumber(line.Value("from-bar"));
    if (!from) return fail("--from-bar takes a bar number, not '" + line.Value("from-bar") + "'");
    // ToBar keeps its default here, which leaves the range open at its end.
    settings.FromBar = *from;
  }
  if (line.Has("loop")) {
    const auto passes = WholeNumber(line.Value("loop"));
    if (!passes || *passes < (endless ? 0 : 1))
      return fail(std::string("--loop takes how many times the range is played, ") +
                  (endless ? "0 (for ever) or more" : "1 or more") + ", not '" +
                  line.Value("loop") + "'");
    settings.Passes = *passes;
  }
  settings.CountIn = line.Has("count-in");
  settings.Metronome = line.Has("metronome");
  request.Mutes = line.Every("mute");
  request.Solos = line.Every("solo");
  for (const std::string& volume : line.Every("volume")) {
    // The last equals sign splits the text, so a staff name may hold one itself: "A=B=80" is staff
    // "A=B" at 80 percent.
    const std::size_t equals = volume.rfind('=');
    const auto percent =
        equals == std::string::npos ? std::nullopt : WholeNumber(volume.substr(equals + 1), "%");
    if (!percent || equals == 0)
      return fail("--volume takes NAME=PERCENT, not '" + TerminalSafe(volume) + "'");
    // Volumes wait in the request and are not part of the settings checked below, so their range
    // is tested here.
    if (*percent < 0 || *percent > kStaffVolumeMax)
      return fail("a staff's volume must be 0 to 150 percent, not " + std::to_string(*percent));
    request.Volumes.emplace_back(volume.substr(0, equals), *percent);
  }
  if (const std::string error = CheckPracticeSettings(settings); !error.empty()) return fail(error);
  return request;
}

std::string ResolveStaffs(const TPracticeRequest& request, const TPracticeSource& source,
                          TPracticeSettings& settings) {
  // Starts from the request's settings with one default mix a staff, then applies the names. After
  // an error the settings may hold part of the changes.
  settings = request.Settings;
  settings.Staffs.assign(source.StaffNames.size(), TStaffMix{});
  // One name can match several staffs, and the change goes to each of them.
  const auto each = [&](const std::string& name, auto change) -> std::string {
    const std::vector<int> staffs = StaffsNamed(source.StaffNames, name);
    if (staffs.empty())
      return "the song has no staff named '" + TerminalSafe(name) + "' (info lists them)";
    for (const int staff : staffs) change(settings.Staffs[static_cast<std::size_t>(staff)]);
    return {};
  };
  for (const std::string& name : request.Mutes)
    if (auto error = each(name, [](TStaffMix& mix) { mix.Mute = true; }); !error.empty())
      return error;
  for (const std::string& name : request.Solos)
    if (auto error = each(name, [](TStaffMix& mix) { mix.Solo = true; }); !error.empty())
      return error;
  // A later volume for the same staff replaces an earlier one: 50 then 80 leaves 80.
  for (const auto& [name, percent] : request.Volumes)
    if (auto error = each(name, [p = percent](TStaffMix& mix) { mix.VolumePercent = p; });
        !error.empty())
      return error;
  return {};
}

int OpenPractised(const std::string& command, const std::string& path,
                  const TPracticeRequest& request, bool keepSource, TPractisedSong& song) {
  song.Events = NewSongBuffer();
  const bool practise = request.Any();
  // Notation is loaded only when needed: --tempo alone does without it, while --bars or --mute
  // asks for it.
  song.File = OpenForCommand(path, {.Notation = (practise && request.NeedsNotation()) || keepSource,
                                    .Events = song.Events.get()});
  if (!song.File.Opened()) return kExitUnusable;
  // Nothing to practise and no source wanted: the events stay as loaded, and Source and Timeline
  // stay empty.
  if (!practise && !keepSource) return kExitOk;
  if (song.File.Kind == TFileKind::SongFile && song.File.Score)
    song.Source = std::make_unique<TPracticeSource>(PracticeSourceOfScore(*song.File.Score));
  else
    song.Source = std::make_unique<TPracticeSource>(
        PracticeSourceOfEvents(*song.Events, song.File.Score.get()));
  if (const std::string error = ResolveStaffs(request, *song.Source, song.Settings); !error.empty())
    return Complain(command, TerminalSafe(path) + ": " + error);
  std::string error;
  if (!PracticeRange(*song.Source, song.Settings, &error))
    return Complain(command, TerminalSafe(path) + ": " + error);
  // A caller that only wanted the source gets it with resolved settings, and the song's own events
  // are left as they are.
  if (!practise) return kExitOk;
  // The source may have been made from this very buffer, so it is emptied only after the source
  // exists and the range has been accepted.
  song.Events->Reset();
  song.Timeline =
      BuildPractice(*song.Source, song.Settings,
                    {.Ticks = std::nullopt, .Passes = std::nullopt, .CountIn = true}, *song.Events);
  return kExitOk;
}

}  // namespace ql::cli
