#pragma once

namespace ql {

// Item type codes: the value of GetItemType and the tag of an item's record in a song file.
enum TItemType : int {
  kClefItem = 0,
  kKeyItem = 1,
  kBarLineItem = 2,
  kSpecialEndingItem = 3,
  kPatchItem = 4,
  kTimeSignatureItem = 5,
  kTempoItem = 6,
  kDynamicLevelItem = 7,
  kMusicNoteItem = 8,
  kRestNoteItem = 9,
  kChordItem = 10,
  kSustainPedalItem = 11,
  kFlowDirectionItem = 12,
  kGenericControlItem = 13,
  kTempoVarianceItem = 14,
  kDynamicVarianceItem = 15,
  kPerformanceStyleItem = 16,
  kTextExpressionItem = 17,
  kRestChordItem = 18,
  kItemTypeCount = 19,
};

}  // namespace ql
