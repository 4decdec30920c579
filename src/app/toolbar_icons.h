#pragma once

#include <QIcon>

namespace ql {

// The toolbar's pictures, drawn by the program itself: one per command number (102 Open,
// 103 Info, 121 Zoom In, 122 Zoom Out, 131 Play, 132 Stop).
QIcon ToolbarIcon(int command);

}  // namespace ql
