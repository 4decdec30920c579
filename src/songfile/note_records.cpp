#include <bit>
#include <memory>

#include "notation/chord.h"
#include "notation/song_note.h"
#include "songfile/item_reader.h"
#include "songfile/item_records.h"
#include "songfile/read_context.h"
#include "songfile/record_io.h"

namespace ql {

namespace {

// A chord holds at most one note per staff position and voice; a count beyond that is
// damage, and reading it would cost time for nothing.
constexpr int kMaxChordNotes = 512;

// Chords and rest-chords hold item records of their own. Song files nest them two deep at
// most (a rest-chord holding a chord of notes); a damaged file could nest them until the
// reader runs out of stack.
constexpr int kMaxNesting = 2;

class TNestingScope {
 public:
  explicit TNestingScope(TReadContext& context) : Context(context) { ++Context.Nesting; }
  TNestingScope(const TNestingScope&) = delete;
  TNestingScope& operator=(const TNestingScope&) = delete;
  ~TNestingScope() { --Context.Nesting; }

 private:
  TReadContext& Context;
};

struct TAttributeBit {
  int Attribute;
  int FromRevision;
};

// Indexed by bit of the attribute word. Applied in this order, so of two marks that
// exclude each other the one on the higher bit wins.
constexpr TAttributeBit kFileAttributes[16] = {
    {TSongNote::DoubleDotted, 5},     {TSongNote::Staccato, 0},
    {TSongNote::Dotted, 0},           {TSongNote::TieIn, 0},
    {TSongNote::TieOut, 0},           {TSongNote::Accent, 0},
    {TSongNote::ChordMember, 0},      {TSongNote::RestChordMember, 4},
    {TSongNote::SlurOut, 4},          {TSongNote::SlurIn, 4},
    {TSongNote::Tenuto, 5},           {TSongNote::Attribute10, 5},
    {TSongNote::Attribute11, 5},      {TSongNote::Grace, 7},
    {TSongNote::TieDirectionSet, 10}, {TSongNote::SlurDirectionSet, 10},
};

void ReadOldSlurCode(TSongNote& note, int code) {
  if (code == 1 || code == 2) note.SetAttribute(TSongNote::SlurOut);
  if (code == 2 || code == 3) note.SetAttribute(TSongNote::SlurIn);
}

void ReadAttributeWord(TSongNote& note, uint16_t word, int revision) {
  // Lowest bit first, as the exclusions between attributes require; most notes have none.
  for (unsigned rest = word; rest != 0; rest &= rest - 1) {
    const TAttributeBit& mapped = kFileAttributes[std::countr_zero(rest)];
    if (revision >= mapped.FromRevision) note.SetAttribute(mapped.Attribute);
  }
}

// The part every note, rest, chord and rest-chord record continues with.
void ReadSongNotePart(TSongNote& note, TQLTStream& stream, TReadContext& context) {
  const int revision = context.Revision;
  note.Attributes = 0;
  note.ExtraAccidentalSpacing = 0;
  note.ExtraNoteSpacing = 0;

  const uint16_t duration = ReadWord(stream);
  note.SetDurationCode(duration);
  if (revision >= 9) {
    note.SetExtraAccidentalSpacing(duration >> 4);
    note.SetExtraNoteSpacing(duration >> 8);
  }

  const uint16_t layout = ReadWord(stream);
  // Not the chord's own setters: those arrange notes that are not read yet.
  note.TSongNote::SetBeamPart(layout);
  note.TSongNote::SetTripletPart(layout >> 2);
  note.SetStemDirection(layout >> 4);
  note.SlurDown = revision >= 4 && (layout >> 6 & 1);
  note.SetLyricSyllable(revision >= 13 ? layout >> 7 : 0);
  if (revision < 4) ReadOldSlurCode(note, layout >> 6 & 3);

  ReadAttributeWord(note, ReadWord(stream), revision);
}

int OldAccidental(int code) {
  return code == 3 ? kAccidentalNone : code;
}

// The note record after the type code; a chord begins with one for itself.
void ReadNoteFields(TMusicNote& note, TQLTStream& stream, TReadContext& context) {
  ReadItemCommon(note, stream, context);
  ReadSongNotePart(note, stream, context);
  const uint16_t pitch = ReadWord(stream);
  note.SetStaffPosition(static_cast<int8_t>(pitch & 0xFF));
  if (context.Revision >= 5) {
    note.SetAccidental(pitch >> 8 & 7);
    note.TieDown = pitch >> 11 & 1;
  } else {
    note.SetAccidental(OldAccidental(pitch >> 8 & 3));
    note.TieDown = pitch >> 10 & 1;
  }
  note.HeadShifted = false;
  ReadWord(stream);  // reserved
}

void ReadRestFields(TRestNote& rest, TQLTStream& stream, TReadContext& context) {
  ReadItemCommon(rest, stream, context);
  ReadSongNotePart(rest, stream, context);
  rest.SetRestOffset(context.Revision >= 9 ? ReadWord(stream) : 0);
  rest.LengthWord = TRestNote::kDefaultLengthWord;
}

// One item record held inside a chord or rest-chord. Whatever cannot stand there fails
// the stream: the file is damaged at that point, and the record around it with it.
std::unique_ptr<TMusicNote> ReadHeldNote(TQLTStream& stream, TReadContext& context,
                                         bool plainNoteOnly) {
  std::unique_ptr<TNotatedItem> item;
  {
    TNestingScope scope(context);
    item = ReadItem(stream, context);
  }
  if (!item) {
    stream.SetError();  // an unknown type code leaves the stream out of step
    return nullptr;
  }
  if (plainNoteOnly && item->GetItemType() != kMusicNoteItem) {
    stream.SetError();
    return nullptr;
  }
  if (!dynamic_cast<TMusicNote*>(item.get())) {
    stream.SetError();
    return nullptr;
  }
  return std::unique_ptr<TMusicNote>(static_cast<TMusicNote*>(item.release()));
}

bool NestedTooDeep(TQLTStream& stream, TReadContext& context) {
  if (context.Nesting < kMaxNesting) return false;
  stream.SetError();
  return true;
}

}  // namespace

std::unique_ptr<TNotatedItem> ReadMusicNoteRecord(TQLTStream& stream, TReadContext& context) {
  auto note = std::make_unique<TMusicNote>();
  ReadNoteFields(*note, stream, context);
  return note;
}

std::unique_ptr<TNotatedItem> ReadRestNoteRecord(TQLTStream& stream, TReadContext& context) {
  auto rest = std::make_unique<TRestNote>();
  ReadRestFields(*rest, stream, context);
  return rest;
}

std::unique_ptr<TNotatedItem> ReadChordRecord(TQLTStream& stream, TReadContext& context) {
  if (NestedTooDeep(stream, context)) return nullptr;
  auto chord = std::make_unique<TChordData>();
  ReadNoteFields(*chord, stream, context);
  ReadWord(stream);  // reserved
  const int count = ReadSignedWord(stream);
  if (stream.Failed()) return chord;
  if (count > kMaxChordNotes) {
    stream.SetError();
    return chord;
  }
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<TMusicNote> note = ReadHeldNote(stream, context, true);
    if (!note) return chord;  // the stream has failed: the factory drops the chord
    chord->InsertNote(std::move(note));
  }
  chord->ArrangeChord();
  return chord;
}

std::unique_ptr<TNotatedItem> ReadRestChordRecord(TQLTStream& stream, TReadContext& context) {
  if (NestedTooDeep(stream, context)) return nullptr;
  auto restChord = std::make_unique<TRestChord>();
  ReadRestFields(*restChord, stream, context);
  const int hasChordPart = ReadSignedWord(stream);
  if (stream.Failed() || hasChordPart == 0) return restChord;
  restChord->SetChordPart(ReadHeldNote(stream, context, false));
  return restChord;
}

}  // namespace ql
