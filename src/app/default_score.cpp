/*
 * Builds a one-staff score in memory, with a title, an author line and two page fonts set, and
 * hands it to the caller as sole owner.
 */
#include "app/default_score.h"

#include <cstring>

#include "notation/score.h"

namespace ql {

namespace {

void SetFont(TFontRecord& font, uint8_t style) {
  // The bound leaves the array's last byte untouched, so that byte has to be zero already if a
  // name ever fills the rest.
  std::strncpy(font.FaceName, "Times New Roman", sizeof font.FaceName - 1);
  font.PointSize = 24;
  font.Style = style;
  font.CharSet = 0;
}

}  // namespace

std::unique_ptr<TMusicScore> MakeDefaultScore() {
  auto score = std::make_unique<TMusicScore>();
  score->AddStaff(std::make_unique<TMusicStaff>());
  std::strncpy(score->Title, "Quillor Player", sizeof score->Title - 1);
  std::strncpy(score->Author, "by Quillor Software, Inc.", sizeof score->Author - 1);
  SetFont(score->Fonts.Fonts[kFontPageTitle], kFontBold | kFontItalic);
  SetFont(score->Fonts.Fonts[kFontPageText], kFontItalic);
  return score;
}

}  // namespace ql
