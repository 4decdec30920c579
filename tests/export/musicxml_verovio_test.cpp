// The exported examples rendered by Verovio (tools/verovio, installed there with npm): every
// file loads and renders with no error logged and no tie it could not end. Runs when the
// package is installed.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "corpus_folder.h"
#include "export/musicxml/musicxml_export.h"
#include "recording_ui.h"
#include "session/open_file.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace ql {
namespace {

struct TExport {
  std::filesystem::path Song;
  TMidiNotation Notation = TMidiNotation::Exact;
};

TEST(VerovioRendering, EveryExampleRendersWithoutErrors) {
  const std::filesystem::path tool = std::filesystem::path(QL_VEROVIO_DIR);
  if (!std::filesystem::exists(tool / "node_modules" / "verovio"))
    GTEST_SKIP() << "verovio is not installed in " << tool;
  std::vector<TExport> songs;
  for (const auto& entry : std::filesystem::directory_iterator(QL_EXAMPLES_DIR))
    songs.push_back({entry.path()});
  songs.push_back(
      {std::filesystem::path(QL_EXAMPLES_DIR) / "old-hundredth.mid", TMidiNotation::Readable});
  // Readable conversions tie notes of one chord together, which Verovio before 6 left open,
  // and hold ties that MusicXML cannot (sor-fantaisie-2).
  if (const auto corpus = test::CorpusFolder(); !corpus.empty())
    for (const char* name : {"bach-850.mid", "sor-fantaisie-2.mid"})
      songs.push_back({corpus / name, TMidiNotation::Readable});
  const test::TTempDir dir;
  test::TRecordingUi ui;
  std::string files;
  for (const TExport& song : songs) {
    TOpenRequest request;
    request.Conversion.Notation = song.Notation;
    TOpenedFile opened = OpenFile(song.Song.string(), request);
    ASSERT_TRUE(opened.Opened() && opened.Score) << song.Song;
    const std::string out =
        dir.File(song.Song.filename().string() +
                 (song.Notation == TMidiNotation::Readable ? ".readable" : "") + ".musicxml");
    std::string error;
    ASSERT_TRUE(WriteMusicXmlFile(*opened.Score, out, error)) << error;
    files += " '" + out + "'";
  }
  const test::TRun run = test::RunShell(
      "cd '" + tool.string() + "' && node render_check.mjs" + files, dir.File("stderr.txt"));
  EXPECT_EQ(run.Exit, 0) << run.Out << run.Err;
  EXPECT_EQ(run.Out.find("NOT LOADED"), std::string::npos) << run.Out;
  // Verovio's words for a tie it left open, could not place or ignored.
  for (const char* tieTrouble : {"ties left open", "'tie'", "tie '"})
    EXPECT_EQ(run.Out.find(tieTrouble), std::string::npos) << run.Out;
}

}  // namespace
}  // namespace ql
