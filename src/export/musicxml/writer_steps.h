#pragma once

// Internal to export/musicxml/: only that folder's files and their tests include this header.

// Shared by the files of this folder only: the steps of writing a score as MusicXML, one
// file for each concern (parts and staves, measures and attributes, notes, directions,
// lyrics). Outside the folder, musicxml_export.h is the way in.

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "export/musicxml/xml_printer.h"
#include "midirecords/song_ticks.h"
#include "notation/play_state.h"
#include "notation/score.h"

namespace ql {
class TSongNote;
class TMusicNote;
class TNtnGeneralExpression;
class TClefData;
class TKeyData;
class TTimeSignatureData;
}  // namespace ql

namespace ql::musicxml {

using TXml = TXmlPrinter;

// Durations are written in the model's own ticks, a quarter's kTicksPerQuarter; every
// length the model has, triplets included, is a whole number of them.
constexpr int kDivisions = kTicksPerQuarter;

void TextElement(TXml& xml, const char* name, const char* text);
void TextElement(TXml& xml, const char* name, const std::string& text);
void NumberElement(TXml& xml, const char* name, int value);
void EmptyElement(TXml& xml, const char* name);

// ---- parts and staves (parts.cpp)

// One part: a staff, or two staffs joined by a brace (an upper grand staff directly above
// a lower one) that play one instrument, which become the part's two staves. A braced pair
// of two instruments stays two parts, in a group drawn with a brace.
struct TPart {
  std::string Id;          // P1, P2, ...
  std::string Instrument;  // P1-I1, ...
  std::vector<const TMusicStaff*> Staffs;
  bool BracedWithNext = false;
};

std::vector<TPart> PlanParts(const TMusicScore& score);
void WriteIdentification(TXml& xml, const TMusicScore& score);
void WritePartList(TXml& xml, const TMusicScore& score, const std::vector<TPart>& parts);

// ---- measures and attributes (measures.cpp)

// The items of one bar of a staff, as its bar lines divide it.
struct TMeasureSpan {
  int First = 1;  // the first item inside the bar
  int End = 1;    // one past the last item inside it
  int LeftBar = 0;
  int RightBar = 0;
  int Duration = 0;
};

// Numbered endings at a bar: the numbers of one that starts there, and how one ends at its
// close ("stop" with a hook down, "discontinue" without), with its numbers.
struct TEndingMarks {
  std::string Start;
  std::string Text;
  std::string Stop;
  std::string StopNumber;
};

// A staff's bars, and the endings of the few bars that have them, by bar index.
struct TStaffBars {
  std::vector<TMeasureSpan> Spans;
  std::map<int, TEndingMarks> Endings;
  const TEndingMarks* EndingsAt(int measure) const {
    const auto found = Endings.find(measure);
    return found == Endings.end() ? nullptr : &found->second;
  }
};

TStaffBars SplitMeasures(const TMusicStaff& staff);
void WriteClef(TXml& xml, const TClefData& clef, int staffNumber, bool percussion);
void WriteKey(TXml& xml, const TKeyData& key, int staffNumber);
void WriteTime(TXml& xml, const TTimeSignatureData& time, int staffNumber);
void WriteLeftBarline(TXml& xml, const TMusicStaff& staff, const TMeasureSpan& span,
                      const TEndingMarks* endings);
void WriteRightBarline(TXml& xml, const TMusicStaff& staff, const TMeasureSpan& span,
                       const TEndingMarks* endings);

// ---- notes (notes.cpp)

struct TPitch {
  char Step = 'C';
  int Alter = 0;
  int Octave = 4;
};

// One <note> element: a note of an item, or the item's rest.
struct TNoteSpec {
  const TMusicNote* Note = nullptr;   // none: a rest
  const TSongNote* Timing = nullptr;  // what gives the type, dots, groups and marks
  TPitch Pitch;
  int Duration = 0;
  bool ChordFollower = false;  // a further note of a chord: <chord/>
  bool Lead = false;           // the first note of its item: groups, marks and lyrics
  bool MeasureRest = false;
  int Voice = 1;
  int Staff = 0;  // 0: a part of one staff
  int StemSign = 0;
  // The ties MusicXML can hold (TStaffWriter::TiedIn and TiedOut).
  bool TieIn = false;
  bool TieOut = false;
  bool Fermata = false;
  bool BreathMark = false;
  // Beam levels beyond the first, from the neighbours in the beam group.
  int PreviousFlags = 0;
  int NextFlags = 0;
};

struct TLyricSpec {
  int Number = 1;
  std::string Syllabic;
  std::string Text;
  bool Extend = false;
};

void WriteNote(TXml& xml, const TNoteSpec& spec, const std::vector<TLyricSpec>& lyrics);
void WriteForward(TXml& xml, int duration);
void WriteBackup(TXml& xml, int duration);

// ---- directions (directions.cpp)

// What a staff's directions carry from one item to the next: an open hairpin.
struct TDirectionState {
  bool WedgeOpen = false;
};

// Writes an expression item as a direction (or a <sound>); false for one that MusicXML
// has no place for here (a breath mark or fermata goes on a note; a controller sweep is
// lost).
void WriteExpression(TXml& xml, const TNtnGeneralExpression& item, int staffNumber,
                     const std::string& instrument, TDirectionState& state);
void CloseWedge(TXml& xml, int staffNumber, TDirectionState& state);

// ---- lyrics (lyrics.cpp)

// The syllables that the n-th syllable-taking item of the staff sings, one per lyric line;
// the next durational item decides whether a word-final syllable is held on (an extender).
class TLyricLines {
 public:
  explicit TLyricLines(const TMusicStaff& staff);
  std::vector<TLyricSpec> At(int syllable, bool nextTakesNone);

 private:
  const TStaffLyrics* Lyrics = nullptr;
  std::vector<TLyricCursor> Cursors;
};

// ---- one staff's bars (staff_writer.cpp)

class TStaffWriter {
 public:
  TStaffWriter(const TMusicStaff& staff, int staffNumber, std::string instrument);
  const std::vector<TMeasureSpan>& Measures() const { return Bars.Spans; }
  const TEndingMarks* EndingsAt(int measure) const { return Bars.EndingsAt(measure); }
  // The attributes that open the first bar: the signatures before its first note, or their
  // defaults; the items written here are passed over in the bar. A part's key and time are
  // its upper staff's: a reader gives them to every staff of the part.
  void WriteOpeningKey(TXml& xml) const;
  void WriteOpeningTime(TXml& xml) const;
  void WriteOpeningClef(TXml& xml) const;
  void WriteTranspose(TXml& xml) const;
  // Writes the bar's items; returns the time reached, from the bar's start.
  int WriteMeasure(TXml& xml, int measure);
  // The time signature in force at the start of the first bar, as ticks of a bar.
  int FirstBarTicks() const;

 private:
  struct TVoiceNote {
    int Onset = 0;
    int Duration = 0;
    const TMusicNote* Note = nullptr;
    const TSongNote* Timing = nullptr;
    TPitch Pitch;
  };
  void WriteDurational(TXml& xml, const TMeasureSpan& span, int index, int& time,
                       std::vector<TVoiceNote>& extra);
  int WriteExtraVoices(TXml& xml, int mainEnd, std::vector<TVoiceNote>& extra);
  void FindOpeningSignatures();
  void PlanTies();
  void SetTies(TNoteSpec& spec) const;
  TPitch PitchOf(const TMusicNote& note);
  int FlagsOf(int index) const;
  bool FermataOn(int index) const;
  bool BreathMarkAfter(int index) const;
  bool NextTakesNoLyric(int index) const;

  const TMusicStaff& Staff;
  int StaffNumber;
  std::string Instrument;
  TStaffBars Bars;
  TStaffPlayState State;
  std::map<int, TPitch> TiedPitches;  // by staff position of the tie's first note
  // The notes of the ties written: a note tied out and the note it is tied to, the next
  // one at its place, under the same clef. A tie to nothing, or to another letter or octave
  // across a clef change, is one that MusicXML cannot hold, and no reader would end it
  // where the player does.
  std::unordered_set<const TMusicNote*> TiedOut;
  std::unordered_set<const TMusicNote*> TiedIn;
  TDirectionState Directions;
  TLyricLines Lyrics;
  int SyllableCount = 0;
  int LastDurational = -1;
  std::vector<bool> Written;  // items the opening attributes have written
  const TClefData* OpeningClef = nullptr;
  const TKeyData* OpeningKey = nullptr;
  const TTimeSignatureData* OpeningTime = nullptr;
};

}  // namespace ql::musicxml
