/*
 * Holds the Qt drawing context to what Qt paints by itself, and the music font painter to where
 * its marks belong. Pictures are drawn into memory through RenderImage, then either probed for
 * dark pixels in small boxes or compared pixel by pixel with a reference painted directly by a
 * QPainter. The fixture sets up the draw device and registers the music font before each test, and
 * a font painter draws only between BeginDrawing and EndDrawing. Two tests take the font away in
 * between and have to register it again, since fonts belong to the whole process.
 */
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "contact_sheet.h"
#include "display/music_fonts.h"
#include "display/qt/music_font_files.h"
#include "display/qt/qt_draw_context.h"
#include "display/qt/render_targets.h"
#include "display/staff_colors.h"
#include "notation/fonts_data.h"
#include "temp_dir.h"

namespace ql {
namespace {

// One application for the whole test program, on the offscreen platform unless the
// environment names another; it lives until the process ends.
void EnsureApplication() {
  static QGuiApplication* app = [] {
    // Has to be set before the application is constructed, which is when Qt chooses its platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "ql_tests";
    static char* argv[] = {name, nullptr};
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

// Grey levels from 160 up count as paper, so the pale edge of a smoothed stroke is no ink. A point
// outside the image is no ink either.
bool Ink(const QImage& image, int x, int y) {
  return image.valid(x, y) && qGray(image.pixel(x, y)) < 160;
}

// The right and bottom edges of the box are not part of it, so an empty box never has ink.
bool AnyInk(const QImage& image, const TRect& box) {
  for (int y = box.Top; y < box.Bottom; ++y)
    for (int x = box.Left; x < box.Right; ++x)
      if (Ink(image, x, y)) return true;
  return false;
}

// How far two images of one size differ: the pixels that differ at all, and the largest
// difference of any channel.
struct TImageDiff {
  int Pixels = 0;
  int MaxChannel = 0;
};

// Walks the first image's size, so both must be equally large. Pixels (10, 20, 30) and (10, 25,
// 28) differ by 5, the larger of the two channel differences, and count as one pixel.
TImageDiff Compare(const QImage& a, const QImage& b) {
  TImageDiff diff;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
      if (d > 0) ++diff.Pixels;
      diff.MaxChannel = std::max(diff.MaxChannel, d);
    }
  }
  return diff;
}

// An image painted by Qt itself, as the reference for what the context draws.
QImage QtReference(int width, int height, const std::function<void(QPainter&)>& paint) {
  // Starts white and without smoothing; a reference for curves has to switch antialiasing on
  // itself.
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  paint(painter);
  return image;
}

// Registering the font in SetUp also repairs the state after a test that removed it and stopped
// halfway. Data and Colors belong to the fixture so that they outlive the font painters the tests
// build on them.
class QtDisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }
  void SetUp() override {
    InstallQtDrawDevice();
    ASSERT_TRUE(RegisterMusicFont())
        << "the build makes " << kMusicFontFile << " in " << MusicFontSearchDirs()[0];
  }
  void TearDown() override { InstallDrawDevice(nullptr); }

  TMusicFontsData Data;
  TStaffColorHandles Colors;
};

TEST_F(QtDisplayTest, MusicFontIsFoundWithAnEmOfFiveSpaces) {
  EXPECT_TRUE(TMusicFonts::MusicFontInstalled());
  for (int space : {8, 16, 32}) {
    TMusicFonts fonts(Data, space, Colors);
    // The filled head is 1.18 spaces wide and the treble clef 2.684 in the source font.
    EXPECT_NEAR(fonts.GlyphWidth(kGlyphFilledHead), 1.18 * space, 1.0) << space;
    EXPECT_NEAR(fonts.GlyphWidth(kGlyphTrebleClef), 2.684 * space, 1.0) << space;
    // A quarter more than the widest accidental is allowed for the column, multiplied first and
    // then cut down: a width of 9 gives 45 / 4 = 11.
    EXPECT_EQ(fonts.AccidentalColumn, fonts.GlyphWidth(kGlyphDoubleSharp) * 5 / 4) << space;
    EXPECT_GT(fonts.TimeSigWidth(0, 12, 8), fonts.TimeSigWidth(0, 3, 4)) << space;
    EXPECT_GT(fonts.TextWidth(kFontStaffBold, "Allegro"), 0) << space;
    for (int glyph = 1; glyph < kGlyphCount; ++glyph)
      EXPECT_GT(fonts.GlyphWidth(glyph), 0) << "glyph " << glyph << " at " << space;
  }
}

TEST_F(QtDisplayTest, WithoutTheFontFileTheCheckFails) {
  UnregisterMusicFont();
  EXPECT_FALSE(TMusicFonts::MusicFontInstalled());
  // A file that cannot be found is reported by the return value and leaves the music font
  // unregistered.
  EXPECT_FALSE(RegisterMusicFontFile("/nonexistent/qlcv15.ttf"));
  {
    // The painter still builds and draws with whatever the system gives.
    TMusicFonts fonts(Data, 8, Colors);
    const QImage image = RenderImage(100, 100, [&](TDrawContext& draw) {
      fonts.BeginDrawing(draw);
      fonts.StaffOrigin = 50;
      fonts.DrawGlyph(kGlyphTrebleClef, 10, 4);
      fonts.DrawSlurArc(1, 10, 50, 90, 50);
      fonts.EndDrawing();
    });
    EXPECT_FALSE(image.isNull());
  }
  // The font must come back after it was removed, both for this check and for the code that runs
  // later in the process.
  EXPECT_TRUE(RegisterMusicFont());
  EXPECT_TRUE(TMusicFonts::MusicFontInstalled());
}

TEST_F(QtDisplayTest, ContactSheetHasInkWhereTheMarksBelong) {
  TContactSheet sheet({8, 16, 32}, 1600);
  const QImage image =
      RenderImage(sheet.Width(), sheet.Height(), [&](TDrawContext& draw) { sheet.Draw(draw); });
  ASSERT_EQ(image.width(), 1600);
  // Makes sure the sheet really supplied its probes, since an empty list would pass the loop
  // unseen.
  ASSERT_GT(sheet.Probes.size(), 100u);
  for (const TInkProbe& probe : sheet.Probes) {
    // An empty box never shows ink, so a probe that expects bare paper would pass on it without
    // looking at a pixel. The box must therefore have a width and a height.
    ASSERT_LT(probe.Box.Left, probe.Box.Right) << probe.What;
    ASSERT_LT(probe.Box.Top, probe.Box.Bottom) << probe.What;
    // Probes work both ways: some boxes must hold ink and others must stay white.
    EXPECT_EQ(AnyInk(image, probe.Box), probe.Ink)
        << probe.What << " at (" << probe.Box.Left << "," << probe.Box.Top << ")";
  }
}

TEST_F(QtDisplayTest, CircledBarNumberIsAnOutline) {
  TMusicFonts fonts(Data, 32, Colors);
  const int origin = 100;
  int tw = 0;
  const QImage image = RenderImage(400, 200, [&](TDrawContext& draw) {
    fonts.BeginDrawing(draw);
    fonts.StaffOrigin = origin;
    fonts.DrawStaffLines(0, 400, false);
    fonts.DrawBarNumber(200, 0, kBarNumberCircled, 7);
    // Measured while the drawing is open and kept outside the lambda, since the checks below place
    // their boxes by it.
    tw = fonts.BarNumberWidth(kBarNumberCircled, 7);
    fonts.EndDrawing();
  });
  // Beyond 40 pixels the point probed next lies at x 186 or less, clear of the digit around 200.
  ASSERT_GT(tw, 40);
  // With a width of 60 this is 200 - 30 + 10 = 180, ten pixels inside the left edge at 170. A
  // filled disc would darken the paper there or cover the staff line.
  const int inside = 200 - tw / 2 + tw / 6;      // within the circle, left of the digit
  EXPECT_TRUE(Ink(image, inside, origin));       // the middle line still shows
  EXPECT_FALSE(Ink(image, inside, origin - 8));  // and the paper between the lines
  EXPECT_TRUE(AnyInk(image, {200 - tw / 2 - 3, origin - 40, 200 - tw / 2 + 3, origin - 8}))
      << "the circle's left side";
  EXPECT_TRUE(AnyInk(image, {190, origin - 10, 210, origin + 10})) << "the digit";
}

TEST_F(QtDisplayTest, LinesCoverTheirStartButNotTheirEnd) {
  // Two strokes laid end to end, as the bar lines of joined staffs are, meet exactly.
  const QImage image = RenderImage(40, 40, [](TDrawContext& draw) {
    draw.SelectPen(TPenDesc{0, 1, false});
    // Covers the rows 5 to 14. The next stroke begins at 15, the end that this one leaves out, so
    // there is neither a gap nor a pixel drawn twice.
    draw.Line(10, 5, 10, 15);
    draw.Line(10, 15, 10, 25);
    draw.Line(20, 10, 30, 10);
  });
  for (int y = 5; y < 25; ++y) EXPECT_TRUE(Ink(image, 10, y)) << y;
  EXPECT_FALSE(Ink(image, 10, 4));
  EXPECT_FALSE(Ink(image, 10, 25));
  for (int x = 20; x < 30; ++x) EXPECT_TRUE(Ink(image, x, 10)) << x;
  EXPECT_FALSE(Ink(image, 30, 10));
  // The column beside the joint stays white: the stroke is one pixel wide and has no smoothed
  // edge.
  EXPECT_FALSE(Ink(image, 11, 15));
}

TEST_F(QtDisplayTest, ArcsRunCounterClockwiseFromStartToEnd) {
  // The box gives a circle of radius 50 around (150, 150), with y growing downward.
  auto arc = [](TPoint start, TPoint end) {
    return RenderImage(300, 300, [&](TDrawContext& draw) {
      draw.SelectPen({Rgb(0, 0, 0), 1, false});
      draw.Arc({100, 100, 200, 200}, start, end);
    });
  };
  // Starts at the right and ends at the left, so going counter-clockwise it passes over the top.
  // Swapping the two points gives the lower half.
  const QImage upper = arc({200, 150}, {100, 150});
  EXPECT_TRUE(AnyInk(upper, {145, 97, 155, 104}));
  EXPECT_FALSE(AnyInk(upper, {100, 160, 200, 204}));
  const QImage lower = arc({100, 150}, {200, 150});
  EXPECT_TRUE(AnyInk(lower, {145, 196, 155, 203}));
  EXPECT_FALSE(AnyInk(lower, {100, 96, 200, 140}));
  // Rays, not points on the curve: a start far out along the right still starts there.
  const QImage quarter = arc({1000, 150}, {150, -1000});
  EXPECT_TRUE(AnyInk(quarter, {180, 110, 200, 125}));
  EXPECT_FALSE(AnyInk(quarter, {100, 100, 140, 200}));
  EXPECT_FALSE(AnyInk(quarter, {100, 160, 200, 204}));
}

TEST_F(QtDisplayTest, TextIsWindows1252) {
  // Made without a painter, the context can still measure text.
  TQtDrawContext context;
  TFontDesc font;
  font.Face = "Times New Roman";
  font.Height = -40;
  context.SelectFont(font);
  const QFontMetrics metrics(TQtDrawContext::ToQFont(font));
  // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so it tells the
  // two apart; 0xe9 is the same letter in both.
  EXPECT_EQ(context.TextExtent("\x80").Width, metrics.horizontalAdvance(QString(QChar(0x20AC))));
  EXPECT_EQ(context.TextExtent("caf\xe9").Width, metrics.horizontalAdvance(QString("caf\u00e9")));
  EXPECT_EQ(context.TextExtent("x").Height, metrics.height());
}

TEST_F(QtDisplayTest, RendersToPngAndSvg) {
  TMusicFonts fonts(Data, 8, Colors);
  auto paint = [&](TDrawContext& draw) {
    fonts.BeginDrawing(draw);
    fonts.StaffOrigin = 40;
    fonts.DrawStaffLines(10, 190, true);
    fonts.DrawClef(14, 0, 0);
    fonts.DrawTempo("Allegro", 2, 120, 60, -8);
    fonts.EndDrawing();
  };
  const QImage png = QImage::fromData(RenderPng(200, 80, paint), "PNG");
  ASSERT_EQ(png.size(), QSize(200, 80));
  // With the origin at 40 and a space of 8 the lines lie at 24, 32, 40, 48 and 56, so row 36 is
  // halfway between two of them.
  EXPECT_TRUE(Ink(png, 100, 40));   // the middle line
  EXPECT_FALSE(Ink(png, 100, 36));  // between the lines

  const QByteArray text = RenderSvg(200, 80, paint);
  EXPECT_TRUE(text.contains("<svg"));
  // The words have to stay text in the SVG; written as outlines they could not be found here.
  EXPECT_TRUE(text.contains("Allegro"));
}

// Draws each line once through the context and once by Qt and allows no pixel to differ. The cases
// cover both directions, clipping at the edges, and shifts that keep the line on the pixel grid or
// take it off.
TEST_F(QtDisplayTest, LevelAndUprightLinesArePixelsQtWouldDraw) {
  struct TCase {
    const char* What;
    TPoint From, To;
    QPointF Shift;  // of the painter's coordinates
  };
  const TCase cases[] = {
      {"level", {5, 10}, {30, 10}, {}},
      {"level, drawn leftward", {30, 12}, {5, 12}, {}},
      {"upright, drawn upward", {8, 30}, {8, 2}, {}},
      {"one pixel", {9, 9}, {10, 9}, {}},
      {"running off both sides", {-50, 20}, {90, 20}, {}},
      {"wholly outside", {-50, -3}, {-10, -3}, {}},
      {"shifted by whole pixels", {5, 10}, {30, 10}, {3, -2}},
      {"shifted by half a pixel", {5, 10}, {30, 10}, {0.5, 0.5}},
  };
  for (const TCase& c : cases) {
    const TColorRef red = Rgb(200, 0, 0);
    const QImage mine = QtReference(40, 40, [&](QPainter& painter) {
      // The shift is set on the painter before the context gets it, so the context has to respect
      // coordinates it did not set up itself.
      painter.translate(c.Shift);
      TQtDrawContext draw(&painter);
      draw.SelectPen({red, 1, false});
      draw.Line(c.From.X, c.From.Y, c.To.X, c.To.Y);
    });
    const QImage qt = QtReference(40, 40, [&](QPainter& painter) {
      painter.translate(c.Shift);
      // A flat cap keeps Qt from drawing past the end point, which matches lines that leave their
      // last pixel out.
      painter.setPen(QPen(QColor(200, 0, 0), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
      painter.drawLine(QPoint(c.From.X, c.From.Y), QPoint(c.To.X, c.To.Y));
    });
    EXPECT_EQ(Compare(mine, qt).Pixels, 0) << c.What;
  }
}

TEST_F(QtDisplayTest, ArcsReachingFarOutDrawWhatQtDrawsInsideTheImage) {
  // Ties as damaged files can have them, thousands of pixels beyond the image, beside
  // ordinary ones; each the upper or lower half of the ellipse in its box.
  struct TCase {
    const char* What;
    TRect Box;
    bool Upper;
    bool Whole;  // drawn as Qt draws it, not cut down to the image
  };
  const TCase cases[] = {
      {"inside", {20, 40, 180, 60}, true, true},
      {"a little way out", {-100, 30, 150, 50}, false, true},
      {"far out on both sides", {-6000, 40, 6200, 60}, true, false},
      {"far out to the right", {30, 50, 9000, 70}, false, false},
      {"wholly beyond the image", {600, 40, 9000, 60}, true, true},
  };
  for (const TCase& c : cases) {
    // Both end points lie at half height on the sides of the box. As arcs run counter-clockwise,
    // the upper half starts at the right and the lower half at the left.
    const int cy = (c.Box.Top + c.Box.Bottom) / 2;
    const TPoint left{c.Box.Left, cy}, right{c.Box.Right, cy};
    const QImage mine = RenderImage(200, 100, [&](TDrawContext& draw) {
      draw.SelectPen({0, 1, false});
      draw.Arc(c.Box, c.Upper ? right : left, c.Upper ? left : right);
    });
    const QImage qt = QtReference(200, 100, [&](QPainter& painter) {
      painter.setRenderHint(QPainter::Antialiasing);
      // The context's pen of width 1 has to come out as a smoothed curve 1.5 wide.
      painter.setPen(QPen(Qt::black, 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
      // The box leaves out its right and bottom edge, so the curve runs through pixel centres:
      // from 20 to 180 it spans 20.5 to 179.5. Qt counts angles in sixteenths of a degree
      // counter-clockwise from the right, so 180 * 16 is half a turn, and a start of -180 * 16 at
      // the left sweeps through the bottom.
      painter.drawArc(QRectF(c.Box.Left + 0.5, c.Box.Top + 0.5, c.Box.Right - c.Box.Left - 1,
                             c.Box.Bottom - c.Box.Top - 1),
                      c.Upper ? 0 : -180 * 16, 180 * 16);
    });
    const TImageDiff diff = Compare(mine, qt);
    // An arc wholly beyond the image is held to the exact comparison too: both pictures must stay
    // white.
    if (c.Whole) {
      EXPECT_EQ(diff.Pixels, 0) << c.What;
    } else {
      // Cut curves are smoothed a shade differently along their edges, never more.
      EXPECT_LE(diff.MaxChannel, 48) << c.What;
      EXPECT_TRUE(AnyInk(mine, {0, 0, 200, 100})) << c.What;
    }
  }
}

TEST_F(QtDisplayTest, TextOnImagesIsWhatQtDrawsForIt) {
  TFontDesc music;
  music.Face = kMusicFontFace;
  music.Height = -40;
  music.OutlineOnly = true;
  TFontDesc words;
  words.Face = "Times New Roman";
  words.Height = -18;
  words.Weight = 700;
  // A half-open range: entries 1 to 7 of the table, seven glyphs, with entry 0 left out.
  const std::string glyphs(kGlyphChars + 1, kGlyphChars + 8);
  struct TCase {
    // A reference, so the two fonts above have to live as long as the cases.
    const TFontDesc& Font;
    std::string Text;  // Windows-1252
    QString Qt;
    TTextAlign Align;
  };
  const TCase cases[] = {
      {music, glyphs, QString::fromLatin1(glyphs.data(), glyphs.size()), TTextAlign::LeftBaseline},
      {words, "fff caf\xe9 \x80", QString::fromUtf8("fff caf\u00e9 \u20ac"), TTextAlign::LeftTop},
      {words, "Allegro", QString("Allegro"), TTextAlign::LeftBaseline},
  };
  for (const TCase& c : cases) {
    // Paints anew on each call, which lets the comparison below run once before and once after the
    // text has been shaped.
    auto mine = [&] {
      return RenderImage(400, 100, [&](TDrawContext& draw) {
        draw.SelectFont(c.Font);
        draw.SetTextColor(Rgb(0, 0, 128));
        draw.SetTextAlign(c.Align);
        draw.TextOut(10, 60, c.Text);
      });
    };
    const QImage qt = QtReference(400, 100, [&](QPainter& painter) {
      const QFont font = TQtDrawContext::ToQFont(c.Font);
      painter.setFont(font);
      painter.setPen(QColor(0, 0, 128));
      // Qt places text by its baseline. For text aligned by its top, y 60 is the upper edge, so
      // the ascent is added to reach the baseline.
      const int top =
          c.Align == TTextAlign::LeftTop ? QFontMetrics(font, painter.device()).ascent() : 0;
      painter.drawText(QPoint(10, 60 + top), c.Qt);
    });
    // Two blank pictures would agree as well, so the reference must show something first.
    ASSERT_TRUE(AnyInk(qt, {0, 0, 400, 100}));
    // The first drawing shapes the text, the second finds it shaped.
    EXPECT_EQ(Compare(mine(), qt).Pixels, 0) << c.Text;
    EXPECT_EQ(Compare(mine(), qt).Pixels, 0) << c.Text;
  }
}

// Shaped text is kept between drawings, and what was kept must not outlive a change of fonts. The
// same clef is drawn with the font, without it, and with it again.
TEST_F(QtDisplayTest, TextDrawnAfterTheFontsChangeUsesTheFontsThen) {
  TFontDesc music;
  music.Face = kMusicFontFace;
  music.Height = -40;
  music.OutlineOnly = true;
  const std::string clef(1, kGlyphChars[kGlyphTrebleClef]);
  auto mine = [&] {
    return RenderImage(100, 100, [&](TDrawContext& draw) {
      draw.SelectFont(music);
      draw.TextOut(10, 60, clef);
    });
  };
  // Asks Qt for the font on each call, so the reference follows whatever is registered at that
  // moment.
  auto qt = [&] {
    return QtReference(100, 100, [&](QPainter& painter) {
      painter.setFont(TQtDrawContext::ToQFont(music));
      painter.setPen(Qt::black);
      painter.drawText(QPoint(10, 60), QString::fromLatin1(clef.data(), 1));
    });
  };
  // Has to be drawn before the font is removed, so that shaped text exists which could wrongly be
  // used again.
  const QImage withFont = mine();
  UnregisterMusicFont();
  const QImage withoutFont = mine();
  EXPECT_EQ(Compare(withoutFont, qt()).Pixels, 0);
  EXPECT_GT(Compare(withoutFont, withFont).Pixels, 0) << "the music font was still drawn";
  ASSERT_TRUE(RegisterMusicFont());
  // The return of the font counts as a change too: the text shaped without it must not be used
  // again, and the picture has to equal the first one exactly.
  EXPECT_EQ(Compare(mine(), withFont).Pixels, 0);
}

}  // namespace
}  // namespace ql
