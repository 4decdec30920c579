/*
 * Turns the command line into one command run and its exit status. The arguments are copied into a
 * list, the tool-wide verbose flag is taken out, and the first word left picks the command, which
 * gets the remaining words. Help and version are answered before the terminal front end is
 * installed; a command runs between its installation and its removal. The status then passes
 * through a last check of standard output, which can turn a success into a failure.
 */
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/drawing_library.h"
#include "cli/open_for_command.h"
#include "cli/standard_output.h"
#include "platform/terminal_ui.h"

namespace {

// Printed after the unknown-command message, whose format ends in %s, so the newline here is what
// ends the output.
constexpr char kUsageLine[] =
    "usage: qlplayer-cli [--verbose] COMMAND [OPTIONS] FILE...; "
    "qlplayer-cli --help lists the commands\n";

// Holds literal percent signs (%n, %f, %%), so it must go out through fputs; as a printf format
// they would be read as conversions.
constexpr char kUsage[] =
    "usage: qlplayer-cli [--verbose] COMMAND [OPTIONS] FILE...\n"
    "\n"
    "  info FILE... [--json [--items]] [--readable]\n"
    "                            load and describe song files; --items lists every item\n"
    "                            of every staff; --readable converts a MIDI file to\n"
    "                            readable notation instead of the exact one\n"
    "  events FILE...            the song's event buffer, one event a line\n"
    "  export-midi FILE OUT.mid  the song's event buffer as a standard MIDI file\n"
    "  export-musicxml FILE OUT.musicxml|OUT.mxl [--readable]\n"
    "                            the song's notation as MusicXML (.mxl compressed)\n"
    "  render-audio FILE OUT.wav [--soundfont PATH] [--rate HZ] [--format wav|flac|ogg]\n"
    "                            the song played by the built-in synth into a WAV, FLAC\n"
    "                            or Ogg file\n"
    "  play FILE [--device ID|NAME] [--repeat]\n"
    "                            play the song in real time (Ctrl-C stops it)\n"
    "  render FILE OUT.png|OUT.svg [--group NAME] [--space N] [--width PX] [--height PX]\n"
    "         [--at TICKS | --bar N] [--readable] [--format png|svg]\n"
    "                            one staff group drawn as the score view shows it\n"
    "  devices                   the MIDI output devices, one a line: id and name\n"
    "\n"
    "  export-midi, export-musicxml, render and render-audio take many files with -o DIR\n"
    "  (DIR/NAME.EXT for each) or --output-pattern PATTERN (%n the file's name without\n"
    "  extension, %f with it, %i its number, %% a %) in place of OUT.\n"
    "  Over several files, a command works on as many at once as there are cores; --jobs N\n"
    "  says how many. Their output comes in the files' order.\n"
    "\n"
    "  --verbose                 list every problem the MIDI file reader found (any command)\n"
    "  -h, --help                show this text; COMMAND --help shows the command's options\n"
    "  -V, --version             show the version\n"
    "\n"
    "Options take their value as --opt=VALUE or --opt VALUE, and may stand before or after\n"
    "the files; -- ends the options, so that a file may be named like one.\n"
    "\n"
    "OUT may be - (standard output), a device or FIFO, or a file or link to one (replaced\n"
    "whole when complete); never FILE itself.\n"
    "\n"
    "Exit status: 0 success; 1 a file cannot be used or an output cannot be written (a\n"
    "closed pipe included); 2 a usage error; 130, 143 or 129 a play ended by SIGINT,\n"
    "SIGTERM or SIGHUP. With several files, the worst of them.\n"
    "\n"
    "Environment: QLMID_SOUNDFONT  the SoundFont of the built-in synth\n"
    "             QLMID_MAPPER     the device the MIDI Mapper plays to\n"
    "             QLMID_CAPTURE    a file a \"Capture\" device writes every message to\n";

// A full disk or a closed standard output is a failure to do what was asked, however well
// the command went.
int Finished(int result) {
  if (ql::cli::StandardOutputOk()) return result;
  // Only a success is replaced: a usage error stays 2 and an interrupted play stays 130 even when
  // standard output failed as well.
  return result == ql::cli::kExitOk ? ql::cli::kExitUnusable : result;
}

int Run(int argc, char** argv) {
  using namespace ql::cli;
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  // --verbose may stand anywhere before a "--": it is the tool's, not a command's.
  std::vector<std::string> words(argv + 1, argv + argc);
  // Without a "--" this is words.end(), and the whole line is searched. For "info --verbose --
  // --verbose" it stops at index 2, so the last word stays as a file name.
  const auto optionsEnd = std::find(words.begin(), words.end(), std::string("--"));
  // std::remove only moves the kept words forward and returns where they end; the list keeps its
  // length until the erase below.
  const auto verbose = std::remove(words.begin(), optionsEnd, std::string("--verbose"));
  // Compared before the erase, which invalidates both iterators. They differ exactly when at least
  // one --verbose was dropped.
  SetVerbose(verbose != optionsEnd);
  words.erase(verbose, optionsEnd);
  // "qlplayer-cli --verbose" passes the argc check but leaves no words, and words[0] below needs
  // one.
  if (words.empty()) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  const std::string command = words[0];
  const std::vector<std::string> args(words.begin() + 1, words.end());
  // Looks at the first word only, so "info --help" goes on to the info command with --help among
  // its arguments.
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (command == "--version" || command == "-V") {
    std::printf("qlplayer-cli %s\n", QL_VERSION);
    return kExitOk;
  }

  // Lives on this stack frame while commands use it through the installed pointer, so the pointer
  // must be cleared when the frame goes: below on a normal return, in main's handler after
  // bad_alloc.
  ql::TTerminalUiServices terminal;
  ql::InstallUi(&terminal);
  // Stays in force for an unknown command and for render in a build without it, as neither branch
  // sets a result.
  int result = kExitUsage;
  if (command == "info") {
    result = InfoCommand(args);
  } else if (command == "events") {
    result = EventsCommand(args);
  } else if (command == "export-midi") {
    result = ExportMidiCommand(args);
  } else if (command == "export-musicxml") {
    result = ExportMusicXmlCommand(args);
  } else if (command == "render-audio") {
    result = RenderAudioCommand(args);
  } else if (command == "play") {
    // May return 128 plus a signal number, such as 130 for SIGINT (2), which is passed on
    // unchanged.
    result = PlayCommand(args);
  } else if (command == "devices") {
    result = DevicesCommand(args);
  } else if (command == "render") {
#ifdef QL_WITH_RENDER
    result = LoadedRenderCommand(args);
#else
    // A build without the drawing layer does not carry it.
    std::fputs("qlplayer-cli: 'render' is not available in this build\n", stderr);
#endif
  } else {
    std::fprintf(stderr, "qlplayer-cli: unknown command '%s'\n%s", command.c_str(), kUsageLine);
  }
  ql::InstallUi(nullptr);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away (`| head`) makes the next write fail with EPIPE, which the tool
  // reports and ends on with status 1 like any other output that cannot be written, instead
  // of being killed on the spot and leaving its temporary files behind.
  std::signal(SIGPIPE, SIG_IGN);
  // The status kept when Run throws bad_alloc and never assigns one.
  int result = ql::cli::kExitUnusable;
  try {
    result = Run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Opening a file says which one; this is for what comes after, such as a drawing.
    ql::InstallUi(nullptr);
    std::fputs("qlplayer-cli: out of memory\n", stderr);
  }
  return Finished(result);
}
