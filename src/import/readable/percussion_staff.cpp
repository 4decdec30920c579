#include "import/readable/percussion_staff.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "import/readable/item_keys.h"
#include "notation/audit.h"
#include "notation/cursors.h"
#include "notation/pitch.h"
#include "notation/signatures.h"
#include "notation/song_note.h"
#include "notation/staff.h"

namespace ql {

namespace {

// White keys, so that each stands on its own letter; a black key only where a second head
// shares a line, to tell its drums apart until the heads are given (its accidental goes).
enum : int {
  kBelowStaff = 62,   // D4
  kBottomSpace = 65,  // F4
  kSecondSpace = 69,  // A4
  kMiddleLine = 71,   // B4
  kThirdSpace = 72,   // C5
  kFourthLine = 74,   // D5
  kTopSpace = 76,     // E5
  kTopLine = 77,      // F5
  kAboveStaff = 79,   // G5
  kHighAbove = 81,    // A5
  kOpenHiHat = 80,    // G sharp 5: the hi-hat's line
  kSideStick = 73,    // C sharp 5: the snare's space
};

// Played with the feet: the second voice, stems down.
bool IsFootLine(int lineKey) {
  return lineKey == kBottomSpace || lineKey == kBelowStaff;
}

struct TDrumLine {
  int LineKey;
  uint8_t Head;
  std::initializer_list<int> Drums;
};

// Drums not listed share the middle line with plain heads.
const TDrumLine kDrumLines[] = {
    {kBottomSpace, kHeadNormal, {35, 36}},       // acoustic bass drum, bass drum
    {kThirdSpace, kHeadNormal, {38, 39, 40}},    // snare, hand clap, electric snare
    {kSideStick, kHeadCross, {37}},              // side stick: the rim, not the head
    {kSecondSpace, kHeadNormal, {41, 43}},       // low and high floor tom
    {kFourthLine, kHeadNormal, {45, 47}},        // low tom, low-mid tom
    {kTopSpace, kHeadNormal, {48, 50}},          // hi-mid tom, high tom
    {kAboveStaff, kHeadCross, {42}},             // closed hi-hat
    {kOpenHiHat, kHeadCircledCross, {46}},       // open hi-hat
    {kBelowStaff, kHeadCross, {44}},             // pedal hi-hat
    {kHighAbove, kHeadCross, {49, 52, 55, 57}},  // crash, chinese, splash, crash 2
    {kTopLine, kHeadCross, {51, 53, 59}},        // ride, ride bell, ride 2
};

}  // namespace

int PercussionLineKey(int drumKey) {
  for (const TDrumLine& line : kDrumLines)
    if (std::find(line.Drums.begin(), line.Drums.end(), drumKey) != line.Drums.end())
      return line.LineKey;
  return kMiddleLine;
}

uint8_t PercussionLineHead(int lineKey) {
  for (const TDrumLine& line : kDrumLines)
    if (line.LineKey == lineKey) return line.Head;
  return kHeadNormal;
}

void MakePercussionStaff(TMusicStaff& staff) {
  const std::vector<std::vector<int>> keys = ItemKeys(staff);
  for (std::size_t i = 0; i < staff.Items.size(); ++i) {
    TNotatedItem& item = *staff.Items[i];
    if (item.GetItemType() == kClefItem) {
      auto& clef = static_cast<TClefData&>(item);
      clef.SetClefType(kClefTreble);
      clef.OctaveShift = kOctaveShiftNone;
    }
    if (!item.HasPitches()) continue;
    auto& durational = static_cast<TSongNote&>(item);
    // Two voices: the hands' stems up, keeping their beams above the staff, and the feet's
    // (bass drum, pedal hi-hat) down below it; struck together they share a split stem.
    const std::vector<int>& itemKeys = keys[i];
    const bool hands =
        std::any_of(itemKeys.begin(), itemKeys.end(), [](int key) { return !IsFootLine(key); });
    durational.SetStemDirection(hands ? kStemUp : kStemDown);
    for (int n = 0; n < item.GetNoteCount(); ++n) {
      TMusicNote& note = *item.GetNote(n);
      const int key = itemKeys[static_cast<std::size_t>(n)];
      note.SetStaffPosition(SpellKey(key, false).Position);
      note.SetAccidental(kAccidentalNone);
      note.HeadShape = PercussionLineHead(key);
      note.SetStemDirection(IsFootLine(key) ? kStemDown : kStemUp);
    }
    durational.ArrangeChord();
  }
  for (int i = staff.LastIndex() - 1; i > 0; --i)
    if (staff.GetItem(i)->GetItemType() == kKeyItem) staff.DeleteItem(i);
  staff.Percussion = true;
  AuditStaff(staff);
}

}  // namespace ql
