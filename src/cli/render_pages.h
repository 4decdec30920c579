#pragma once

#include <string>

#include "display/page_layout.h"

namespace ql {
class TScoreViewState;
}

namespace ql::cli {

// What render writes of a song laid out as pages.
enum class TPagesOutput { Pdf, PngPages, SvgPages };

// The name of page (from 1) of OUT.png: OUT-1.png, and so on.
std::string PageFileName(const std::string& out, int page);

// Lays the view's group out as pages of the setup and writes them: one PDF, or one picture
// per page beside the name given. An exit code, with the reason said.
int RenderPages(TScoreViewState& view, const std::string& in, const std::string& out,
                TPagesOutput kind, const TPageSetup& setup);

}  // namespace ql::cli
