/*
 * Holds the notes of a chord as one item and works out how they are drawn together: stem side,
 * head and accidental columns, and the curve of ties. Positions grow downward and Notes is kept
 * sorted, so the front is the bottom note and the back the top one. AddNote decides whether a note
 * may join, possibly as a second voice with the opposite stem, and then ArrangeChord derives the
 * shared values again from the members and hands the chord's marks back to them. TRestChord pairs
 * a rest with an optional chord part and forwards the chord questions to it.
 */
#include "notation/chord.h"

#include <algorithm>
#include <cstdlib>

namespace ql {

namespace {

constexpr int kMaxNibble = 7;  // a signed nibble of ChordLayout

// The two halves of ChordLayout are read back as four-bit two's complement: 7 stays 7, while 14
// gives -2.
int SignedNibble(int nibble) {
  return nibble >= 8 ? nibble - 16 : nibble;
}

// Anything but kStemDown comes out as kStemDown, kStemDefault included, so AddNote settles a
// default stem before it asks.
int OppositeStem(int direction) {
  return direction == kStemDown ? kStemUp : kStemDown;
}

// Whether a member placed after `note` in the order of the notes would break it.
bool SortsAfter(const TMusicNote& existing, const TMusicNote& note) {
  // At a shared position the member with stem sign -1, the down stem, goes first. That keeps the
  // lower voice at the front, where SplitStem and AddNote look for it.
  if (existing.Position != note.Position) return existing.Position < note.Position;
  return existing.StemSign() > note.StemSign();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TChordData: the notes

TChordData::TChordData() : TMusicNote(0, kDurationQuarter, 0, kAccidentalNone) {}

// AddNote takes a pointer only when it accepts the note, so a refused note is still in the
// caller's variable afterwards.
TChordData::TChordData(std::unique_ptr<TMusicNote>& first, std::unique_ptr<TMusicNote>& second)
    : TChordData() {
  if (first) AddNote(first);
  if (second) AddNote(second);
}

TChordData::~TChordData() {
  // Members leave as they would one by one, the last first.
  while (!Notes.empty()) RemoveNote(Notes.back().get());
}

TMusicNote* TChordData::GetNote(int i) const {
  if (i < 0 || i >= GetNoteCount()) return nullptr;
  return Notes[i].get();
}

// When two voices share the position, this finds the one sorted first, the down-stem note.
TMusicNote* TChordData::FindNoteAt(int position) const {
  for (const auto& note : Notes) {
    if (note->Position < position) break;  // the notes only climb from here
    if (note->Position == position) return note.get();
  }
  return nullptr;
}

TMusicNote* TChordData::FirstNote() const {
  return Notes.empty() ? nullptr : Notes.front().get();
}

TMusicNote* TChordData::LastNote() const {
  return Notes.empty() ? nullptr : Notes.back().get();
}

// Inserts before the first member that has to follow the new note, or at the end when there is
// none. It only keeps the order; whether the note fits is for AddNote to check beforehand.
void TChordData::InsertNote(std::unique_ptr<TMusicNote> note) {
  if (!note) return;
  const auto place = std::find_if(Notes.begin(), Notes.end(), [&](const auto& existing) {
    return SortsAfter(*existing, *note);
  });
  Notes.insert(place, std::move(note));
}

// ---------------------------------------------------------------------------------------
// TChordData: the chord as one item

int TChordData::GetTopPosition() const {
  return Notes.empty() ? 0 : Notes.back()->GetTopPosition();
}

int TChordData::GetBottomPosition() const {
  return Notes.empty() ? 0 : Notes.front()->GetBottomPosition();
}

int TChordData::GetStaffPosition() const {
  const int top = GetTopPosition();
  // With bottom 1 and top -4, the halved span 5 / 2 is cut to 2 and the middle is -1; the top lies
  // farther out, so the result is -2.
  const int bottom = GetBottomPosition();
  const int middle = bottom - (bottom - top) / 2;
  // One step toward the top note when that one lies farther from the centre line.
  return std::abs(bottom) < std::abs(top) ? middle - 1 : middle;
}

// The members carry copies of the beam part, and only those on the stem side, so a change on the
// chord has to be handed out again.
void TChordData::SetBeamPart(int part) {
  TMusicNote::SetBeamPart(part);
  ArrangeChord();
}

void TChordData::SetTripletPart(int part) {
  TMusicNote::SetTripletPart(part);
  ArrangeChord();
}

bool TChordData::HasSplitStem() const {
  return SplitStem();
}

// Comparing the two ends is enough because the voices do not interleave: the lower one is at the
// front, the upper one at the back. An empty chord and a single note are not split.
bool TChordData::SplitStem() const {
  return !Notes.empty() && Notes.back()->StemDirection != Notes.front()->StemDirection;
}

int TChordData::HeadColumns() const {
  return SignedNibble(ChordLayout & 0x0F);
}

int TChordData::AccidentalColumns() const {
  return SignedNibble(ChordLayout >> 4);
}

// ---------------------------------------------------------------------------------------
// TChordData: arrangement

void TChordData::ArrangeChord() {
  if (Notes.empty()) return;
  for (const auto& note : Notes) {
    note->Visibility = Visibility;
    note->ItemColor = ItemColor;
    note->SetAttribute(ChordMember);
    note->ExtraNoteSpacing = ExtraNoteSpacing;
    note->SetTieDirection(TieDirection());
    note->SetSlurDirection(SlurDirection());
    // The chord hands its marks to the notes on its stem side below.
    for (int bit : {Staccato, Tenuto, Accent, SlurOut, SlurIn}) note->ClearAttribute(bit);
    note->BeamPart = kGroupPartNone;
    note->TripletPart = kGroupPartNone;
  }
  const TMusicNote& first = *Notes.front();
  const TMusicNote& last = *Notes.back();
  const bool split = first.StemDirection != last.StemDirection;

  // The stem note: the one at the stem's end, which gives the chord its place and length.
  const TMusicNote* stemNote;
  // With a set direction the sign picks the note: the bottom one for -1, the top one otherwise.
  // With the default direction the note farther from the centre line is taken, the top one on a
  // tie, and its side gives the sign. Bottom 3 and top -1 choose the bottom note and sign 1, an up
  // stem.
  int stemSign;
  if (StemDirection != kStemDefault) {
    stemSign = StemSign();
    stemNote = stemSign < 0 ? &first : &last;
  } else {
    stemNote = std::abs(last.Position) < std::abs(first.Position) ? &first : &last;
    stemSign = stemNote->Position < 0 ? -1 : 1;
  }
  Position = stemNote->Position;
  DurationCode = stemNote->DurationCode;
  // Dots are part of the length, so they follow the stem note both ways; a dot left from an
  // earlier stem note is cleared.
  for (int bit : {Dotted, DoubleDotted}) {
    if (stemNote->HasAttribute(bit)) {
      Attributes |= static_cast<uint16_t>(1u << bit);
    } else {
      ClearAttribute(bit);
    }
  }
  // The chord's tie flags are a summary of its members: cleared here, then set by ArrangeNote as
  // soon as one member has the flag.
  ClearAttribute(TieOut);
  ClearAttribute(TieIn);

  for (const auto& note : Notes) ArrangeNote(*note, first, last, split, stemSign);
  ArrangeHeadColumns();
  ArrangeAccidentalColumns();
}

void TChordData::ArrangeNote(TMusicNote& note, const TMusicNote& first, const TMusicNote& last,
                             bool split, int stemSign) {
  if (!split) note.SetStemDirectionBySign(stemSign);
  // In an unsplit chord every note has just been given this sign. In a split one, only the voice
  // on the chord's stem side takes the beam, triplet and marks.
  if (note.StemSign() == stemSign) {
    note.BeamPart = BeamPart;
    note.TripletPart = TripletPart;
    if (HasAttribute(Accent)) note.SetAttribute(Accent);
    if (HasAttribute(Staccato)) {
      note.SetAttribute(Staccato);
    } else if (HasAttribute(Tenuto)) {
      note.SetAttribute(Tenuto);
    }
    if (HasAttribute(SlurOut)) note.SetAttribute(SlurOut);
    if (HasAttribute(SlurIn)) note.SetAttribute(SlurIn);
  }
  if (note.HasAttribute(TieOut)) {
    SetAttribute(TieOut);
    // Each tie of a chord curves by the chord it starts from, also where it carries on a tie
    // from an earlier chord: a note held on from the top of one chord to the bottom of the
    // next would otherwise curve as it did up there, into its neighbour's tie.
    if (!HasAttribute(TieDirectionSet)) {
      if (split) {
        note.TieDown = note.StemSign() == -1;
      } else if (last.Position < 0) {
        // With the top note above the centre line, the bottom note and those at 0 or below it on
        // the staff curve down, the rest up: 2, -1, -3 give down, up, up. Otherwise only the top
        // note curves up.
        note.TieDown = note.Position >= 0 || (&note == &first && first.Position < 1);
      } else {
        note.TieDown = note.Position >= 0 && &note != &last;
      }
    }
  }
  if (note.HasAttribute(TieIn)) SetAttribute(TieIn);
}

void TChordData::ArrangeHeadColumns() {
  const int count = GetNoteCount();
  int headColumns = 1;
  HeadShifted = false;
  // Only the low nibble is replaced, as the high one holds the accidental columns. One column is
  // stored before the shared-head case below returns early.
  ChordLayout = static_cast<uint8_t>((ChordLayout & 0xF0) | headColumns);

  // Two voices sharing one position share one head.
  const TMusicNote& first = *Notes.front();
  const TMusicNote& last = *Notes.back();
  if (HasSplitStem() && count == 2 && first.Position == last.Position &&
      first.DurationCode != kDurationWhole && !HasAttribute(Grace) &&
      (first.GetDuration() == last.GetDuration() ||
       (first.DurationCode > kDurationHalf && last.DurationCode > kDurationHalf))) {
    Notes[0]->HeadShifted = false;
    Notes[1]->HeadShifted = false;
    return;
  }

  // A second (or a unison) anywhere needs heads on both sides of the stem.
  bool shift = false;
  for (int i = 0; i + 1 < count; ++i) {
    // True for a distance of 0 or 1: positions 3 and 2 count, 3 and 1 do not.
    if (Notes[i + 1]->Position + 1 >= Notes[i]->Position) {
      headColumns = 2;
      shift = true;
    }
  }
  // Up stems are worked from the bottom note upward. The extra step of i passes over the note just
  // shifted, so a run 3, 2, 1 becomes unshifted, shifted, unshifted.
  for (int i = 0; i < count; ++i) {
    TMusicNote& note = *Notes[i];
    if (note.StemSign() != 1) continue;
    note.HeadShifted = false;
    if (i + 1 < count && Notes[i + 1]->StemSign() == 1 &&
        Notes[i + 1]->Position == note.Position - 1) {
      Notes[i + 1]->HeadShifted = true;
      ++i;
    }
  }
  // Down stems are worked from the top note downward, starting on the shifted side if the chord
  // needs two columns. The run 3, 2, 1 then has 1 and 3 shifted and 2 not.
  for (int i = count - 1; i >= 0; --i) {
    TMusicNote& note = *Notes[i];
    if (note.StemSign() != -1) continue;
    note.HeadShifted = shift;
    if (i >= 1 && Notes[i - 1]->StemSign() == -1 && Notes[i - 1]->Position == note.Position + 1) {
      Notes[i - 1]->HeadShifted = false;
      --i;
    }
  }
  HeadShifted = shift;
  ChordLayout = static_cast<uint8_t>((ChordLayout & 0xF0) | headColumns);
}

// Expects the notes from the bottom up. A note less than six positions above the cluster's start
// adds its width, one at the same position shares the columns, and one farther up starts a new
// cluster. With one column each and a cluster begun at 4, a note at 1 makes two columns, and one
// at -2 starts again with one.
int TAccidentalColumns::Next(const TMusicNote& note) {
  const int width = note.AccidentalColumns() - note.ExtraAccidentalSpacing;
  if (width <= 0) return Columns;
  if (note.Position == ClusterPosition) {
    Columns = std::max(Columns, width);
  } else if (note.Position > ClusterPosition - 6) {
    Columns += width;
  } else {
    Columns = width;
    ClusterPosition = note.Position;
  }
  return Columns;
}

void TChordData::ArrangeAccidentalColumns() {
  TAccidentalColumns accidentals;
  int widest = 0;
  for (const auto& note : Notes) widest = std::max(widest, accidentals.Next(*note));
  // The nibble holds no more; a wider chord would read back as a negative width.
  const int columns = std::min(widest + ExtraAccidentalSpacing, kMaxNibble);
  ChordLayout = static_cast<uint8_t>((columns << 4) | (ChordLayout & 0x0F));
}

// ---------------------------------------------------------------------------------------
// TChordData: building

void TChordData::TakeValuesOf(const TMusicNote& note, int stemDirection) {
  BeamPart = note.BeamPart;
  TripletPart = note.TripletPart;
  DurationCode = note.DurationCode;
  Attributes = note.Attributes;
  ClearAttribute(ChordMember);
  SlurDown = note.SlurDown;
  SetStemDirection(stemDirection);
}

// On success the note is moved into the chord and the caller's pointer becomes null; on false the
// caller keeps the note.
bool TChordData::AddNote(std::unique_ptr<TMusicNote>& note) {
  if (!note) return false;
  const int position = note->Position;
  int stem = note->StemDirection;
  int chordStem = StemDirection;
  const bool held = std::any_of(Notes.begin(), Notes.end(),
                                [&](const auto& n) { return n->Position == position; });
  // A position already held can be taken once more only while the chord has a single note, which
  // makes a unison of two voices.
  if (held && GetNoteCount() >= 2) return false;

  if (Notes.empty()) {
    CopyAttributes(*note);
    ClearAttribute(ChordMember);
    note->SetAttribute(ChordMember);
    // The reference outlives the move, since only the pointer changes hands and the note stays
    // where it is.
    const TMusicNote& added = *note;
    InsertNote(std::move(note));
    TakeValuesOf(added, stem);
    ArrangeChord();
    return true;
  }

  const TMusicNote& first = *Notes.front();
  const TMusicNote& last = *Notes.back();
  const int firstPosition = first.Position;
  const int lastPosition = last.Position;
  const int firstDuration = first.GetDuration();
  const int lastDuration = last.GetDuration();
  const int duration = note->GetDuration();
  const int firstStem = first.StemDirection;
  const int lastStem = last.StemDirection;

  // A length the chord does not have, or the lowest position again: the note becomes a
  // second voice with a stem of its own.
  if ((duration != firstDuration && duration != lastDuration) || position == firstPosition) {
    if (HasSplitStem()) return false;
    if (stem == kStemDefault) stem = firstPosition < position ? kStemDown : kStemUp;
    // The new voice must lie outside the old one: an up stem no lower than the top note, a down
    // stem no higher than the bottom note. For a chord at 2 and -1, a longer note at -3 gets an up
    // stem and is accepted.
    if (chordStem == stem || (stem == kStemUp && lastPosition < position) ||
        (stem == kStemDown && position < firstPosition)) {
      return false;
    }
    const int opposite = OppositeStem(stem);
    if (chordStem == kStemDefault) {
      SetStemDirection(opposite);
      ArrangeChord();
    }
    // The chord's own stem goes with the shorter voice, and with the existing one when the lengths
    // are equal.
    chordStem = duration < firstDuration ? stem : opposite;
  }

  if (HasSplitStem()) {
    int upper = 1;  // the lowest note of the upper voice
    while (upper < GetNoteCount() && Notes[upper]->StemDirection == kStemDown) ++upper;
    if (upper >= GetNoteCount()) return false;
    const int lowerTop = Notes[upper - 1]->Position;
    const int upperBottom = Notes[upper]->Position;
    if (stem == kStemDefault) {
      // With equal lengths the place decides: below the top of the lower voice the note joins that
      // voice, otherwise the upper. With different lengths the matching length decides.
      if (firstDuration == lastDuration) {
        stem = lowerTop < position ? kStemDown : kStemUp;
      } else {
        stem = firstDuration == duration ? kStemDown : kStemUp;
      }
    }
    // A note must have the length of the voice it joins and may not cross the other: up stems stay
    // at or above the top of the lower voice, down stems at or below the bottom of the upper.
    const bool fits = (firstStem != stem &&
                       (lastStem != stem || (lowerTop >= position && lastDuration == duration))) ||
                      (firstStem == stem && position >= upperBottom && firstDuration == duration);
    if (!fits) return false;
    note->SetAttribute(ChordMember);
    note->SetStemDirection(stem);
    // Read before the move empties the pointer. The chord must hold the mark, because ArrangeChord
    // clears it on the members and sets it again from the chord.
    const bool slurOut = note->HasAttribute(SlurOut);
    InsertNote(std::move(note));
    if (slurOut) SetAttribute(SlurOut);
    ArrangeChord();
    return true;
  }

  if (chordStem == kStemDefault) {
    SetStemDirection(stem);
    ArrangeChord();
    chordStem = stem;
  } else if (chordStem != stem) {
    // A note of the same length but the opposite stem may still form a second voice, if it lies on
    // the side its stem points to.
    if ((stem == kStemUp && lastPosition < position) ||
        (stem == kStemDown && position < firstPosition)) {
      return false;
    }
  }
  if (stem == kStemDefault) stem = firstStem;
  if (note->HasAttribute(SlurOut)) SetAttribute(SlurOut);
  note->SetAttribute(ChordMember);
  note->SetStemDirection(stem);
  note->SetTieDirection(TieDirection());
  if (GetNoteCount() == 1 && duration < GetDuration()) TakeValuesOf(*note, stem);
  InsertNote(std::move(note));
  // TakeValuesOf may just have set the chord to the new note's stem, so the direction decided
  // above is put back before arranging.
  SetStemDirection(chordStem);
  ArrangeChord();
  return true;
}

// Hands the note back to the caller as owner, or null when it is not a member. ArrangeChord is not
// called here, so the remaining notes keep their old columns and marks until it runs.
std::unique_ptr<TMusicNote> TChordData::RemoveNote(const TMusicNote* note) {
  const auto place = std::find_if(Notes.begin(), Notes.end(),
                                  [&](const auto& member) { return member.get() == note; });
  if (place == Notes.end()) return nullptr;
  // The destructor comes here too, so nothing below may rely on virtual dispatch.
  const bool wasSplit = SplitStem();
  std::unique_ptr<TMusicNote> removed = std::move(*place);
  Notes.erase(place);
  removed->ClearAttribute(ChordMember);
  removed->HeadShifted = false;
  // Its stem came from the chord unless the chord leaves stems to the notes.
  if (StemDirection == kStemDefault) removed->StemDirection = kStemDefault;
  if (wasSplit && !SplitStem() && !Notes.empty()) {
    // One voice is left, so the chord takes over its stem side; otherwise the next arrangement
    // could turn the remaining notes to the side of the removed voice.
    TSongNote::SetStemDirectionBySign(Notes.front()->StemSign());
  }
  return removed;
}

// ---------------------------------------------------------------------------------------
// TRestChord

int TRestChord::GetNoteCount() const {
  return ChordPart ? ChordPart->GetNoteCount() : 0;
}

TMusicNote* TRestChord::GetNote(int i) const {
  return ChordPart ? ChordPart->GetNote(i) : nullptr;
}

TMusicNote* TRestChord::FindNoteAt(int position) const {
  return ChordPart ? ChordPart->FindNoteAt(position) : nullptr;
}

void TRestChord::ArrangeChord() {
  if (ChordPart) ChordPart->ArrangeChord();
}

// Compares the duration codes alone, so a difference in dots does not count.
bool TRestChord::HasMixedDurations() const {
  return ChordPart && ChordPart->DurationCode != DurationCode;
}

int TRestChord::HeadColumns() const {
  return ChordPart ? ChordPart->HeadColumns() : 0;
}

int TRestChord::AccidentalColumns() const {
  return ChordPart ? ChordPart->AccidentalColumns() : 0;
}

bool TRestChord::TakesLyricByDefault() const {
  return ChordPart && ChordPart->TakesLyric();
}

// Takes ownership and frees any earlier part; null leaves a plain rest.
void TRestChord::SetChordPart(std::unique_ptr<TMusicNote> part) {
  ChordPart = std::move(part);
  if (ChordPart) ChordPart->SetAttribute(RestChordMember);
}

void TRestChord::SettleChordPartTies() {
  if (ChordPart) SettleTieDirections(*ChordPart);
}

// Gives ties that begin in this part one common curve by its stem, and leaves a note that also
// ends a tie as it is. Arranging a chord writes TieDown again, so this has to come after it.
void SettleTieDirections(TMusicNote& chordPart) {
  if (chordPart.HasAttribute(TSongNote::TieDirectionSet)) return;
  const bool down = chordPart.StemSign() == -1;
  for (int i = 0; i < chordPart.GetNoteCount(); ++i) {
    TMusicNote* note = chordPart.GetNote(i);
    if (note && note->HasAttribute(TSongNote::TieOut) && !note->HasAttribute(TSongNote::TieIn)) {
      note->TieDown = down;
    }
  }
}

}  // namespace ql
