#pragma once

#include <optional>

#include "app/staff_group_choice.h"

class QWidget;

namespace ql {

// Asks which staff groups of the song the views show, starting from those shown; none when
// the person cancels or the song has no staffs.
std::optional<TViewGroups> ChooseViewGroups(QWidget* owner, const TMusicScore& score,
                                            const TViewGroups& shown);

}  // namespace ql
