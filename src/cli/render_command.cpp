// render FILE OUT.png|OUT.svg: one staff group laid out and drawn as a score view of that
// size shows it, onto a white image.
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
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/open_for_command.h"
#include "cli/output_target.h"
#include "display/music_fonts.h"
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

namespace ql::cli {

namespace {

constexpr int kMaxSide = 32768;
// An image of more pixels than this would take more than a gigabyte.
constexpr long long kMaxPixels = 1LL << 28;

// What the command line asked for, with the defaults for options not given. GroupGiven is kept
// apart from Group so that a group named by an empty string still counts as chosen.
struct TRenderRequest {
  std::string In;
  std::string Out;
  bool Svg = false;
  std::string Group;
  bool GroupGiven = false;
  int Space = 0;  // 0: the score's zoom
  int Width = 1600;
  int Height = 1000;
  int Ticks = 0;
  TMidiConversionOptions Conversion;
};

// Accepts a whole decimal number within lo to hi and leaves value untouched otherwise, so a
// default survives a failed parse. errno is cleared first because strtol sets it on overflow but
// never resets it; without the test, an overflow clamped to LONG_MAX could pass for a real number
// where long is no wider than int.
bool ParseInt(const std::string& text, long lo, long hi, int& value) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || errno != 0 || v < lo || v > hi) return false;
  value = static_cast<int>(v);
  return true;
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// kGoOn when the request is complete, else the exit code of the help or complaint printed.
constexpr int kGoOn = -1;

// Fills the request in steps and prints its own complaints, so the caller only passes on the
// returned code. The request may be partly filled when the result is not kGoOn.
int ParseRequest(const std::vector<std::string>& args, TRenderRequest& request) {
  static const TCommandSyntax kSyntax{
      .Command = "render",
      .Arguments =
          "FILE OUT.png|OUT.svg [--group NAME] [--space N] [--width PX] [--height PX] "
          "[--at TICKS] [--readable]",
      .Help =
          "one staff group drawn as the score view shows it\n"
          "  -g, --group NAME   the staff group (else the first)\n"
          "  -s, --space N      the staff space in pixels\n"
          "      --width PX     the picture's width\n"
          "      --height PX    the picture's height\n"
          "      --at TICKS     the song position the view scrolls to\n"
          "      --readable     convert a MIDI file to readable notation, not the exact one\n",
      .Options = {{"group", 'g', true},
                  {"space", 's', true},
                  {"width", 0, true},
                  {"height", 0, true},
                  {"at", 0, true},
                  {"readable", 0, false}},
      .MinFiles = 2,
      .MaxFiles = 2};
  const TCommandLine line(kSyntax, args);
  if (line.Done()) return line.Exit();
  if (line.Has("readable")) request.Conversion.Notation = TMidiNotation::Readable;
  if (line.Has("group")) {
    request.Group = line.Value("group");
    request.GroupGiven = true;
  }
  // The names keep their dashes for the error message; substr(2) strips them for the lookup, so
  // "--width" is looked up as "width".
  for (const std::string arg : {"--space", "--width", "--height", "--at"}) {
    if (!line.Has(arg.substr(2))) continue;
    const std::string value = line.Value(arg.substr(2));
    bool ok = true;
    if (arg == "--space") {
      // The view clamps its zoom into its range; so does the tool.
      ok = ParseInt(value, INT_MIN, INT_MAX, request.Space);
      request.Space = std::clamp(request.Space, TMusicFonts::kMinSpace, TMusicFonts::kMaxSpace);
    } else if (arg == "--width") {
      ok = ParseInt(value, 1, kMaxSide, request.Width);
    } else if (arg == "--height") {
      ok = ParseInt(value, 1, kMaxSide, request.Height);
    } else {
      ok = ParseInt(value, 0, INT_MAX, request.Ticks);
    }
    if (!ok) {
      std::fprintf(stderr, "qlplayer-cli render: %s takes %s, not '%s'\n", arg.c_str(),
                   arg == "--space" ? "a staff space in pixels"
                   : arg == "--at"  ? "a tick position of 0 or more"
                                    : "1 to 32768 pixels",
                   value.c_str());
      return kExitUsage;
    }
  }
  const std::vector<std::string>& paths = line.Files();
  // Each side can be in range while the product is not: 16384 x 16384 is exactly 2^28 and passes,
  // 32768 x 32768 is 2^30 and is refused.
  if (static_cast<long long>(request.Width) * request.Height > kMaxPixels) {
    std::fprintf(stderr, "qlplayer-cli render: %d x %d pixels is larger than an image can be\n",
                 request.Width, request.Height);
    return kExitUsage;
  }
  request.In = paths[0];
  request.Out = paths[1];
  const std::string out = Lowered(request.Out);
  // The ending is compared in lower case, so "Song.SVG" selects SVG too. Svg false means PNG from
  // here on.
  request.Svg = EndsWith(out, ".svg");
  // A stream gets PNG unless its name says otherwise.
  if (!request.Svg && !EndsWith(out, ".png") && !IsStreamOutput(request.Out)) {
    std::fprintf(stderr, "qlplayer-cli render: the output must end in .png or .svg\n");
    return kExitUsage;
  }
  return kGoOn;
}

// Qt wants a runtime folder of the user's own. Where the session gives none it would make one
// in $TMPDIR and leave it there; the tool lends it a private one for as long as it runs.
class TPrivateRuntimeDir {
 public:
  // Only an absolute XDG_RUNTIME_DIR counts as given; a relative or empty one is replaced. When no
  // folder can be made, Dir stays empty and the environment is left as it was.
  TPrivateRuntimeDir() {
    const char* given = std::getenv("XDG_RUNTIME_DIR");
    if (given != nullptr && *given == '/') return;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/qlrunXXXXXX";
    // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) return;
    Dir = pattern;
    RemoveOnSignal(Dir);
    ::setenv("XDG_RUNTIME_DIR", Dir.c_str(), 1);
  }
  TPrivateRuntimeDir(const TPrivateRuntimeDir&) = delete;
  TPrivateRuntimeDir& operator=(const TPrivateRuntimeDir&) = delete;
  // An empty Dir marks that nothing was created, so a folder supplied by the session is never
  // removed.
  ~TPrivateRuntimeDir() {
    if (Dir.empty()) return;
    ::unsetenv("XDG_RUNTIME_DIR");
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
    // Withdrawn last, so the folder stays registered for removal on a signal while it is being
    // deleted.
    KeepOnSignal(Dir);
  }

 private:
  std::string Dir;
};

// Lists each group once, in the order of its first staff: staffs in groups A, B, A give 'A', 'B'.
std::string GroupList(const TMusicScore& score) {
  std::vector<std::string> names;
  for (const auto& staff : score.Staffs) {
    // GroupName is a fixed array, and strnlen keeps the read inside it even when the name fills it
    // without a terminator.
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

// Moves the score out of the opened file and lets the rest go. A null result means there is
// nothing to draw, which RenderCommand turns into kExitUnusable.
std::unique_ptr<TMusicScore> OpenScoreForView(const std::string& path,
                                              const TMidiConversionOptions& conversion) {
  TOpenRequest request;
  request.Conversion = conversion;
  return std::move(OpenForCommand(path, request).Score);
}

// Checks the request, opens the score, lays out one group and paints it into memory; the output
// file is opened only once a finished picture exists.
int RenderCommand(const std::vector<std::string>& args) {
  TRenderRequest request;
  if (const int done = ParseRequest(args, request); done != kGoOn) return done;

  if (OutputIsInput(request.In, request.Out)) return kExitUsage;
  std::unique_ptr<TMusicScore> score = OpenScoreForView(request.In, request.Conversion);
  if (!score) return kExitUnusable;

  // Drawing needs no screen.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QGuiApplication keeps references to argc and argv for its whole life, so they must outlive it.
  static int argc = 1;
  static char name[] = "qlplayer-cli";
  static char* argv[] = {name, nullptr};
  // Declared before app so that it is destroyed after it: Qt finds its runtime folder in place
  // until the application is gone.
  const TPrivateRuntimeDir runtime;
  QGuiApplication app(argc, argv);
  InstallQtDrawDevice();
  if (!RegisterMusicFont() || !TMusicFonts::MusicFontInstalled()) {
    std::fprintf(stderr,
                 "qlplayer-cli render: Font Error: The QLC true-type font (%s) cannot be found "
                 "on the system.\n",
                 kMusicFontFile);
    // Each way out from here on uninstalls the draw device before app is destroyed.
    InstallDrawDevice(nullptr);
    return kExitUnusable;
  }

  // The tool shows what a view with staff labels on shows.
  if (request.Space) score->ViewStaffSpace = request.Space;
  const TStaffColorHandles colors;
  TScoreViewState view(*score, colors, request.Width, request.Height);
  view.StaffLabels = true;
  // A score without staffs skips the group choice, even when --group was given, and goes on to be
  // drawn without one.
  if (score->StaffCount() > 0) {
    const std::string group = request.GroupGiven ? request.Group : view.FirstStaffGroup();
    if (!view.FillGroup(group)) {
      std::fprintf(stderr, "qlplayer-cli render: no staff belongs to the group '%s'; groups: %s\n",
                   group.c_str(), GroupList(*score).c_str());
      InstallDrawDevice(nullptr);
      return kExitUsage;
    }
  }
  view.MoveLeftEdge(request.Ticks);
  view.Relayout();

  // One painting routine serves both formats, so SVG and PNG show the same layout across the full
  // width.
  const auto paint = [&](TDrawContext& draw) { view.Paint(draw, TClip{0, request.Width}); };
  const QByteArray picture = request.Svg ? RenderSvg(request.Width, request.Height, paint)
                                         : RenderPng(request.Width, request.Height, paint);
  InstallDrawDevice(nullptr);
  // Tested before the output is opened, so a failed drawing does not touch an existing file.
  if (picture.isEmpty()) {
    std::fprintf(stderr, "qlplayer-cli: %s: the picture cannot be made\n", request.Out.c_str());
    return kExitUnusable;
  }
  TOutputFile out;
  // The chain stops at the first step that fails, and out.Error() then explains that step.
  if (!out.Open(request.Out) ||
      !out.Write(picture.constData(), static_cast<std::size_t>(picture.size())) || !out.Commit()) {
    std::fprintf(stderr, "qlplayer-cli: %s: %s\n", request.Out.c_str(), out.Error().c_str());
    return kExitUnusable;
  }
  return kExitOk;
}

}  // namespace ql::cli
