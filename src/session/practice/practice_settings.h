#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ql {

constexpr int kTempoPercentMin = 25;
constexpr int kTempoPercentMax = 200;
constexpr int kTransposeMax = 12;  // semitones either way
constexpr int kStaffVolumeMax = 150;

// How one staff sounds in practice.
struct TStaffMix {
  bool Mute = false;
  bool Solo = false;
  int VolumePercent = 100;
  // The stereo position of the staff's channel, 0 (left) to 127, in place of the song's; -1
  // keeps the song's.
  int Pan = -1;
};

// Everything a person sets to practise a song. Every member at its default plays the song
// exactly as it is.
struct TPracticeSettings {
  int TempoPercent = 100;
  int Transpose = 0;
  std::vector<TStaffMix> Staffs;  // by staff index; staffs past its end sound as they are
  std::optional<int> FromBar;     // drawn numbers; the song's first bar when not given
  std::optional<int> ToBar;       // its last bar when not given
  int Passes = 1;                 // times the range is played; 0 for ever
  bool CountIn = false;           // one bar of clicks before the start
  bool Metronome = false;         // a click on every beat

  TStaffMix MixOf(int staff) const;
  bool AnySolo() const;
  // Whether a staff's notes are heard: not muted, and soloed when any staff is.
  bool Audible(int staff) const;
  bool IsDefault() const;
};

// The checks of the values that need no song; an error text, empty when they hold.
std::string CheckPracticeSettings(const TPracticeSettings& settings);

// The staffs a name stands for: a staff number from 1, or a staff name as `info` prints it
// (without regard to case), which several staffs may share. Empty when it names none.
std::vector<int> StaffsNamed(const std::vector<std::string>& staffNames, const std::string& name);

}  // namespace ql
