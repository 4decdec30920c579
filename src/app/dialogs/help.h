#pragma once

#include <string>

class QWidget;
class QTextBrowser;

namespace ql {

inline constexpr const char* kHelpFileName = "help/qlplayer.html";

// The help page in the first of the program's data directories that has it (beside the
// program, the build tree, the install prefix), or empty when none has it.
std::string HelpFilePath();

// Opens the help page in the help window, or says that it is missing. The window belongs to
// the widget that asked, so that it can be used while that widget is a modal dialog.
void ShowHelp(QWidget* asking);
// The same for a given page; returns the window, or none when the page cannot be read.
QTextBrowser* ShowHelpFile(QWidget* asking, const std::string& path);

}  // namespace ql
