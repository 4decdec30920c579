// The PNG writer, read back by Qt's own decoder, and render's PNG of the example songs against
// the colour picture they are drawn as.
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "display/qt/music_font_files.h"
#include "display/qt/qt_draw_context.h"
#include "display/qt/render_targets.h"
#include "display/score_view_state.h"
#include "display/staff_colors.h"
#include "platform/png_encoder.h"
#include "session/open_file.h"

namespace ql {
namespace {

// Keeps an application that another test has already made. Otherwise the platform is set before
// the constructor, which reads it.
void EnsureApplication() {
  if (qGuiApp) return;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt holds on to argc and argv for the life of the application, so they cannot be locals of one
  // call.
  static int argc = 1;
  static char name[] = "ql_tests";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);  // lives until the process ends
}

// Bytes that are no PNG give a null image, whose size then fails the comparison with any real
// picture.
QImage Decoded(const std::string& png) {
  return QImage::fromData(QByteArray(png.data(), static_cast<qsizetype>(png.size())), "PNG");
}

// Both images' pixels as RGB, the same everywhere.
bool SamePixels(const QImage& a, const QImage& b) {
  // Must come first, since the loops read both images at the coordinates of the first.
  if (a.size() != b.size()) return false;
  // One common format lets a grey picture be compared with a coloured one.
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col)
      if (x.pixel(col, row) != y.pixel(col, row)) return false;
  return true;
}

// Runs three filters, with and without runs, over three sizes. Each round encodes three sources:
// coloured pixels, one-byte grey, and the same grey held as four-byte pixels.
TEST(PngEncoder, EveryFilterAndLayoutDecodesToThePixels) {
  EnsureApplication();
  // A fixed seed gives the same pixels on each run, so a failure can be repeated.
  std::mt19937 random(7);
  struct TSize {
    int Width, Height;
  };
  // A single pixel has no neighbour to the left or above for a filter to use. At width 7 a grey
  // row is padded to 8 bytes, so the encoder has to step by bytesPerLine and not by width.
  for (const TSize size : {TSize{1, 1}, TSize{7, 3}, TSize{300, 17}}) {
    QImage colour(size.Width, size.Height, QImage::Format_RGB32);
    QImage grey(size.Width, size.Height, QImage::Format_Grayscale8);
    for (int y = 0; y < size.Height; ++y)
      for (int x = 0; x < size.Width; ++x) {
        colour.setPixel(x, y, 0xff000000u | (random() & 0xffffffu));
        // The remainder is taken first, then the product copies that byte into red, green and
        // blue: 0x5a becomes 0x5a5a5a.
        grey.setPixel(x, y, qRgb(0, 0, 0) | (random() % 256 * 0x010101u));
      }
    const QImage greyAsColour = grey.convertToFormat(QImage::Format_RGB32);
    for (const TPngFilter filter : {TPngFilter::None, TPngFilter::Sub, TPngFilter::Up}) {
      for (const bool runs : {false, true}) {
        const TPngSettings settings{filter, 6, runs};
        SCOPED_TRACE(testing::Message() << size.Width << "x" << size.Height << " filter "
                                        << static_cast<int>(filter) << " runs " << runs);
        const QImage fromColour =
            Decoded(EncodePng({colour.constBits(), colour.bytesPerLine(), colour.width(),
                               colour.height(), TPixelLayout::Xrgb32},
                              false, settings));
        EXPECT_TRUE(SamePixels(fromColour, colour));
        // The second argument asks for a grey PNG, so the decoded format is checked as well as the
        // pixels.
        const QImage fromGrey =
            Decoded(EncodePng({grey.constBits(), grey.bytesPerLine(), grey.width(), grey.height(),
                               TPixelLayout::Grey8},
                              true, settings));
        EXPECT_EQ(fromGrey.format(), QImage::Format_Grayscale8);
        EXPECT_TRUE(SamePixels(fromGrey, grey));
        // Here the encoder has to reduce four bytes a pixel to one, and the result must equal the
        // one-byte source.
        const QImage fromGreyColour =
            Decoded(EncodePng({greyAsColour.constBits(), greyAsColour.bytesPerLine(),
                               greyAsColour.width(), greyAsColour.height(), TPixelLayout::Xrgb32},
                              true, settings));
        EXPECT_EQ(fromGreyColour.format(), QImage::Format_Grayscale8);
        EXPECT_TRUE(SamePixels(fromGreyColour, grey));
      }
    }
    // These rows only point into the images, which therefore have to outlive them.
    const TPixelRows colourRows{colour.constBits(), colour.bytesPerLine(), colour.width(),
                                colour.height(), TPixelLayout::Xrgb32};
    const TPixelRows greyRows{greyAsColour.constBits(), greyAsColour.bytesPerLine(),
                              greyAsColour.width(), greyAsColour.height(), TPixelLayout::Xrgb32};
    // Asked for grey, the encoder answers a coloured picture with an empty string instead of
    // dropping the colour.
    EXPECT_TRUE(EncodePng(colourRows, true).empty());
    EXPECT_FALSE(EncodePng(greyRows, true).empty());
  }
  // Rows with no pixels also give an empty string.
  EXPECT_TRUE(EncodePng({}, true).empty());
}

TEST(PngEncoder, OneColouredPixelMakesAColourPicture) {
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  // The last pixel of the last row, off grey by one step of blue: the encoder finds it only if it
  // looks at the whole picture and compares the channels exactly.
  image.setPixel(39, 19, qRgb(200, 200, 201));
  EXPECT_TRUE(EncodePng({image.constBits(), image.bytesPerLine(), image.width(), image.height(),
                         TPixelLayout::Xrgb32},
                        true)
                  .empty());
}

// render's PNG is the colour picture the view paints, pixel for pixel, written as grey where
// the picture is grey and in colour where it is not.
TEST(RenderPng, IsThePaintedPictureOfEachExample) {
  EnsureApplication();
  InstallQtDrawDevice();
  ASSERT_TRUE(RegisterMusicFont());
  const TStaffColorHandles colors;
  int songs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(QL_EXAMPLES_DIR)) {
    TOpenedFile opened = OpenFile(entry.path().string());
    // Entries that do not open as a score are passed over; the count after the loop makes sure
    // that enough were left.
    if (!opened.Opened() || !opened.Score) continue;
    SCOPED_TRACE(entry.path().string());
    ++songs;
    TScoreViewState view(*opened.Score, colors, 1600, 1000);
    view.StaffLabels = true;
    if (opened.Score->StaffCount() > 0) view.FillGroup(view.FirstStaffGroup());
    // Lays out again now that the labels are on and the staffs are chosen, before anything is
    // painted.
    view.Relayout();
    const auto paint = [&](TDrawContext& draw) { view.Paint(draw, TClip{0, 1600}); };
    // The same paint function is run once for the PNG and once for the image, so painting must not
    // change the view.
    const QImage png = QImage::fromData(RenderPng(1600, 1000, paint), "PNG");
    EXPECT_EQ(png.format(), QImage::Format_Grayscale8);
    EXPECT_TRUE(SamePixels(png, RenderImage(1600, 1000, paint)));
  }
  EXPECT_GE(songs, 5);

  // The examples all come out grey, so a red line is needed to try the way a coloured picture is
  // written.
  const auto red = [](TDrawContext& draw) {
    draw.SelectPen(TPenDesc{Rgb(255, 0, 0), 1, false});
    draw.Line(0, 5, 30, 5);
  };
  const QImage coloured = QImage::fromData(RenderPng(40, 10, red), "PNG");
  EXPECT_NE(coloured.format(), QImage::Format_Grayscale8);
  EXPECT_TRUE(SamePixels(coloured, RenderImage(40, 10, red)));
  // Checks the colour itself, because two pictures that had both lost the red would still agree
  // with each other.
  EXPECT_EQ(coloured.pixel(10, 5), qRgb(255, 0, 0));
}

}  // namespace
}  // namespace ql
