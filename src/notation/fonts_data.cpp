/*
 * Derives the score's text fonts from the staff size, with a rounding division that avoids
 * overflow in the product.
 */
#include "notation/fonts_data.h"

#include <cstdint>

#include "notation/fixed_text.h"

namespace ql {

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t product = static_cast<int64_t>(a) * b;
  int64_t quotient = product / c;
  const int64_t remainder = product % c;
  // Doubling the remainder tests for a half without fractions: 5 * 12 / 8 leaves 4, and 8 >= 8
  // rounds 7 up to 8.
  const int64_t twice = remainder < 0 ? -2 * remainder : 2 * remainder;
  const int64_t divisor = c < 0 ? -static_cast<int64_t>(c) : c;
  // The sign comes from the operands because the quotient may be 0: -1 / 2 must become -1.
  if (twice >= divisor) quotient += ((product < 0) != (c < 0)) ? -1 : 1;
  return static_cast<int>(quotient);
}

void TMusicFontsData::SetStaffSize(int size) {
  StaffSize = size;
  struct Default {
    int PointSize;
    uint8_t Style;
  };
  // Rows follow TFontIndex. Size 16 gives 10, 8 and 7 points for the staff fonts; the page fonts
  // stay fixed.
  const Default defaults[kFontCount] = {
      {MulDiv(5, size, 8), kFontBold | kFontItalic},
      {size / 2, kFontBold},
      {MulDiv(9, size, 20), 0},
      {24, kFontBold},
      {12, 0},
      {8, 0},
      {size / 2, 0},
      {size / 2, 0},
      {size / 2, 0},
      {size / 2, 0},
      {size / 2, 0},
      {size / 2, 0},
  };
  for (int i = 0; i < kFontCount; ++i) {
    CopyText(Fonts[i].FaceName, "Times New Roman");
    Fonts[i].CharSet = 0;
    Fonts[i].PointSize = defaults[i].PointSize;
    Fonts[i].Style = defaults[i].Style;
  }
}

}  // namespace ql
