#pragma once

#include <string>

#include "import/readable/file_notes.h"

namespace ql {

// How two parts that stand one after the other make one keyboard's two hands.
enum class THandPair {
  None,
  InOrder,   // the first part is the upper hand
  Reversed,  // the first part is the lower hand
};

// Whether two neighbouring parts are the two hands of one piano-like instrument: both on
// the same two-handed instrument, and either named for opposite hands ("Piano RH" and
// "Piano LH", "right" and "left") or under one name and playing on either side of middle C,
// the upper part's lower notes above most of the lower part's. The names are the staff
// names the parts would take on their own.
THandPair HandPair(const TFilePart& first, const std::string& firstName, const TFilePart& second,
                   const std::string& secondName);

// The one name a pair of hand staffs is shown under: the upper part's name with its hand
// words left out ("Piano right" gives "Piano"), else the lower part's; empty when both
// names are nothing but hand words.
std::string PairName(const std::string& upperName, const std::string& lowerName);

}  // namespace ql
