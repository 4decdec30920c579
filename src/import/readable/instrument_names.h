#pragma once

#include <cstddef>
#include <string>

namespace ql {

// The General MIDI name of a program (0 to 127): "Acoustic Grand Piano" for 0.
const char* GeneralMidiName(int program);

// What a staff of a channel is called when its track gives no name: "Drums" on the
// percussion channel, else the name of its program (the first when there is none).
std::string InstrumentStaffName(int channel, int program);

// The most characters a staff name shows.
constexpr std::size_t kLongestStaffName = 24;

// A track's name as a readable staff shows it: trimmed of blanks and line breaks, and fitted
// to longest characters. Empty for a credit ("Sequenced by ...", "(c) 1998 ...", "Copyright",
// "arranged by ...", an address): that names the file's makers, not the staff.
std::string TrackStaffName(const std::string& trackName, std::size_t longest = kLongestStaffName);

// A name cut to at most longest characters at the end of a word ("Acoustic Guitar (nylon)"
// to 22 gives "Acoustic Guitar"); within a word only when no word ends in its later half.
std::string FittedName(const std::string& name, std::size_t longest);

// The name two neighbouring parts share when they are the high and the low half of one
// instrument ("Bongo (hi)" and "Bongo (lo)" give "Bongo"); empty when they are not.
std::string HighLowPairName(const std::string& first, const std::string& second);

}  // namespace ql
