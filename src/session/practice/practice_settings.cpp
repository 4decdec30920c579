/*
 * Answers what mix a staff has and whether it sounds, checks the settings' values, and finds
 * staffs by number or name. Nothing here looks at the song itself, so bar numbers are compared
 * only with each other.
 */
#include "session/practice/practice_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace ql {

// The list may be shorter than the song: a staff past its end, or a negative index, gets the
// default mix.
TStaffMix TPracticeSettings::MixOf(int staff) const {
  if (staff < 0 || staff >= static_cast<int>(Staffs.size())) return {};
  return Staffs[static_cast<std::size_t>(staff)];
}

bool TPracticeSettings::AnySolo() const {
  return std::any_of(Staffs.begin(), Staffs.end(), [](const TStaffMix& mix) { return mix.Solo; });
}

bool TPracticeSettings::Audible(int staff) const {
  const TStaffMix mix = MixOf(staff);
  // Mute wins over solo. With staff 0 soloed, a staff past the list's end has the default mix and
  // so falls silent too.
  return !mix.Mute && (mix.Solo || !AnySolo());
}

bool TPracticeSettings::IsDefault() const {
  // A list of untouched mixes counts as default just as an empty one does.
  const bool plainStaffs = std::all_of(Staffs.begin(), Staffs.end(), [](const TStaffMix& mix) {
    return !mix.Mute && !mix.Solo && mix.VolumePercent == 100 && mix.Pan < 0;
  });
  return TempoPercent == 100 && Transpose == 0 && plainStaffs && !FromBar && !ToBar &&
         Passes == 1 && !CountIn && !Metronome;
}

// The first failure found is the one reported.
std::string CheckPracticeSettings(const TPracticeSettings& settings) {
  if (settings.TempoPercent < kTempoPercentMin || settings.TempoPercent > kTempoPercentMax)
    return "the tempo must be " + std::to_string(kTempoPercentMin) + " to " +
           std::to_string(kTempoPercentMax) + " percent, not " +
           std::to_string(settings.TempoPercent);
  if (settings.Transpose < -kTransposeMax || settings.Transpose > kTransposeMax)
    return "the transposition must be -" + std::to_string(kTransposeMax) + " to +" +
           std::to_string(kTransposeMax) + " semitones, not " + std::to_string(settings.Transpose);
  for (const TStaffMix& mix : settings.Staffs)
    if (mix.VolumePercent < 0 || mix.VolumePercent > kStaffVolumeMax)
      return "a staff's volume must be 0 to " + std::to_string(kStaffVolumeMax) + " percent, not " +
             std::to_string(mix.VolumePercent);
  // Only the top is checked: a negative pan keeps the song's.
  for (const TStaffMix& mix : settings.Staffs)
    if (mix.Pan > 127) return "a staff's pan must be 0 to 127, not " + std::to_string(mix.Pan);
  if (settings.Passes < 0) return "the number of passes cannot be negative";
  if (settings.FromBar && settings.ToBar && *settings.ToBar < *settings.FromBar)
    return "the range ends at bar " + std::to_string(*settings.ToBar) +
           ", before its start at bar " + std::to_string(*settings.FromBar);
  return {};
}

std::vector<int> StaffsNamed(const std::vector<std::string>& staffNames, const std::string& name) {
  int number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  // The whole name must parse to count as a number: "2nd" is looked up as a name. With 4 staffs,
  // "4" gives index 3, and "5" gives none without trying the names.
  if (error == std::errc() && end == name.data() + name.size()) {
    if (number >= 1 && number <= static_cast<int>(staffNames.size())) return {number - 1};
    return {};
  }
  const auto lowered = [](std::string text) {
    // tolower is defined for unsigned char values, and a plain char may be negative.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  const std::string wanted = lowered(name);
  std::vector<int> staffs;
  for (std::size_t i = 0; i < staffNames.size(); ++i)
    if (lowered(staffNames[i]) == wanted) staffs.push_back(static_cast<int>(i));
  return staffs;
}

}  // namespace ql
