#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "display/score_layout.h"

namespace ql {

class TMusicFonts;
class TMusicStaff;

std::string_view StaffNameOf(const TMusicStaff& staff);

// A staff's name as a short label: every word of more than five letters becomes its first
// three and a full stop ("Violins 1" reads "Vio. 1", "2 Clarinets in A" reads "2 Cla. in A");
// shorter words ("Viola"), numbers and signs stay as they are.
std::string ShortStaffName(std::string_view name);

// The label that fits the room: the full name, else its short form, else as much of the short
// form as fits (a letter at least).
std::string FittedStaffLabel(TMusicFonts& painter, std::string_view name, int room);

// The labels a later line's courtesy header shows, fitted to the view's HeaderLabelRoom: one
// for each row of the view with a name, and one between the two staffs of a grand staff whose
// lower staff has no name of its own. None when the room is 0. Measures with the painter's
// measuring context.
std::vector<THeaderLabel> HeaderLabels(const TScoreDrawInfo& view);

}  // namespace ql
