/*
 * Converts song or MIDI files to MusicXML, one output for each input. ExportMusicXmlCommand
 * settles everything the files share first: the job count, the conversion request and, through
 * PlanOutputs, the pairs of input and output. Only then does ForEachFile open each input with
 * OpenForCommand and pass its score to WriteMusicXmlFile. A wrong option or a clash of names thus
 * ends the command before a file is converted.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/file_batch.h"
#include "cli/open_for_command.h"
#include "export/musicxml/musicxml_export.h"

namespace ql::cli {

int ExportMusicXmlCommand(const std::vector<std::string>& args) {
  static const TCommandSyntax kSyntax{
      .Command = "export-musicxml",
      .Arguments =
          "FILE OUT.musicxml|OUT.mxl | -o DIR FILE... | --output-pattern PATTERN FILE... "
          "[--readable] [--mxl]",
      .Help =
          "the song's notation as MusicXML 4.0; OUT ending in .mxl is compressed; OUT may be -\n"
          "(standard output)\n"
          "      --readable            convert a MIDI file to readable notation, not the exact\n"
          "                            one\n"
          "      --mxl                 with -o, write DIR/NAME.mxl instead of NAME.musicxml\n"
          "  -o, --output-dir DIR      one DIR/NAME.musicxml for each FILE\n"
          "      --output-pattern PAT  one output for each FILE named by PAT: %n its name\n"
          "                            without extension, %f with it, %i its number, %% a %\n"
          "      --jobs N              work on N files at once (else as many as there are\n"
          "                            cores)\n",
      .Options = {{"readable", 0, false},
                  {"mxl", 0, false},
                  kOutputDirOption,
                  kOutputPatternOption,
                  kJobsOption},
      .MinFiles = 1,
      .MaxFiles = kAnyFileCount};
  const TCommandLine line(kSyntax, args);
  if (line.Done()) return line.Exit();
  int jobs = 1;
  if (const int done = ParseJobs(line, jobs); done != kGoOn) return done;
  // One request serves all the files: the function below holds it by reference and only reads it.
  TOpenRequest request;
  if (line.Has("readable")) request.Conversion.Notation = TMidiNotation::Readable;
  TBatch batch;
  // PlanOutputs uses this extension only with -o. In the FILE OUT form and with a pattern the
  // output name is taken as given, so --mxl changes nothing there.
  if (const int done = PlanOutputs(line, line.Has("mxl") ? "mxl" : "musicxml", batch);
      done != kGoOn)
    return done;
  return ForEachFile(
      batch.Inputs.size(),
      [&batch, &request](std::size_t i) -> int {
        const std::string& outPath = batch.Outputs[i];
        const TOpenedFile opened = OpenForCommand(batch.Inputs[i], request);
        if (!opened.Opened() || !opened.Score) return kExitUnusable;
        std::string error;
        if (!WriteMusicXmlFile(*opened.Score, outPath, error)) {
          std::fprintf(stderr, "qlplayer-cli: %s: %s\n", outPath.c_str(), error.c_str());
          // This fails the one file only; ForEachFile goes on to the next and remembers the code.
          return kExitUnusable;
        }
        return kExitOk;
      },
      jobs);
}

}  // namespace ql::cli
