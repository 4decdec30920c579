// render to paper: a PDF a reader's tools can read, and a picture for each page.
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_dir.h"
#include "tool_run.h"

namespace ql {
namespace {

using test::TRun;

// The tests need a song that fills at least two pages on A4 and on letter, and that holds the
// title, composer and staff name they search for.
const std::string kHymn = std::string(QL_EXAMPLES_DIR) + "/old-hundredth.qlc";

bool Installed(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

class RenderPages : public ::testing::Test {
 protected:
  TRun Run(const std::string& command) { return test::RunShell(command, Dir.File("stderr.txt")); }
  TRun Render(const std::string& args) {
    return Run(std::string(QLPLAYER_CLI) + " render " + args);
  }
  test::TTempDir Dir;
};

TEST_F(RenderPages, APdfEmbedsTheMusicFontAndKeepsItsTextSelectable) {
  const std::string pdf = Dir.File("hymn.pdf");
  TRun run = Render(kHymn + " " + pdf);
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(test::ReadWholeFile(pdf).substr(0, 5), "%PDF-");
  // To standard output as well, where a stream of no format named gets PNG.
  run = Render(kHymn + " -f pdf -");
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(run.Out.substr(0, 5), "%PDF-");
  // The skip comes after the signature checks, so those are made even where the PDF tools are not
  // installed.
  if (!Installed("pdffonts") || !Installed("pdftotext")) GTEST_SKIP() << "no poppler-utils";
  run = Run("pdffonts '" + pdf + "'");
  ASSERT_EQ(run.Exit, 0) << run.Err;
  bool embedded = false;
  std::size_t at = 0;
  // Takes the text between one newline and the next, so the header line before the first newline
  // is passed over. With newlines at 10 and 25 the length is 25 - 10 - 1 = 14. After the last
  // newline the inner find gives npos, and substr takes what is left, if anything.
  while ((at = run.Out.find('\n', at)) != std::string::npos) {
    const std::string line = run.Out.substr(at + 1, run.Out.find('\n', at + 1) - at - 1);
    // name, type, encoding, then emb: yes.
    if (line.rfind("QLCV15", 0) == 0) embedded = line.find(" yes ") != std::string::npos;
    ++at;
  }
  EXPECT_TRUE(embedded) << run.Out;
  run = Run("pdftotext '" + pdf + "' -");
  EXPECT_NE(run.Out.find("Old Hundredth"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("Louis Bourgeois"), std::string::npos);
  EXPECT_NE(run.Out.find("Soprano"), std::string::npos);
  run = Run("pdfinfo '" + pdf + "'");
  EXPECT_NE(run.Out.find("A4"), std::string::npos) << run.Out;
  const TRun letter = Render(kHymn + " " + Dir.File("letter.pdf") + " --paper Letter --landscape");
  ASSERT_EQ(letter.Exit, 0) << letter.Err;
  run = Run("pdfinfo '" + Dir.File("letter.pdf") + "'");
  // Letter is 8.5 by 11 inches, at 72 points an inch 612 by 792, and landscape swaps the two.
  EXPECT_NE(run.Out.find("792 x 612 pts"), std::string::npos) << run.Out;
}

TEST_F(RenderPages, PicturesOfThePagesAreNumberedBesideTheNameGiven) {
  struct Case {
    const char* Args;
    QSize Page;
  };
  // The sizes are those of paper at 96 pixels an inch: A4 is 210 / 25.4 * 96 = 793.7 wide, rounded
  // to 794, and letter is 8.5 * 96 = 816.
  const Case cases[] = {
      {"", QSize(794, 1123)},
      {"--paper letter", QSize(816, 1056)},
      {"--landscape", QSize(1123, 794)},
  };
  for (const Case& c : cases) {
    const std::string out = Dir.File("hymn.png");
    const TRun run = Render(kHymn + " " + out + " --pages " + c.Args);
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_FALSE(std::filesystem::exists(out));
    const QImage first(QString::fromStdString(Dir.File("hymn-1.png")));
    EXPECT_EQ(first.size(), c.Page) << c.Args;
    EXPECT_TRUE(std::filesystem::exists(Dir.File("hymn-2.png"))) << c.Args;
    // Numbered pages are removed up to the first gap, so the next case cannot pass on pages left
    // by this one.
    for (int page = 1; std::filesystem::exists(Dir.File("hymn-" + std::to_string(page) + ".png"));
         ++page)
      std::filesystem::remove(Dir.File("hymn-" + std::to_string(page) + ".png"));
  }
  const TRun svg = Render(kHymn + " " + Dir.File("hymn.svg") + " --pages");
  ASSERT_EQ(svg.Exit, 0) << svg.Err;
  EXPECT_NE(test::ReadWholeFile(Dir.File("hymn-1.svg")).find("<svg"), std::string::npos);
}

TEST_F(RenderPages, APageNeverReplacesTheSong) {
  // The copy is a song in spite of its suffix, placed where the first page of page.png would be
  // written.
  const std::string song = Dir.File("page-1.png");
  std::filesystem::copy_file(kHymn, song);
  const std::string before = test::ReadWholeFile(song);
  const TRun run = Render(song + " " + Dir.File("page.png") + " --pages");
  EXPECT_EQ(run.Exit, 2);
  EXPECT_NE(run.Err.find("would replace the song"), std::string::npos) << run.Err;
  EXPECT_EQ(test::ReadWholeFile(song), before);
  // The hymn has a second page, so its absence shows that the tool did not merely skip the
  // clashing page and go on.
  EXPECT_FALSE(std::filesystem::exists(Dir.File("page-2.png")));
}

}  // namespace
}  // namespace ql
