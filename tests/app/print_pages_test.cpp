// Printing and exporting pages from the window: the commands, and what they put on paper.
#include <QAction>
#include <QPrinter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/print_pages.h"
#include "app_fixture.h"
#include "notation/bar_line.h"
#include "note_records_writer.h"
#include "signature_records_writer.h"
#include "song_writer.h"
#include "tool_run.h"

namespace ql::test {
namespace {

// A titled song of four staffs and eighty bars: more than a page. With two groups, the first
// two staffs are "Upper", the others "Lower".
std::string WriteLongSong(const std::string& path, bool twoGroups = false) {
  // Each of the 80 bars holds four notes and a single bar line. The note position is n - (bar %
  // 5), so bar 7 gets -2 to 1, and over the song the positions run from -4 to 3.
  TSongSpec song;
  song.Title = "Long Song";
  song.ShowStaffNames = 1;
  for (int s = 0; s < 4; ++s) {
    TStaffSpec staff;
    staff.Name = "Voice " + std::to_string(s + 1);
    // Without twoGroups the staffs keep the default group, so a test that prints by group name has
    // to ask for two.
    if (twoGroups) staff.Group = s < 2 ? "Upper" : "Lower";
    for (int bar = 0; bar < 80; ++bar) {
      for (int n = 0; n < 4; ++n)
        staff.Items.push_back(MusicNoteRecord(song.Revision, n - bar % 5));
      staff.Items.push_back(BarLineRecord(15, kBarSingle));
    }
    song.Staffs.push_back(staff);
  }
  WriteFile(path, WriteSong(song));
  return path;
}

// The shell's exit status is 0 only when pdfinfo is on the path, and the redirection keeps the
// lookup out of the test's output.
bool PopplerInstalled() {
  return std::system("command -v pdfinfo >/dev/null 2>&1") == 0;
}

// What pdfinfo and pdftotext say of a PDF file.
std::string PdfInfo(const TTempDir& dir, const std::string& pdf) {
  return RunShell("pdfinfo '" + pdf + "'", dir.File("err.txt")).Out;
}

TEST_F(AppTest, PrintAndExportCommandsAreInTheFileMenu) {
  Start();
  const TQLPlayerFrame& frame = App->Frame();
  struct Case {
    int Command;
    const char* Text;
    // The whole list is compared, so an empty one asserts that the command has no shortcut at all.
    QList<QKeySequence> Keys;
    const char* Status;
  };
  const Case cases[] = {
      {107, "&Print...", {QKeySequence("Ctrl+P")}, "Print the staffs the views show on pages"},
      {108, "Print Pre&view...", {}, "Show the pages as they will be printed"},
      {109, "&PDF...", {}, "Save the staffs the views show as pages of a PDF document"},
  };
  for (const Case& c : cases) {
    QAction* action = frame.Action(c.Command);
    // This has to be an ASSERT, because the lines after it dereference the action.
    ASSERT_NE(action, nullptr) << c.Command;
    EXPECT_EQ(action->text(), c.Text);
    EXPECT_EQ(action->shortcuts(), c.Keys);
    EXPECT_EQ(action->statusTip(), c.Status);
  }
  // The tool tip drops the "&" and the dots of the menu text and adds the shortcut.
  EXPECT_EQ(frame.Action(107)->toolTip(), "Print (Ctrl+P)");
}

TEST_F(AppTest, ExportPdfWritesTheUpperViewsPages) {
  Start({WriteLongSong(File("long.qlc"))});
  // Exporting needs a loaded score, so wait until the client has one.
  WaitUntil([&] { return Client().CurrentScore() != nullptr; });
  const std::string pdf = File("hymn.pdf");
  ASSERT_TRUE(App->Frame().ExportPdf(pdf));
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(ReadWholeFile(pdf).substr(0, 5), "%PDF-");
  // A folder that is not there is said and leaves nothing behind.
  EXPECT_FALSE(App->Frame().ExportPdf(File("no/such/folder/hymn.pdf")));
  EXPECT_TRUE(WaitUntil([&] { return Messages.Saw("Export PDF"); }));
  // The skip leaves the test here, so the checks that need no outside tool come before it.
  if (!PopplerInstalled()) GTEST_SKIP() << "no poppler-utils";
  const std::string info = PdfInfo(Home.Temp(), pdf);
  // The run of spaces is pdfinfo's column padding and is part of the match.
  EXPECT_NE(info.find("Title:           Long Song"), std::string::npos) << info;
  EXPECT_NE(info.find("A4"), std::string::npos) << info;
}

TEST_F(AppTest, PrintingFollowsThePrintersPaper) {
  Start({WriteLongSong(File("long.qlc"))});
  WaitUntil([&] { return Client().CurrentScore() != nullptr; });
  for (const bool letter : {false, true}) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string pdf = File(letter ? "letter.pdf" : "a4.pdf");
    printer.setOutputFileName(QString::fromStdString(pdf));
    printer.setPageSize(QPageSize(letter ? QPageSize::Letter : QPageSize::A4));
    printer.setPageOrientation(letter ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The page setup is A4 in both rounds and only the printer changes, so the Letter size found
    // below can only have come from the printer.
    TPrintedSong song(*Client().CurrentScore(), {Client().ShownGroups().Top},
                      *PageSetupFor("a4", false));
    ASSERT_TRUE(song.Print(printer));
    EXPECT_GE(song.PageCount(), 2);
    // Going on instead of skipping still prints on both papers when the tools are absent.
    if (!PopplerInstalled()) continue;
    const std::string info = PdfInfo(Home.Temp(), pdf);
    // Sizes are in points, 72 to the inch: Letter is 8.5 x 11 inches, or 612 x 792, with the sides
    // swapped by landscape. A4 is 210 x 297 mm, about 595 x 842.
    EXPECT_NE(info.find(letter ? "792 x 612 pts" : "595 x 842 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:          " + std::string(" ") + std::to_string(song.PageCount())),
              std::string::npos)
        << info;
  }
}

TEST_F(AppTest, BothViewsGroupsArePrintedOneAfterTheOther) {
  Start({WriteLongSong(File("groups.qlc"), true)});
  WaitUntil([&] { return Client().CurrentScore() != nullptr; });
  TMusicScore& score = *Client().CurrentScore();
  const TPageSetup a4 = *PageSetupFor("a4", false);
  const int upper = TPrintedSong(score, {"Upper"}, a4).PageCount();
  const int lower = TPrintedSong(score, {"Lower"}, a4).PageCount();
  TPrintedSong both(score, {"Upper", "Lower"}, a4);
  // Without the header lines a second time, the lower group may take a page less.
  ASSERT_GT(both.PageCount(), upper);
  // Printing both groups in one song may save a page but must never need more than the two apart.
  ASSERT_LE(both.PageCount(), upper + lower);
  const std::string pdf = File("both.pdf");
  // The lambda holds the PDF in one named array, so both iterators belong to the same object. Two
  // calls to Pdf() would give iterators into two different temporaries.
  WriteFile(pdf, [&] {
    const QByteArray bytes = both.Pdf();
    return Bytes(bytes.begin(), bytes.end());
  }());
  if (!PopplerInstalled()) GTEST_SKIP() << "no poppler-utils";
  // The lower group's first page is numbered on and shows its staffs, not the upper ones.
  const std::string page = std::to_string(upper + 1);
  // Giving the same number to -f and -l extracts one page. If the upper group fills 2 pages, that
  // is page 3.
  const std::string text =
      RunShell("pdftotext -f " + page + " -l " + page + " '" + pdf + "' -", File("err.txt")).Out;
  // Staffs 0 and 1 are "Upper", so "Voice 3" is the first staff of the lower group and "Voice 1"
  // belongs to the upper.
  EXPECT_NE(text.find("Voice 3"), std::string::npos) << text;
  EXPECT_EQ(text.find("Voice 1"), std::string::npos) << text;
  EXPECT_NE(text.find(page), std::string::npos) << text;
}

}  // namespace
}  // namespace ql::test
