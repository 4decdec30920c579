#pragma once

#include <optional>
#include <string>

#include "session/practice/practice_settings.h"

namespace ql {

// A practice setup as one line of text, for the settings file: the tempo, the transposition,
// the loop and its bars, the clicks and the mixer, such as
// "tempo=80;transpose=-2;from=3;to=5;loop=1;metronome=0;countin=1;staffs=0:0:100,1:0:60".
std::string PracticeSettingsText(const TPracticeSettings& settings);
// None for text that is not of that form or whose values are out of their ranges (a file
// edited by hand); a value left out keeps its default.
std::optional<TPracticeSettings> PracticeSettingsFromText(const std::string& text);

}  // namespace ql
