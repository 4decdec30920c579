#include "display/qt/text_cache.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QTextLayout>
#include <QTextOption>
#include <QThread>

#include <string>
#include <unordered_map>

#include "platform/text_encoding.h"

namespace ql {

namespace {

// Far more than the distinct glyphs and words of a score's view; lyrics of a long song
// could otherwise grow it without end.
constexpr std::size_t kMaxEntries = 8192;

std::unordered_map<std::string, TTextForms>& Cache() {
  static std::unordered_map<std::string, TTextForms> cache;
  return cache;
}

void ClearCache() {
  Cache().clear();
}

// The cache holds Qt's font engines, which must go while the application still stands, and
// which a change of the application's fonts (the music font taken away) makes stale.
bool WatchApplication() {
  static QPointer<QGuiApplication> watched;
  if (!qGuiApp) return false;
  if (watched == qGuiApp) return true;
  ClearCache();
  watched = qGuiApp;
  QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, &ClearCache);
  qAddPostRoutine(&ClearCache);
  return true;
}

std::string KeyOf(const TFontDesc& desc, const QPaintDevice* device, Qt::LayoutDirection direction,
                  std::string_view text) {
  const int numbers[] = {desc.Height,
                         desc.Weight,
                         int(desc.Italic),
                         int(desc.CharSet),
                         int(desc.OutlineOnly),
                         device ? device->logicalDpiX() : -1,
                         device ? device->logicalDpiY() : -1,
                         int(direction)};
  // Looked up for every glyph drawn, so built without formatting: the numbers as they lie
  // in memory, then the face (which holds no NUL) and the text.
  std::string key(reinterpret_cast<const char*>(numbers), sizeof numbers);
  key.reserve(key.size() + desc.Face.size() + 1 + text.size());
  key += desc.Face;
  key += '\0';
  key += text;
  return key;
}

}  // namespace

TShapedText ShapeText(const QFont& font, QPainter& painter, std::string_view text) {
  QTextLayout layout(QString::fromStdString(TextToUtf8(text)), font, painter.device());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(painter.layoutDirection());
  layout.setTextOption(option);
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  TShapedText shaped;
  shaped.Ascent = QFontMetrics(font, painter.device()).ascent();
  if (!line.isValid()) return shaped;
  // The layout puts its line's top at the origin; the runs go from the baseline.
  const QPointF toBaseline(0, -line.ascent());
  for (QGlyphRun run : layout.glyphRuns()) {
    QList<QPointF> positions = run.positions();
    for (QPointF& p : positions) p += toBaseline;
    run.setPositions(positions);
    shaped.Runs.push_back(run);
  }
  return shaped;
}

TTextForms* CachedText(const TFontDesc& desc, const QPaintDevice* device,
                       Qt::LayoutDirection direction, std::string_view text) {
  if (!WatchApplication() || QThread::currentThread() != qGuiApp->thread()) return nullptr;
  std::unordered_map<std::string, TTextForms>& cache = Cache();
  std::string key = KeyOf(desc, device, direction, text);
  if (auto found = cache.find(key); found != cache.end()) return &found->second;
  if (cache.size() >= kMaxEntries) cache.clear();
  return &cache.emplace(std::move(key), TTextForms()).first->second;
}

}  // namespace ql
