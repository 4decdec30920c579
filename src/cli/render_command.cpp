// render FILE OUT.png|OUT.svg (or many files with -o DIR): one staff group laid out and drawn as a
// score view of that size shows it, onto a white image; or, as OUT.pdf or with --pages, laid
// out as pages of paper.
#include <QGuiApplication>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/file_batch.h"
#include "cli/open_for_command.h"
#include "cli/render_pages.h"
#include "display/music_fonts.h"
#include "display/page_layout.h"
#include "display/qt/music_font_files.h"
#include "display/qt/qt_draw_context.h"
#include "display/qt/render_targets.h"
#include "display/score_layout.h"
#include "display/score_view_state.h"
#include "display/staff_colors.h"
#include "notation/score.h"
#include "platform/output_file.h"
#include "platform/removal_on_signal.h"
#include "platform/ui_services.h"
#include "session/bar_position.h"

namespace ql::cli {

namespace {

// The limit for one side alone is not enough: 32768 by 32768 would be 2^30 pixels, four times what
// the limit below allows.
constexpr int kMaxSide = 32768;
// An image of more pixels than this would take more than a gigabyte.
constexpr long long kMaxPixels = 1LL << 28;

// What is drawn of each file, the same for all of them.
struct TRenderRequest {
  std::string Group;
  // Kept apart from the name, so that an empty name asked for differs from no name given.
  bool GroupGiven = false;
  int Space = 0;  // 0: the score's zoom
  int Width = 1600;
  int Height = 1000;
  int Ticks = 0;
  std::optional<int> Bar;  // the left edge at this bar instead of at Ticks
  TMidiConversionOptions Conversion;
  // Pages of paper instead of one view: always for a PDF, with --pages for pictures.
  bool Pages = false;
  // Filled in for each request, since a PDF uses it without --pages.
  TPageSetup Paper;
};

enum class TPictureKind { Png, Svg, Pdf };

// On failure the value is left alone, so a caller's default survives. Both limits must fit an int,
// because the result is narrowed after the range check.
bool ParseInt(const std::string& text, long lo, long hi, int& value) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success. The test matters where long is
  // as wide as int: the clamped result would then pass a range reaching to INT_MAX.
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || errno != 0 || v < lo || v > hi) return false;
  value = static_cast<int>(v);
  return true;
}

std::string Lowered(std::string text) {
  // std::tolower is undefined for negative values other than EOF, and a plain char above 127 may
  // be negative, hence the cast.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  // The size test has to come first: for a text shorter than the suffix the subtraction would wrap
  // round and compare would throw.
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Png shares the default branch, so the function returns an ending for any value.
const char* ExtensionOf(TPictureKind kind) {
  switch (kind) {
    case TPictureKind::Svg:
      return "svg";
    case TPictureKind::Pdf:
      return "pdf";
    default:
      return "png";
  }
}

// What the output is drawn as: --format when given, else as the name ends; a stream gets
// PNG. None, said, when neither tells or they differ.
std::optional<TPictureKind> OutputKind(const std::string& out,
                                       const std::optional<TPictureKind>& given) {
  // Only the lowered copy is compared, so "A.PNG" counts as a PNG; messages show the name as
  // typed.
  const std::string name = Lowered(out);
  std::optional<TPictureKind> named;
  // The three endings exclude one another, so at most one kind matches and the order of the loop
  // does not matter.
  for (const TPictureKind kind : {TPictureKind::Png, TPictureKind::Svg, TPictureKind::Pdf})
    if (EndsWith(name, std::string(".") + ExtensionOf(kind))) named = kind;
  // "a.svg" with --format png is refused, while "a" with --format png passes and is drawn as PNG.
  if (given && named && *named != *given) {
    std::fprintf(stderr, "qlplayer-cli render: %s is no .%s file\n", out.c_str(),
                 ExtensionOf(*given));
    return std::nullopt;
  }
  if (given) return given;
  if (named) return named;
  if (IsStreamOutput(out)) return TPictureKind::Png;
  std::fprintf(stderr, "qlplayer-cli render: the output must end in .png, .svg or .pdf\n");
  return std::nullopt;
}

// Returns kGoOn with the request, batch, kinds and jobs filled in, or else the exit code to leave
// with. Kinds are appended, so the list must come in empty for its indexes to match the outputs.
int ParseRequest(const std::vector<std::string>& args, TRenderRequest& request, TBatch& batch,
                 std::vector<TPictureKind>& kinds, int& jobs) {
  static const TCommandSyntax kSyntax{
      .Command = "render",
      .Arguments =
          "FILE OUT.png|OUT.svg|OUT.pdf | -o DIR FILE... | --output-pattern PATTERN FILE... "
          "[--format png|svg|pdf] [--group NAME] [--space N] [--width PX] [--height PX] "
          "[--at TICKS | --bar N] [--pages] [--paper a4|letter] [--landscape] [--readable]",
      .Help =
          "one staff group drawn as the score view shows it\n"
          "  -g, --group NAME          the staff group (else the first staff's)\n"
          "  -s, --space N             the staff space, 2 to 50 pixels (else the song's zoom)\n"
          "      --width PX            the picture's width (1600)\n"
          "      --height PX           the picture's height (1000)\n"
          "      --at TICKS            the song position the view scrolls to\n"
          "      --bar N               the bar the view scrolls to, numbered as the score\n"
          "                            numbers its bars\n"
          "      --readable            convert a MIDI file to readable notation, not the exact\n"
          "                            one\n"
          "      --pages               pictures of the pages a PDF shows, OUT-1.png (or .svg),\n"
          "                            OUT-2.png, ...\n"
          "      --paper NAME          the paper of the pages: a4 (the default) or letter\n"
          "      --landscape           the paper turned on its side\n"
          "  -f, --format FORMAT       png, svg or pdf (else as OUT ends; png for -o or -)\n"
          "  -o, --output-dir DIR      one DIR/NAME.png (or .svg) for each FILE\n"
          "      --output-pattern PAT  one output for each FILE named by PAT: %n its name\n"
          "                            without extension, %f with it, %i its number, %% a %\n"
          "      --jobs N              work on N files at once (else as many as there are\n"
          "                            cores)\n",
      .Options = {{"group", 'g', true},
                  {"space", 's', true},
                  {"width", 0, true},
                  {"height", 0, true},
                  {"at", 0, true},
                  {"bar", 0, true},
                  {"readable", 0, false},
                  {"pages", 0, false},
                  {"paper", 0, true},
                  {"landscape", 0, false},
                  {"format", 'f', true},
                  kOutputDirOption,
                  kOutputPatternOption,
                  kJobsOption},
      .MinFiles = 1,
      .MaxFiles = kAnyFileCount};
  const TCommandLine line(kSyntax, args);
  if (line.Done()) return line.Exit();
  if (const int done = ParseJobs(line, jobs); done != kGoOn) return done;
  if (line.Has("readable")) request.Conversion.Notation = TMidiNotation::Readable;
  if (line.Has("group")) {
    request.Group = line.Value("group");
    request.GroupGiven = true;
  }
  // Both would set the left edge of the view.
  if (line.Has("at") && line.Has("bar")) return line.Complain("--at and --bar do not go together");
  // One row for each numeric option: its limits, the words for the complaint and the place its
  // value goes to.
  struct TNumberOption {
    const char* Name;
    long Lo;
    long Hi;
    const char* Takes;
    int* Value;
  };
  // The bar is parsed into a local because the request holds it as an optional, which has to stay
  // empty unless --bar was given.
  int bar = 0;
  // The bar's limits are those of int itself, so negative numbers are accepted here. Whether the
  // song has such a bar is found out only once it is open.
  const TNumberOption numbers[] = {
      {"space", TMusicFonts::kMinSpace, TMusicFonts::kMaxSpace, "a staff space of 2 to 50 pixels",
       &request.Space},
      {"width", 1, kMaxSide, "1 to 32768 pixels", &request.Width},
      {"height", 1, kMaxSide, "1 to 32768 pixels", &request.Height},
      {"at", 0, INT_MAX, "a tick position of 0 or more", &request.Ticks},
      {"bar", INT_MIN, INT_MAX, "a bar number", &bar},
  };
  for (const TNumberOption& option : numbers) {
    // An option that was not given keeps the default from the request.
    if (!line.Has(option.Name)) continue;
    const std::string value = line.Value(option.Name);
    if (!ParseInt(value, option.Lo, option.Hi, *option.Value)) {
      std::fprintf(stderr, "qlplayer-cli render: --%s takes %s, not '%s'\n", option.Name,
                   option.Takes, value.c_str());
      return kExitUsage;
    }
  }
  if (line.Has("bar")) request.Bar = bar;
  // The product is tested because each side was checked only by itself: 16384 by 16384 is exactly
  // the limit and passes, one more row does not.
  if (static_cast<long long>(request.Width) * request.Height > kMaxPixels) {
    std::fprintf(stderr, "qlplayer-cli render: %d x %d pixels is larger than an image can be\n",
                 request.Width, request.Height);
    return kExitUsage;
  }
  std::optional<TPictureKind> given;
  if (line.Has("format")) {
    // The format is matched in any letter case, so "PDF" works as "pdf" does.
    const std::string format = Lowered(line.Value("format"));
    for (const TPictureKind kind : {TPictureKind::Png, TPictureKind::Svg, TPictureKind::Pdf})
      if (format == ExtensionOf(kind)) given = kind;
    if (!given) return line.Complain("--format takes png, svg or pdf");
  }
  // The paper is checked even when no pages will be drawn, so a wrong name is always refused.
  const std::string paper = line.Has("paper") ? line.Value("paper") : "a4";
  const std::optional<TPageSetup> setup = PageSetupFor(paper, line.Has("landscape"));
  if (!setup) return line.Complain("--paper takes a4 or letter, not '" + paper + "'");
  request.Paper = *setup;
  request.Pages = line.Has("pages");
  // The ending serves output names derived from the inputs; PNG is the fallback when no format is
  // given.
  if (const int done = PlanOutputs(line, ExtensionOf(given.value_or(TPictureKind::Png)), batch);
      done != kGoOn)
    return done;
  for (const std::string& out : batch.Outputs) {
    const std::optional<TPictureKind> kind = OutputKind(out, given);
    if (!kind) return kExitUsage;
    // Several page pictures cannot share one stream. A PDF holds its pages in one document, so it
    // may go there.
    if (request.Pages && *kind != TPictureKind::Pdf && IsStreamOutput(out))
      return line.Complain("--pages writes one file per page, not to " + out);
    // Pages show the whole song on paper of their own size.
    if (request.Pages || *kind == TPictureKind::Pdf)
      for (const char* option : {"at", "bar", "width", "height"})
        if (line.Has(option))
          return line.Complain(std::string("--") + option +
                               " is for a picture of the view, not pages");
    kinds.push_back(*kind);
  }
  return kGoOn;
}

// Qt wants a runtime folder of the user's own. Where the session gives none it would make one
// in $TMPDIR and leave it there; the tool lends it a private one for as long as it runs.
class TPrivateRuntimeDir {
 public:
  // Changes the environment of the process, so it has to run before Qt starts.
  TPrivateRuntimeDir() {
    const char* given = std::getenv("XDG_RUNTIME_DIR");
    // An absolute path counts as the session's own folder and is left alone. An unset, empty or
    // relative value is replaced.
    if (given != nullptr && *given == '/') return;
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp writes the final name over the six X characters, so the pattern must be a writable
    // string and not a literal.
    std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/qlrunXXXXXX";
    // Failing to make the folder is no error for the command: Dir stays empty and the run goes on
    // without it.
    if (::mkdtemp(pattern.data()) == nullptr) return;
    Dir = pattern;
    // Registered before the variable is set, so an interrupted run also removes the folder.
    RemoveOnSignal(Dir);
    ::setenv("XDG_RUNTIME_DIR", Dir.c_str(), 1);
  }
  // A copy would make two owners remove the same folder.
  TPrivateRuntimeDir(const TPrivateRuntimeDir&) = delete;
  TPrivateRuntimeDir& operator=(const TPrivateRuntimeDir&) = delete;
  ~TPrivateRuntimeDir() {
    // Empty means the folder is not this object's to remove, and the variable was never changed.
    if (Dir.empty()) return;
    ::unsetenv("XDG_RUNTIME_DIR");
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
    // Comes after the removal, so a signal arriving during it still finds the folder registered.
    KeepOnSignal(Dir);
  }

 private:
  std::string Dir;
};

// Qt and the music font, set up in the process that draws, the first time it draws: each worker
// of a batch has its own.
class TDrawingSetup {
 public:
  // App is a member and so is built before the body runs: the draw device and the font are set up
  // with Qt already there.
  TDrawingSetup() : App(Argc, Argv) {
    InstallQtDrawDevice();
    // The second test runs only if registering worked, and both must hold for drawing.
    FontFound = RegisterMusicFont() && TMusicFonts::MusicFontInstalled();
  }
  TDrawingSetup(const TDrawingSetup&) = delete;
  TDrawingSetup& operator=(const TDrawingSetup&) = delete;
  // The body of a destructor runs before members are destroyed, so the draw device is taken away
  // while App still exists.
  ~TDrawingSetup() { InstallDrawDevice(nullptr); }

  // Whether drawing can go on; the first time it cannot, says why.
  bool Usable() {
    // With the font missing, each later file of the same process fails too, but the message
    // appears once.
    if (FontFound || Told) return FontFound;
    Told = true;
    std::fprintf(stderr,
                 "qlplayer-cli render: Font Error: The QLC true-type font (%s) cannot be found "
                 "on the system.\n",
                 kMusicFontFile);
    return false;
  }

 private:
  // QGuiApplication keeps referring to the argument count and array it was given, so they must
  // live as long as it does; static members do. The array ends in a null pointer as argv does.
  static inline int Argc = 1;
  static inline char Name[] = "qlplayer-cli";
  static inline char* Argv[] = {Name, nullptr};
  QGuiApplication App;
  bool FontFound = false;
  bool Told = false;
};

// Lists the groups for an error message, each name once and in the order of the staffs: staffs in
// Piano, Piano, Voice give 'Piano', 'Voice'.
std::string GroupList(const TMusicScore& score) {
  std::vector<std::string> names;
  for (const auto& staff : score.Staffs) {
    // The group name is a fixed array, and strnlen stops at its size even when no terminating zero
    // is found.
    const std::string name(staff->GroupName, strnlen(staff->GroupName, sizeof staff->GroupName));
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  std::string list;
  for (const std::string& name : names) {
    if (!list.empty()) list += ", ";
    list += '\'';
    list += name;
    list += '\'';
  }
  return list;
}

}  // namespace

// The result is null when opening gave no score. Only the score is moved out; the rest of the
// opened file is dropped on return.
std::unique_ptr<TMusicScore> OpenScoreForView(const std::string& path,
                                              const TMidiConversionOptions& conversion) {
  TOpenRequest request;
  request.Conversion = conversion;
  return std::move(OpenForCommand(path, request).Score);
}

namespace {

// The bar's start as the group's first staff numbers it, which is where the view shows the
// drawn numbers; none, said, when that staff has no such bar.
std::optional<int> BarTicks(const std::string& path, const TMusicScore& score,
                            const TMusicStaff* first, int bar) {
  // A null staff stands for a song without staffs, which gets its own message because there is no
  // range of bars to name.
  if (first) {
    if (const auto ticks = BarStartTicks(*first, score.MeasureStart, bar)) return ticks;
    const TBarRange bars = BarsOf(*first, score.MeasureStart);
    std::fprintf(stderr, "qlplayer-cli: %s: there is no bar %d; the bars are %d to %d\n",
                 path.c_str(), bar, bars.First, bars.Last);
  } else {
    std::fprintf(stderr, "qlplayer-cli: %s: there is no bar %d; the song has no staffs\n",
                 path.c_str(), bar);
  }
  return std::nullopt;
}

// Opens one song, picks the staff group, then either hands over to the page output or draws a
// single view. The group comes first because both ways and the bar lookup depend on it.
int RenderOne(const std::string& in, const std::string& outPath, TPictureKind kind,
              const TRenderRequest& request) {
  std::unique_ptr<TMusicScore> score = OpenScoreForView(in, request.Conversion);
  if (!score) return kExitUnusable;
  // The tool shows what a view with staff labels on shows.
  if (request.Space) score->ViewStaffSpace = request.Space;
  const TStaffColorHandles colors;
  // The view works on the score and the colours, both declared earlier, so they outlive it.
  TScoreViewState view(*score, colors, request.Width, request.Height);
  view.StaffLabels = true;
  // A score without staffs skips the choice of a group and is still drawn, even if --group was
  // given.
  if (score->StaffCount() > 0) {
    // Without --group the view's own first group is used.
    const std::string group = request.GroupGiven ? request.Group : view.FirstStaffGroup();
    // An unknown group is a wrong argument, so it gives kExitUsage and not kExitUnusable; the
    // message lists the names that would work.
    if (!view.FillGroup(group)) {
      std::fprintf(stderr,
                   "qlplayer-cli render: %s: no staff belongs to the group '%s'; groups: %s\n",
                   in.c_str(), group.c_str(), GroupList(*score).c_str());
      return kExitUsage;
    }
  }
  // Leaves before the left edge is set: ParseRequest has refused --at and --bar for pages, so
  // there is no position to scroll to.
  if (kind == TPictureKind::Pdf || request.Pages) {
    const TPagesOutput pages = kind == TPictureKind::Pdf   ? TPagesOutput::Pdf
                               : kind == TPictureKind::Svg ? TPagesOutput::SvgPages
                                                           : TPagesOutput::PngPages;
    return RenderPages(view, in, outPath, pages, request.Paper);
  }
  const bool svg = kind == TPictureKind::Svg;
  int ticks = request.Ticks;
  // The bar is looked up on the staff at the view's left cursor, so the group must already be
  // filled. The found position takes the place of the default 0.
  if (request.Bar) {
    const auto start = BarTicks(in, *score, view.LeftCursor.Staff, *request.Bar);
    if (!start) return kExitUnusable;
    ticks = *start;
  }
  view.MoveLeftEdge(ticks);
  // The edge has moved, so the layout is made again before painting.
  view.Relayout();

  // One painter serves both picture kinds, and its clip spans the whole width.
  const auto paint = [&](TDrawContext& draw) { view.Paint(draw, TClip{0, request.Width}); };
  const QByteArray picture = svg ? RenderSvg(request.Width, request.Height, paint)
                                 : RenderPng(request.Width, request.Height, paint);
  // An empty result means failure. It is tested before the output is opened, so a failed drawing
  // does not touch the output file.
  if (picture.isEmpty()) {
    std::fprintf(stderr, "qlplayer-cli: %s: the picture cannot be made\n", outPath.c_str());
    return kExitUnusable;
  }
  TOutputFile out;
  // The chain stops at the first step that fails, so Commit runs only after the whole picture was
  // written, and the error belongs to the step that failed.
  if (!out.Open(outPath) ||
      !out.Write(picture.constData(), static_cast<std::size_t>(picture.size())) || !out.Commit()) {
    std::fprintf(stderr, "qlplayer-cli: %s: %s\n", outPath.c_str(), out.Error().c_str());
    return kExitUnusable;
  }
  return kExitOk;
}

}  // namespace

// Parses everything first, then prepares the environment for Qt, then draws file by file. A wrong
// option therefore ends the command before Qt is set up.
int RenderCommand(const std::vector<std::string>& args) {
  TRenderRequest request;
  TBatch batch;
  std::vector<TPictureKind> kinds;
  int jobs = 1;
  if (const int done = ParseRequest(args, request, batch, kinds, jobs); done != kGoOn) return done;

  // Drawing needs no screen.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Set up before the first file creates the Qt application. It is declared ahead of the drawing
  // setup, so it is destroyed after it and the folder outlasts Qt.
  const TPrivateRuntimeDir runtime;
  std::unique_ptr<TDrawingSetup> drawing;
  return ForEachFile(
      batch.Inputs.size(),
      [&](std::size_t i) {
        // Made at the first file and reused for the later ones in the same process.
        if (!drawing) drawing = std::make_unique<TDrawingSetup>();
        // The cast gives both returns of the lambda the same type, int, which the deduced return
        // type requires.
        if (!drawing->Usable()) return static_cast<int>(kExitUnusable);
        return RenderOne(batch.Inputs[i], batch.Outputs[i], kinds[i], request);
      },
      jobs);
}

}  // namespace ql::cli
