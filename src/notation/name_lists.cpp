/*
 * Holds the display texts for numbered values in fixed arrays and looks them up by list number and
 * entry number. Only its position in the table of spans ties an array to its list number, so that
 * table and the enum must change together. A lookup checks the entry against the list's length,
 * and an unknown list has length 0, so both kinds of bad number end in the same fallback text. The
 * texts are string literals: the pointers handed out stay valid for the whole run and are not to
 * be freed.
 */
#include "notation/name_lists.h"

#include <span>

namespace ql {

namespace {

// Several lists begin with empty placeholders: they are entries like any other, not the
// end of the list.
constexpr const char* kColors[] = {"Printer Default", "Active Staff",   "Inactive Staff",
                                   "Hidden Notation", "Play Highlight", "Highlight 1",
                                   "Highlight 2",     "Highlight 3"};
// A text's position is the number it is looked up by: 3 gives "Orchestral", and a name inserted
// before it would push it to 4.
constexpr const char* kStaffStyles[] = {"Standard", "Upper Grand Staff", "Lower Grand Staff",
                                        "Orchestral"};
// Entries 1 to 3 repeat the texts of entries 5 to 7 of kColors, so a number for one list does not
// fit the other.
constexpr const char* kItemColors[] = {"Default", "Highlight 1", "Highlight 2", "Highlight 3"};
constexpr const char* kVisibilities[] = {"Default", "Always", "On Top Staff", "Never"};
// Follows TClefType, 0 to 3, the range SetClefType falls back into.
constexpr const char* kClefTypes[] = {"Treble Clef", "Bass Clef", "Alto Clef", "Tenor Clef"};
constexpr const char* kBarStyles[] = {"Single",
                                      "Double",
                                      "Section Open",
                                      "Section Close",
                                      "Local Repeat Open",
                                      "Local Repeat Close",
                                      "Master Repeat Open",
                                      "Master Repeat Close"};
// Numbered apart from kBarStyles: "Section Close" is 0 here and 3 there, "Single" is 2 here and 0
// there.
constexpr const char* kEndingBars[] = {"Section Close", "Master Repeat Close", "Single", "Double",
                                       "Open (hidden)"};
constexpr const char* kFlowTypes[] = {"Coda",         "Segno",        "Fine",         "To Coda",
                                      "Da capo",      "D.C. al Coda", "D.C. al Fine", "Dal Segno",
                                      "D.S. al Coda", "D.S. al Fine"};
// Follows TLetter, so a bit number of the key sets is also the entry: bit 5 is "F".
constexpr const char* kLetters[] = {"A", "B", "C", "D", "E", "F", "G"};
// Each entry halves the one before, so entry n lasts a whole note divided by 2 to the power n;
// entry 3 is an eighth.
constexpr const char* kDurations[] = {"Whole",     "Half",         "Quarter",    "Eighth",
                                      "Sixteenth", "Thirtysecond", "Sixtyfourth"};
constexpr const char* kStemDirections[] = {"Default", "Up", "Down"};
// "Never" is 2 here but 3 in kVisibilities, which has one more choice before it.
constexpr const char* kLyricSyllables[] = {"Default", "Always", "Never"};
constexpr const char* kGroupKinds[] = {"Beam", "Triplet", "Slur1"};
constexpr const char* kGroupParts[] = {"Not Present", "First", "Middle", "End"};
// Upward is 0 here but 1 in kTieSlurDirections, which starts with "Default".
constexpr const char* kTieCurves[] = {"Upward Tie", "Downward Tie"};
constexpr const char* kAttributes[] = {"Accented", "Dotted", "Staccato",
                                       "Tie Out",  "Tie In", "Chord Mem"};
// The lookup needs the value plus 1: kKeyNatural, 2, is entry 3, "Neutral". Without the step it
// would read "Flat".
constexpr const char* kAccidentals[] = {
    "", "Sharp", "Flat", "Neutral", "Double Sharp", "Double Flat", "Default"};
// Runs from softest to loudest, in step with kDynamicLabels: entry 3 is "Mezzo piano" here and
// "mp" there.
constexpr const char* kDynamicNames[] = {"Pianissimo (ppp)", "Pianissimo",      "Piano",
                                         "Mezzo piano",      "Mezzo forte",     "Forte",
                                         "Fortissimo",       "Fortissimo (fff)"};
constexpr const char* kDynamicLabels[] = {"ppp", "pp", "p", "mp", "mf", "f", "ff", "fff"};
constexpr const char* kDynamicVarianceNames[] = {"Crescendo", "Decrescendo", "Diminuendo",
                                                 "Rinforzando", "Sforzando"};
constexpr const char* kDynamicVarianceLabels[] = {"cresc.", "decresc.", "dim.", "rfz", "sfz"};
// These positions are not MIDI controller numbers: Volume is entry 1 here but controller 7 in
// MIDI, and tempo and pitch bend are not MIDI controllers at all.
constexpr const char* kControllerNames[] = {"Tempo",
                                            "Volume",
                                            "Stereo Pan",
                                            "Breath Control",
                                            "Pitch Bend",
                                            "Modulation Wheel",
                                            "Foot Controller",
                                            "Portamento Time",
                                            "Data Entry MSB",
                                            "Balance",
                                            "Expression",
                                            "Effect Controller 1",
                                            "Effect Controller 2",
                                            "Effects (Reverb) Depth",
                                            "Tremolo Depth",
                                            "Chorus Depth",
                                            "Celeste Detune Depth",
                                            "Phaser Depth"};
// Pairs with kControllerNames by position, although the rows are laid out differently: entry 13 is
// "reverb" here and "Effects (Reverb) Depth" there.
constexpr const char* kControllerLabels[] = {"tempo",     "vol",        "pan",
                                             "bc",        "pitch",      "mod-wheel",
                                             "foot-ctrl", "portamento", "data-entry-msb",
                                             "bal",       "expression", "effect1",
                                             "effect2",   "reverb",     "tremolo",
                                             "chorus",    "detune",     "phaser"};
constexpr const char* kControllerModes[] = {"Absolute", "Linear Sweep"};
// Follows TSignatureStyle. A style keeps 4 bits, so 3 to 15 can be stored, and those show the
// fallback text.
constexpr const char* kTimeSignatureStyles[] = {"Standard Signature", "Common Time", "Alla Breve"};
// Plain and dotted notes alternate, so an odd entry is the dotted form of the one before it: 2 is
// "Quarter", 3 "Dotted Quarter".
constexpr const char* kTempoBases[] = {"Eighth",         "Dotted Eighth", "Quarter",
                                       "Dotted Quarter", "Half",          "Dotted Half"};
// Entries 5 and 6 are easily confused in the labels: Ritardando is "ritard.", while "rit." belongs
// to Ritenuto.
constexpr const char* kTempoVarianceNames[] = {"Breath Mark", "Fermata",     "Accelerando",
                                               "Allargando",  "Rallentando", "Ritardando",
                                               "Ritenuto",    "Rubato",      "Stringendo"};
// The breath mark and the fermata are drawn as signs; their two entries are not shown.
constexpr const char* kTempoVarianceLabels[] = {"I",       "y",    "accel.", "allarg.", "rall.",
                                                "ritard.", "rit.", "rubato", "string."};
// The space after \xF9 ends the escape. A hex escape takes in every hex digit that follows, so a
// digit or a letter from a to f placed right after it would change the character.
constexpr const char* kPerformanceStyleNames[] = {
    "Ad Libitum",   "Animato",  "Cantabile", "Con brio", "Dolce",       "Espressivo",
    "Grazioso",     "Legato",   "Maestoso",  "Marcato",  "Meno mosso",  "Poco a poco",
    "Pi\xF9 mosso", "Semplice", "Simile",    "Solo",     "Sostenuto",   "Sotto Voce",
    "Staccato",     "Subito",   "Tenuto",    "Tutti",    "Volta Subito"};
constexpr const char* kPerformanceStyleLabels[] = {
    "ad lib.",      "animato",  "cantabile", "con brio", "dolce",       "espress.",
    "grazioso",     "legato",   "maestoso",  "marc.",    "meno mosso",  "poco a poco",
    "pi\xF9 mosso", "semplice", "simile",    "solo",     "sostenuto",   "sotto voce",
    "staccato",     "subito",   "tenuto",    "tutti",    "volta subito"};
constexpr const char* kJustifications[] = {"Left", "Center", "Right"};
// Follows TOctaveShift. A clef keeps its shift as read, so a value above 2 can reach this list and
// shows the fallback text.
constexpr const char* kOctaveShifts[] = {"None", "Octave Up", "Octave Down"};
constexpr const char* kPlacements[] = {"best fit", "before other staff signatures",
                                       "after other staff signatures", "at next note/bar"};
constexpr const char* kMeasureNumberStyles[] = {"None", "Plain", "Circled", "Boxed"};
// The user fonts start at entry 6, so "User n" is entry n + 5.
constexpr const char* kFontNames[] = {
    "Staff Italic", "Staff Bold", "Staff Lyric", "Page Title Text", "Page Text", "Page Small Text",
    "User 1",       "User 2",     "User 3",      "User 4",          "User 5",    "User 6"};
// Matches kPlacementBottom and kPlacementTop. Other placement values count as below the staff, yet
// find no name here.
constexpr const char* kLyricPlacements[] = {"Bottom", "Top"};
constexpr const char* kTieSlurDirections[] = {"Default", "Upward", "Downward"};
// Letter 5 is entry 8, "F". The three padding entries lie inside the list, so they give an empty
// text and not the fallback.
constexpr const char* kPaddedLetters[] = {"", "", "", "A", "B", "C", "D", "E", "F", "G"};

using TList = std::span<const char* const>;

// In the order of TNameList.
constexpr TList kLists[kNameListCount] = {
    kColors,
    kStaffStyles,
    kItemColors,
    kVisibilities,
    kClefTypes,
    kBarStyles,
    kEndingBars,
    kFlowTypes,
    kLetters,
    kDurations,
    kStemDirections,
    kLyricSyllables,
    kGroupKinds,
    kGroupParts,
    kTieCurves,
    kAttributes,
    kAccidentals,
    kDynamicNames,
    kDynamicLabels,
    kDynamicVarianceNames,
    kDynamicVarianceLabels,
    kControllerNames,
    kControllerLabels,
    kControllerModes,
    kTimeSignatureStyles,
    kTempoBases,
    kTempoVarianceNames,
    kTempoVarianceLabels,
    kPerformanceStyleNames,
    kPerformanceStyleLabels,
    kJustifications,
    kOctaveShifts,
    kPlacements,
    kMeasureNumberStyles,
    kFontNames,
    kLyricPlacements,
    kTieSlurDirections,
    kPaddedLetters,
};

}  // namespace

// kNameListCount also sizes kLists: a list number added without its array would leave an empty
// span at the end, with length 0.
int ListLength(int list) {
  if (list < 0 || list >= kNameListCount) return 0;
  return static_cast<int>(kLists[list].size());
}

// ListLength runs first, so an unknown list number fails the test before it can index kLists.
const char* ListName(int list, int i) {
  if (i < 0 || i >= ListLength(list)) return "***";
  return kLists[list][static_cast<std::size_t>(i)];
}

}  // namespace ql
