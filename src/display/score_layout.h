#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/draw_context.h"
#include "notation/cursors.h"
#include "notation/lyrics.h"

namespace ql {

class TMusicScore;
class TMusicStaff;
class TMusicFonts;
struct TScoreDrawInfo;

// Kinds of layout entries. Entries standing at the same time on different staffs are
// ordered by kind: a smaller kind comes first.
enum TEntryKind : uint8_t {
  kEntryFree = 0,              // best-fit and anchored expressions, unknown items: no alignment
  kEntryLineStart = 1,         // the first entry of a line, never drawn
  kEntryBeforeSignatures = 2,  // expressions placed before the other staffs' signatures
  kEntryEnding = 3,
  kEntryClef = 4,
  kEntryKey = 5,
  kEntryTime = 6,
  kEntryAfterSignatures = 7,  // expressions placed after the other staffs' signatures
  kEntryGrace = 8,
  kEntryNote = 9,  // notes, rests, chords and rest-chords
  kEntryBarLine = 10,
};

// One laid-out item: a column of the line with its width.
struct TLayoutEntry {
  uint8_t Kind = kEntryFree;
  bool Hidden = false;
  bool LineStart = false;
  // A bar line that closes a system of a page shows no number: the next system's start does.
  bool NoNumber = false;
  int8_t AccidentalColumns = 0;  // raised by alignment so that simultaneous heads line up
  int8_t HeadColumns = 0;
  uint16_t ItemIndex = 0;
  uint16_t Number = 0;   // counted bars before a bar line; syllable number (from 1) of a note
  int16_t Width = 0;     // pixels to the next entry's x
  int32_t Duration = 0;  // ticks; the line's start ticks for the line-start entry
};

// The left and right device x of the area being repainted.
struct TClip {
  int Left = INT_MIN / 2;
  int Right = INT_MAX / 2;
};

// One shown staff of the view: its line of entries, its place in the stack and its cursor.
struct TStaffDrawInfo {
  static constexpr int kEntryBlock = 128;
  static constexpr int kMaxEntries = 2048;
  static constexpr int kFarRight = INT_MAX;
  static constexpr int kFarLeft = INT_MIN + 2;

  explicit TStaffDrawInfo(TScoreDrawInfo& owner, int viewIndex);

  void AttachStaff(int scoreIndex);
  void LayoutStaff(int startTicks, int width);
  void DrawStaff(TClip clip, int x0, int y0);
  // viewLeft: where the view's left edge, and so a courtesy header, stands.
  void RedrawItem(int itemIndex, int verse, int x0, int y0, int color, int viewLeft = 0);
  int ItemX(int itemIndex) const;
  bool IsNotAfterLine(int itemIndex) const;
  int ItemAtTicks(int ticks) const;
  int TicksOfItem(int itemIndex) const;

  // What the items' drawing slots need to know about where they stand.
  TMusicFonts& Painter() const;
  const TMusicScore& Score() const;
  const TLayoutEntry* FirstEntry() const { return Entries.data(); }
  const TLayoutEntry* EndEntry() const { return Entries.data() + EntryCount; }
  int EntryIndexOf(const TLayoutEntry& entry) const {
    return static_cast<int>(&entry - Entries.data());
  }
  bool InTopRow() const;
  bool InLastRow() const;
  // The shown staff above or below this one in the view, or none.
  const TStaffDrawInfo* ShownAbove() const;
  const TStaffDrawInfo* ShownBelow() const;
  // The staff colour index the staff is drawn in.
  int StaffColorIndex() const;
  // Offsets from entry to the right edge of the nearest earlier item and to the next item
  // that take part in alignment: the gap a rest of explicit length is centred in.
  void AlignedGapAround(const TLayoutEntry& entry, int& before, int& after) const;

  TScoreDrawInfo* Owner;
  int ViewIndex;
  int ScoreIndex = -1;
  TMusicStaff* Staff = nullptr;
  int StaffY = 0;
  std::vector<TLayoutEntry> Entries;
  int EntryCount = 0;
  int EntryCapacity = 0;
  TRelNtnIdx Cursor;
  // The index of the item at the time the line was asked to start at; the entries before
  // it are the line's lead-in.
  int LeadInEnd = 0;
  std::vector<TLyricCursor> LyricCursors;
  // The ink boxes of the labels drawn so far on the line, which a later label keeps off.
  std::vector<TRect> DrawnLabels;
};

// The shown staffs a brace joins: an upper grand staff and the first lower one after it.
struct TBracedStaffs {
  int Upper = 0;
  int Lower = 0;
};

// A staff label of the courtesy header and the shown staffs it stands beside: a row's first
// staff, or the two staffs of a grand staff, labelled once between them.
struct THeaderLabel {
  int First = 0;
  int Last = 0;
  std::string Text;
  int Width = 0;
};

// The layout of one view: the shown staffs of a group as one continuous line of music.
struct TScoreDrawInfo {
  static constexpr int kMaxShownStaffs = 64;

  TScoreDrawInfo(TMusicScore& score, TMusicFonts& painter, int initialCapacity = 5);

  void ClearStaffs();
  void ShowStaff(int scoreIndex);
  void LayoutLine(int startTicks, int width);
  void AlignStaffs();
  void DrawScoreLine(TClip clip, int x0, int y0);
  int NameMargin();
  void DrawStaffNames(int x, int y0, int margin);
  // Whether the shown staff begins a row rather than being layered onto the one above.
  bool StartsRow(int viewIndex) const;
  std::vector<TBracedStaffs> BracedStaffs() const;
  // The grand-staff braces, their points at x.
  void DrawBraces(int x, int y0);

  TStaffDrawInfo& Shown(int i) { return *StaffInfos[static_cast<std::size_t>(i)]; }
  const TStaffDrawInfo& Shown(int i) const { return *StaffInfos[static_cast<std::size_t>(i)]; }

  TMusicScore* Score;
  TMusicFonts* Painter;
  std::vector<std::unique_ptr<TStaffDrawInfo>> StaffInfos;
  int ShownStaffCount = 0;
  int StaffInfoCapacity = 0;
  int TopRowExtra = 0;
  int LastRowStart = 0;
  int TotalHeight = 0;
  // The widest a staff label of the courtesy header may be; 0 when the header labels none.
  // Set by the view before it lays the line out.
  int HeaderLabelRoom = 0;
  // The room the courtesy header takes at the view's left edge when the line starts after the
  // beginning of the staffs (0 otherwise), and, from that edge, where its staves open and
  // where its clefs start. Set by LayoutLine, with the labels it shows.
  int CourtesyWidth = 0;
  int CourtesyStavesX = 0;
  int CourtesySignsX = 0;
  // How much further left than the header's cut the number of a bar line that is the
  // line's first visible item reaches: the room that item needs beyond the header.
  int CourtesyNumberReach = 0;
  std::vector<THeaderLabel> CourtesyLabels;
  int AlignEntry[kMaxShownStaffs] = {};
  int AlignX[kMaxShownStaffs] = {};
  int AlignTicks[kMaxShownStaffs] = {};
  int AlignCurrent[kMaxShownStaffs] = {};

 private:
  void LayoutVertically();
};

// Shows, in score order, the staffs of the named group until the stack passes the height
// limit; false when no staff belongs to the group.
bool FillGroup(TMusicScore& score, TScoreDrawInfo& info, std::string_view group, int heightLimit);

}  // namespace ql
