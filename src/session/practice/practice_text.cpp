/*
 * Turns practice settings into key=value fields joined by semicolons and reads them back. Reading
 * starts from default settings, overwrites them field by field and gives nothing at the first
 * malformed field; the finished settings must then pass CheckPracticeSettings. The staffs field
 * nests two more levels, commas between staffs and colons within one.
 */
#include "session/practice/practice_text.h"

#include <charconv>
#include <sstream>

namespace ql {

namespace {

std::optional<int> Number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Characters left over fail the whole text, so "80x" is no number, and neither is an empty
  // value.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  // An empty text gives no parts and a separator at the end adds none, but one in the middle can:
  // "a,,b" gives three parts, the second empty.
  while (!text.empty()) {
    const std::size_t cut = text.find(separator);
    parts.push_back(text.substr(0, cut));
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
  return parts;
}

}  // namespace

std::string PracticeSettingsText(const TPracticeSettings& settings) {
  std::ostringstream text;
  text << "tempo=" << settings.TempoPercent << ";transpose=" << settings.Transpose;
  if (settings.FromBar) text << ";from=" << *settings.FromBar;
  if (settings.ToBar) text << ";to=" << *settings.ToBar;
  // The pass count is written only as endless or not, so any other count reads back as 1.
  text << ";loop=" << (settings.Passes == 0 ? 1 : 0) << ";metronome=" << settings.Metronome
       << ";countin=" << settings.CountIn << ";staffs=";
  for (std::size_t i = 0; i < settings.Staffs.size(); ++i) {
    const TStaffMix& mix = settings.Staffs[i];
    text << (i > 0 ? "," : "") << mix.Mute << ":" << mix.Solo << ":" << mix.VolumePercent;
  }
  return text.str();
}

std::optional<TPracticeSettings> PracticeSettingsFromText(const std::string& text) {
  TPracticeSettings settings;
  for (const std::string_view field : Split(text, ';')) {
    const std::size_t equals = field.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = field.substr(0, equals);
    const std::string_view value = field.substr(equals + 1);
    // Handled before the number parse below, which would reject a list. "staffs=" with nothing
    // after it is valid and leaves the list empty.
    if (key == "staffs") {
      for (const std::string_view staff : Split(value, ',')) {
        const std::vector<std::string_view> parts = Split(staff, ':');
        if (parts.size() != 3) return std::nullopt;
        const auto mute = Number(parts[0]), solo = Number(parts[1]), volume = Number(parts[2]);
        if (!mute || !solo || !volume) return std::nullopt;
        settings.Staffs.push_back(
            {.Mute = *mute != 0, .Solo = *solo != 0, .VolumePercent = *volume, .Pan = -1});
      }
      continue;
    }
    const auto number = Number(value);
    if (!number) return std::nullopt;
    // A key not listed here is passed over, though its value must still be a number.
    if (key == "tempo")
      settings.TempoPercent = *number;
    else if (key == "transpose")
      settings.Transpose = *number;
    else if (key == "from")
      settings.FromBar = *number;
    else if (key == "to")
      settings.ToBar = *number;
    else if (key == "loop")
      settings.Passes = *number != 0 ? 0 : 1;
    else if (key == "metronome")
      settings.Metronome = *number != 0;
    else if (key == "countin")
      settings.CountIn = *number != 0;
  }
  if (!CheckPracticeSettings(settings).empty()) return std::nullopt;
  return settings;
}

}  // namespace ql
