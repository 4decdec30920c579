#pragma once

#include <cstdint>

namespace ql {

// Indexes of the score's text fonts, in the order of their records.
enum TFontIndex : int {
  kFontStaffItalic = 0,
  kFontStaffBold = 1,
  kFontStaffLyric = 2,
  kFontPageTitle = 3,
  kFontPageText = 4,
  kFontPageSmallText = 5,
  kFontUser1 = 6,
  kFontCount = 12,
};

enum : uint8_t { kFontBold = 1, kFontItalic = 2 };

struct TFontRecord {
  char FaceName[32] = {};
  int PointSize = 0;
  uint8_t Style = 0;    // bit 0 bold, bit 1 italic
  uint8_t CharSet = 0;  // a Windows character set number
};

// Windows' MulDiv: a 64-bit product divided and rounded half away from zero.
int MulDiv(int a, int b, int c);

class TMusicFontsData {
 public:
  TMusicFontsData() { SetStaffSize(16); }

  // Sets the staff size and derives every text font from it.
  void SetStaffSize(int size);

  int StaffSize = 16;
  TFontRecord Fonts[kFontCount];
};

}  // namespace ql
