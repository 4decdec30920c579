/*
 * Runs the tool's render command in a shell and judges it from outside, by exit status, messages
 * on standard error and the picture files left in a temporary folder. Songs come from the examples
 * or are built in the test, as MIDI tracks or song records, and written to disk before the tool is
 * called. The pictures are read back to check size and drawn content, or compared byte for byte
 * where two commands must draw the same view. Exit 2 stands for a usage error, exit 1 for a file
 * that cannot be used or written.
 */
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "note_records_writer.h"
#include "smf_writer.h"
#include "song_writer.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace ql {
namespace {

using test::TRun;

const std::string kHymn = std::string(QL_EXAMPLES_DIR) + "/old-hundredth.qlc";

class RenderCommand : public ::testing::Test {
 protected:
  TRun Run(const std::string& args) {
    return test::RunShell(std::string(QLPLAYER_CLI) + " render " + args, Dir.File("stderr.txt"));
  }
  // Opened as binary so that PNG bytes are compared unchanged. A file that cannot be opened gives
  // an empty string, so the tests check the exit status before they read.
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Pixels that are not white.
  static int Ink(const QImage& image) {
    int ink = 0;
    // Grey runs from 0 for black to 255 for white; only pixels darker than 200 count, which leaves
    // out the palest edges made by smoothing.
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) ink += qGray(image.pixel(x, y)) < 200;
    return ink;
  }

  test::TTempDir Dir;
};

TEST_F(RenderCommand, WritesAPngAndAnSvgOfTheView) {
  const std::string png = Dir.File("hymn.png");
  TRun run = Run(kHymn + " " + png);
  ASSERT_EQ(run.Exit, 0) << run.Err;
  QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(1600, 1000));  // the default view
  EXPECT_GT(Ink(image), 1000);                 // staff lines at least
  EXPECT_EQ(qGray(image.pixel(1599, 999)), 255);

  // The suffix is matched without regard to case, so .PNG picks the PNG format.
  const std::string small = Dir.File("organ.PNG");
  run = Run(kHymn + " " + small + " --group Organ --width 700 --height 200 --space 12 --at 768");
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(QImage(QString::fromStdString(small)).size(), QSize(700, 200));

  const std::string svg = Dir.File("hymn.svg");
  run = Run(kHymn + " " + svg + " --width 900");
  ASSERT_EQ(run.Exit, 0) << run.Err;
  const std::string text = Read(svg);
  EXPECT_NE(text.find("<svg"), std::string::npos);
  EXPECT_NE(text.find("width=\"900"), std::string::npos);
}

TEST_F(RenderCommand, RefusesWhatItCannotUse) {
  struct Case {
    std::string Args;
    int Exit;
    std::string Says;
  };
  const std::string out = Dir.File("out.png");
  // --space 1 and -s 51 lie just outside the range of 2 to 50. A picture of 32768 by 32768 is
  // refused for its whole size, 1,073,741,824 pixels. An empty Says matches any text, so for
  // missing.qlc only the exit status counts.
  const Case cases[] = {
      {"", 2, "usage"},
      {kHymn, 2, "usage"},
      {kHymn + " " + Dir.File("out.jpg"), 2, ".png, .svg or .pdf"},
      {kHymn + " " + Dir.File("out.pdf") + " --paper a5", 2,
       "--paper takes a4 or letter, not 'a5'"},
      {kHymn + " " + out + " --format pdf", 2, "is no .pdf file"},
      {kHymn + " - --pages", 2, "--pages writes one file per page"},
      {kHymn + " " + Dir.File("out.pdf") + " --bar 2", 2, "--bar is for a picture of the view"},
      {kHymn + " " + out + " --pages --width 500", 2, "--width is for a picture of the view"},
      {kHymn + " " + out + " --width 0", 2, "--width"},
      {kHymn + " " + out + " --height 40000", 2, "--height"},
      {kHymn + " " + out + " --space eight", 2, "--space"},
      {kHymn + " " + out + " --space 1", 2, "--space takes a staff space of 2 to 50 pixels"},
      {kHymn + " " + out + " -s 51", 2, "--space takes a staff space of 2 to 50 pixels"},
      {kHymn + " " + out + " --width 32768 --height 32768", 2, "larger than an image"},
      {kHymn + " " + out + " --at -1", 2, "--at"},
      {kHymn + " " + out + " --group", 2, "usage"},
      {kHymn + " " + out + " --group Strings", 2, "'Choir', 'Organ'"},
      {Dir.File("missing.qlc") + " " + out, 1, ""},
      {Dir.File("missing.mid") + " " + out, 1, "There was a problem reading the file!"},
      {kHymn + " " + Dir.File("no/such/dir/out.png"), 1, "No such file or directory"},
  };
  for (const Case& c : cases) {
    const TRun run = Run(c.Args);
    EXPECT_EQ(run.Exit, c.Exit) << c.Args << "\n" << run.Err;
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << c.Args << "\n" << run.Err;
  }
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(RenderCommand, DrawsAMidiFileAsItsConvertedScore) {
  test::TSmfTrackWriter track;
  // Times are deltas: each note starts as the last one ends and lasts 192 ticks, one quarter. The
  // eight rise by semitones from key 60 to 67.
  for (int i = 0; i < 8; ++i) track.NoteOn(0, 0, 60 + i, 100).NoteOff(192, 0, 60 + i);
  track.EndOfTrack();
  test::WriteFile(Dir.File("scale.mid"), test::WriteSmf(0, 192, {track.bytes()}));
  const std::string png = Dir.File("scale.png");
  const TRun run = Run(Dir.File("scale.mid") + " " + png + " --width 800 --height 200");
  ASSERT_EQ(run.Exit, 0) << run.Err;
  const QImage image(QString::fromStdString(png));
  ASSERT_EQ(image.size(), QSize(800, 200));
  EXPECT_GT(Ink(image), 1000);
}

// An SVG shows in any viewer as the PNG does: the music symbols are outlines, not letters
// of a font the viewer lacks. Both pictures are compared in blocks of 4 by 4 pixels, which
// smoothing differences between the two renderers do not change by much.
TEST_F(RenderCommand, AnSvgShowsOutsideAsThePngDoes) {
  if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "rsvg-convert is missing (Debian package librsvg2-bin)";
  test::TSmfTrackWriter track;  // sharps, a clef, a time signature, heads and stems: no text
  for (int i = 0; i < 8; ++i) track.NoteOn(0, 0, 60 + i, 100).NoteOff(192, 0, 60 + i);
  // The loop ends at tick 1536. Key 72 then sounds for 96 ticks, an eighth, and after a gap of 288
  // key 74 starts at 1920 and holds for 768, the length of a whole note.
  track.NoteOn(0, 0, 72, 100).NoteOff(96, 0, 72).NoteOn(288, 0, 74, 100).NoteOff(768, 0, 74);
  track.EndOfTrack();
  const std::string song = Dir.File("scale.mid");
  test::WriteFile(song, test::WriteSmf(0, 192, {track.bytes()}));
  const std::string png = Dir.File("scale.png");
  const std::string svg = Dir.File("scale.svg");
  const std::string size = " --width 800 --height 200 --space 12";
  ASSERT_EQ(Run(song + " " + png + size).Exit, 0);
  ASSERT_EQ(Run(song + " " + svg + size).Exit, 0);
  const std::string outside = Dir.File("outside.png");
  // An SVG may leave its background unpainted; -b white fills it so that empty paper compares
  // equal to the PNG's white.
  ASSERT_EQ(std::system(("rsvg-convert -w 800 -h 200 -b white -o " + outside + " " + svg).c_str()),
            0);

  const QImage ours =
      QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_Grayscale8);
  const QImage theirs =
      QImage(QString::fromStdString(outside)).convertToFormat(QImage::Format_Grayscale8);
  ASSERT_EQ(theirs.size(), ours.size());
  // Mean grey of the 16 pixels of one block, 0 to 255; block (2, 1) covers x 8 to 11 and y 4 to 7.
  const auto block = [](const QImage& image, int bx, int by) {
    int sum = 0;
    for (int y = by * 4; y < by * 4 + 4; ++y)
      for (int x = bx * 4; x < bx * 4 + 4; ++x) sum += image.constScanLine(y)[x];
    return sum / 16;
  };
  int inked = 0;
  int differing = 0;
  for (int by = 0; by < ours.height() / 4; ++by)
    for (int bx = 0; bx < ours.width() / 4; ++bx) {
      const int a = block(ours, bx, by);
      const int b = block(theirs, bx, by);
      // A block is inked if either picture is dark there, so a symbol missing from one still
      // counts. Means of 255 and 180 make a block inked and, being 75 apart, differing. A gap over
      // 64 puts the darker mean at 190 or less, so the differing blocks are always among the inked
      // ones.
      inked += a < 192 || b < 192;
      differing += std::abs(a - b) > 64;
    }
  ASSERT_GT(inked, 200);
  // Fewer than one inked block in twenty may differ: with 1000 inked, 49 pass and 50 fail.
  EXPECT_LT(differing * 20, inked) << differing << " of " << inked << " inked blocks differ";
}

// --bar N puts the left edge where --at puts it for the tick bar N starts at, bars numbered
// as the drawn numbers count them (here from 1, the pickup being bar 1); a bar the first
// staff of the group does not have is the file's failure, not a usage error.
TEST_F(RenderCommand, ScrollsToABar) {
  const test::Bytes quarter = test::MusicNoteRecord(15, 0);
  const test::Bytes bar = test::BarLineRecord(15, 0);
  test::TStaffSpec staff;
  staff.Items = {quarter, bar, quarter, quarter, quarter, quarter, bar, quarter, quarter, quarter};
  test::TSongSpec spec;
  spec.Staffs = {staff};
  const std::string song = Dir.File("pickup.qlc");
  test::WriteFile(song, test::WriteSong(spec));
  const std::string size = " --width 400 --height 200";
  struct Case {
    std::string Bar;
    std::string Ticks;
  };
  // The pickup of one quarter puts bar 2 at tick 192, and four more quarters put bar 3 at 192 + 4
  // * 192 = 960.
  for (const Case& c : {Case{"1", "0"}, Case{"2", "192"}, Case{"3", "960"}}) {
    const std::string byBar = Dir.File("bar" + c.Bar + ".png");
    const std::string byTicks = Dir.File("at" + c.Ticks + ".png");
    ASSERT_EQ(Run(song + " " + byBar + size + " --bar " + c.Bar).Exit, 0);
    ASSERT_EQ(Run(song + " " + byTicks + size + " --at=" + c.Ticks).Exit, 0);
    EXPECT_EQ(Read(byBar), Read(byTicks)) << "bar " << c.Bar;
  }
  // Without this, a tool that ignored both options would pass the comparisons above.
  EXPECT_NE(Read(Dir.File("bar1.png")), Read(Dir.File("bar2.png")));

  const std::string out = Dir.File("out.png");
  TRun run = Run(song + " " + out + " --bar 4");
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(run.Err, "qlplayer-cli: " + song + ": there is no bar 4; the bars are 1 to 3\n");
  // A tick of 0 still counts as a given --at, so it clashes with --bar like any other value.
  run = Run(song + " " + out + " --bar 2 --at 0");
  EXPECT_EQ(run.Exit, 2);
  EXPECT_NE(run.Err.find("--at and --bar do not go together"), std::string::npos) << run.Err;
  run = Run(song + " " + out + " --bar two");
  EXPECT_EQ(run.Exit, 2);
  EXPECT_NE(run.Err.find("--bar takes a bar number, not 'two'"), std::string::npos) << run.Err;
  EXPECT_FALSE(std::filesystem::exists(out));
}

// Both limits themselves are accepted; 1 and 51, one step outside, are among the refused cases
// above.
TEST_F(RenderCommand, ZoomsAtTheEndsOfTheViewsRange) {
  for (const char* space : {"2", "50"}) {
    const std::string png = Dir.File(std::string("zoom") + space + ".png");
    const TRun run = Run(kHymn + " " + png + " --space " + space + " --width 400 --height 300");
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_TRUE(std::filesystem::exists(png));
  }
}

}  // namespace
}  // namespace ql
