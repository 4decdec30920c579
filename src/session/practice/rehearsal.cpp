/*
 * Makes practice settings and a file name for each voice of a score. Staffs are first grouped into
 * voices; then, for each voice, every staff gets the softened mix and the voice's own staffs are
 * put back to their base volume.
 */
#include "session/practice/rehearsal.h"

#include <set>

#include "notation/score.h"
#include "platform/text_encoding.h"

namespace ql {

std::string FileNameSafe(const std::string& text) {
  std::string name;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are kept, so UTF-8 letters stay whole. "../a" becomes ".._a" here and
    // "_a" once the leading dots go.
    name.push_back(c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F ? '_' : c);
  }
  while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(0, 1);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name.empty() ? "song" : name;
}

std::vector<TRehearsalTrack> RehearsalTracks(const TMusicScore& score, const std::string& title,
                                             const TPracticeSettings& base, int balancePercent,
                                             const std::string& extension) {
  // A grand staff's two staffs are one voice: a piano's two hands.
  std::vector<std::vector<int>> voices;
  for (int i = 0; i < score.StaffCount(); ++i) {
    // The i > 0 test also ensures that voices.back() has a voice to join.
    const bool lowerHalf = score.GetStaff(i)->StaffStyle == kStaffLowerGrand && i > 0 &&
                           score.GetStaff(i - 1)->StaffStyle == kStaffUpperGrand;
    if (lowerHalf)
      voices.back().push_back(i);
    else
      voices.push_back({i});
  }
  std::vector<TRehearsalTrack> tracks;
  std::set<std::string> taken;
  for (const std::vector<int>& voice : voices) {
    TRehearsalTrack track;
    track.VoiceName = DisplayLine(TextToUtf8(score.GetStaff(voice.front())->StaffName));
    track.Settings = base;
    track.Settings.Staffs.assign(static_cast<std::size_t>(score.StaffCount()), TStaffMix{});
    for (int staff = 0; staff < score.StaffCount(); ++staff) {
      const TStaffMix given = base.MixOf(staff);
      TStaffMix& mix = track.Settings.Staffs[static_cast<std::size_t>(staff)];
      mix = given;
      // A solo left from the base would silence the staffs without one, perhaps the voice itself.
      mix.Solo = false;
      // A staff at 80 with a balance of 35 gets 28; fractions are dropped.
      mix.VolumePercent = given.VolumePercent * balancePercent / 100;
    }
    for (const int staff : voice) {
      TStaffMix& mix = track.Settings.Staffs[static_cast<std::size_t>(staff)];
      // Taken from base again, since the loop above has already softened this mix.
      mix.VolumePercent = base.MixOf(staff).VolumePercent;
      mix.Mute = false;
      mix.Pan = kRehearsalPan;
    }
    const std::string stem = FileNameSafe(title + " - " + track.VoiceName);
    std::string name = stem + "." + extension;
    // A second "Song - Alto" becomes "Song - Alto 2", a third "Song - Alto 3".
    for (int n = 2; taken.contains(name); ++n)
      name = stem + " " + std::to_string(n) + "." + extension;
    taken.insert(name);
    track.FileName = name;
    tracks.push_back(track);
  }
  return tracks;
}

}  // namespace ql
