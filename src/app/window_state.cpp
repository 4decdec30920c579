/*
 * Carries window state between Qt and the plain types of the geometry code. PlaceWindow measures
 * the screens, chooses a rectangle and applies it; WindowSettingsOf reads the state back for
 * saving. Toolbar layouts pass through as hexadecimal text of Qt's own saved state.
 */
#include "app/window_state.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

namespace ql {

namespace {

TWindowRect RectOf(const QRect& rect) {
  return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// The size a window has when there is no screen to measure (the offscreen platform has one).
constexpr TWindowRect kNoScreen{0, 0, 1024, 768};

}  // namespace

std::vector<TWindowRect> AvailableScreens() {
  std::vector<TWindowRect> screens;
  // PlaceWindow uses the front entry for a first start, so the primary screen has to come first.
  if (const QScreen* primary = QGuiApplication::primaryScreen())
    screens.push_back(RectOf(primary->availableGeometry()));
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen != QGuiApplication::primaryScreen())
      screens.push_back(RectOf(screen->availableGeometry()));
  return screens;
}

void PlaceWindow(QMainWindow& window, const TWindowSettings& settings) {
  const std::vector<TWindowRect> screens = AvailableScreens();
  std::optional<TWindowRect> place;
  if (settings.Geometry) place = PlaceSavedWindow(*settings.Geometry, screens);
  if (!place) place = FirstWindowRect(screens.empty() ? kNoScreen : screens.front());
  // The normal place is set before the maximised state, so the window has a place to return to.
  window.setGeometry(place->X, place->Y, place->Width, place->Height);
  if (settings.Maximized) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void RestoreToolbarLayout(QMainWindow& window, const std::string& layout) {
  if (layout.empty()) return;
  window.restoreState(QByteArray::fromHex(QByteArray::fromStdString(layout)));
}

TWindowSettings WindowSettingsOf(const QMainWindow& window) {
  TWindowSettings settings;
  const bool away = window.isMaximized() || window.isFullScreen();
  const QRect normal = away ? window.normalGeometry() : window.geometry();
  // An invalid rectangle leaves Geometry empty, and writing these settings then keeps the place
  // stored earlier.
  if (normal.isValid()) settings.Geometry = RectOf(normal);
  settings.Maximized = (window.windowState() & Qt::WindowMaximized) != 0;
  settings.ToolbarLayout = window.saveState().toHex().toStdString();
  return settings;
}

}  // namespace ql
