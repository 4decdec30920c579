/*
 * Supplies the names and default values of the display colours and fills a new set from them. One
 * index selects a colour's name, default and pen, so the tables must keep the same order.
 */
#include "display/staff_colors.h"

namespace ql {

const char* const TStaffColorHandles::ColorNames[kStaffColorCount] = {
    "Printer Default", "Active Staff", "Inactive Staff", "Hidden Notation",
    "Play Highlight",  "Highlight 1",  "Highlight 2",    "Highlight 3",
};

const TColorRef TStaffColorHandles::DefaultColors[kStaffColorCount] = {
    Rgb(0, 0, 0),   Rgb(0, 0, 192), Rgb(0, 0, 0),   Rgb(192, 192, 192),
    Rgb(255, 0, 0), Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255),
};

TStaffColorHandles::TStaffColorHandles() {
  for (int i = 0; i < kStaffColorCount; ++i) {
    Colors[i] = DefaultColors[i];
    Pens[i] = TPenDesc{DefaultColors[i], 1, false};
  }
}

}  // namespace ql
