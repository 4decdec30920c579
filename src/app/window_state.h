#pragma once

#include "app/window_geometry.h"

class QMainWindow;

namespace ql {

// The screens' usable areas as the window system reports them, the primary one first.
std::vector<TWindowRect> AvailableScreens();

// Gives the window (not yet shown) its remembered place and state, or a first start's
// place on the primary screen when none is remembered or it is off every screen.
void PlaceWindow(QMainWindow& window, const TWindowSettings& settings);

// The toolbars' docks and floating places as the settings keep them; a layout that does
// not read leaves the toolbars where they are.
void RestoreToolbarLayout(QMainWindow& window, const std::string& layout);

// The window's place and state to remember: a maximised or full-screen window's normal
// place; the split is the client's and is left at its default.
TWindowSettings WindowSettingsOf(const QMainWindow& window);

}  // namespace ql
