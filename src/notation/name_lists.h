#pragma once

namespace ql {

// The program's named value lists: the names the items and the settings show for their
// values. Texts are Windows-1252, like all text of a song.
enum TNameList : int {
  kListColors = 0,
  kListStaffStyles = 1,
  kListItemColors = 2,
  kListVisibilities = 3,
  kListClefTypes = 4,
  kListBarStyles = 5,
  kListEndingBars = 6,
  kListFlowTypes = 7,
  kListLetters = 8,
  kListDurations = 9,
  kListStemDirections = 10,
  kListLyricSyllables = 11,
  kListGroupKinds = 12,
  kListGroupParts = 13,
  kListTieCurves = 14,
  kListAttributes = 15,
  kListAccidentals = 16,  // value i is entry i + 1
  kListDynamicNames = 17,
  kListDynamicLabels = 18,
  kListDynamicVarianceNames = 19,
  kListDynamicVarianceLabels = 20,
  kListControllerNames = 21,
  kListControllerLabels = 22,
  kListControllerModes = 23,
  kListTimeSignatureStyles = 24,
  kListTempoBases = 25,
  kListTempoVarianceNames = 26,
  kListTempoVarianceLabels = 27,
  kListPerformanceStyleNames = 28,
  kListPerformanceStyleLabels = 29,
  kListJustifications = 30,
  kListOctaveShifts = 31,
  kListPlacements = 32,
  kListMeasureNumberStyles = 33,
  kListFontNames = 34,
  kListLyricPlacements = 35,
  kListTieSlurDirections = 36,
  kListPaddedLetters = 37,  // letter n is entry n + 3
  kNameListCount = 38,
};

// Entry i of a list; "***" for an entry past the list's end or an unknown list, so that
// a value out of range still shows as something.
const char* ListName(int list, int i);

// Number of entries of a list (0 for an unknown list).
int ListLength(int list);

}  // namespace ql
