/*
 * Writes note, rest, chord and rest-chord records with the test writers, has the song reader read
 * them back, and compares the fields with what the record's revision can carry. The first half
 * feeds one record at a time through ReadRecord, and ReadAs adds the checks that a sound record
 * must pass. The second half wraps records in a song by way of SongWith and EveryKind and loads it
 * through the NoteRecordFiles fixture, so that the state of the whole score after damage shows
 * too. Writer and reader must be given the same revision, since the layout and length of a record
 * depend on it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "loaded_song.h"
#include "notation/bar_line.h"
#include "notation/chord.h"
#include "notation/song_note.h"
#include "note_records_writer.h"
#include "song_writer.h"
#include "songfile/item_reader.h"
#include "songfile/song_reader.h"
#include "streams/seg_ram_stream.h"
#include "temp_dir.h"

namespace ql {
namespace {

using A = TSongNote::TAttribute;
using test::Bytes;
using test::TChordFields;
using test::TNoteFields;
using test::TRestChordFields;
using test::TRestFields;

// Turns an attribute's number into its place in the Attributes mask, so expected masks can be
// built with |. Attribute number 3, for example, gives 8.
int Bit(int attribute) {
  return 1 << attribute;
}

// --- One record at a time ---------------------------------------------------------------
// Derived state (ties and slurs reached, tie and slur directions) is recomputed by the
// audit of a load, so the fields a record stores are checked on the record itself.

struct TRead {
  // Owns what the reader returned. It is null when the record was refused, which the damage tests
  // check together with Failed.
  std::unique_ptr<TNotatedItem> Item;
  bool Failed = false;
  // Stream position after the read. Set against the record's size it shows a reader that stopped
  // short or ran on, even when the fields came out right.
  std::size_t Consumed = 0;
};

// Holds no expectations of its own, so it serves sound and damaged records alike; the caller
// decides what Failed, Item and Consumed ought to be.
TRead ReadRecord(int revision, const Bytes& record) {
  TReadContext context{.Revision = revision};
  TQLTSegRamStream memory(64);
  memory.Write(record.data(), static_cast<uint32_t>(record.size()));
  // Reading has to begin at the record's type code, and Consumed is compared with the record's
  // size, so the position must be back at the start here.
  memory.Rewind();
  TRead read;
  read.Item = ReadItem(memory, context);
  read.Failed = memory.Failed() != 0;
  read.Consumed = memory.Tell();
  return read;
}

// For records that must read cleanly: the stream has not failed, the record is used up to its last
// byte, and the item is a T. A failed check is reported with the revision and the test goes on.
// With another class, or no item at all, the result is null, so callers that use the note at
// length assert on it first.
template <typename T>
std::unique_ptr<T> ReadAs(int revision, const Bytes& record) {
  TRead read = ReadRecord(revision, record);
  EXPECT_FALSE(read.Failed) << "revision " << revision;
  EXPECT_EQ(read.Consumed, record.size()) << "revision " << revision;
  auto* item = dynamic_cast<T*>(read.Item.get());
  EXPECT_NE(item, nullptr) << "revision " << revision;
  if (!item) return nullptr;
  // Ownership passes from read.Item to the returned pointer. The release comes only after the cast
  // above has proved the class, which makes the static_cast valid and leaves a wrong item to be
  // destroyed with read.
  return std::unique_ptr<T>(static_cast<T*>(read.Item.release()));
}

// Writes one set of field values in all sixteen revisions. A field that a revision does not carry
// must come back with its default, though the spec holds another value.
TEST(NoteRecords, NoteOfEveryRevision) {
  TNoteFields f;
  // The byte is 0xEE. Bits 0-1 give 2, the visibility, and bits 3-4 give 1, the colour. The noise
  // sets bits 2, 5, 6 and 7, which must not leak into either value.
  f.ItemFlags = 0x02 | 1 << 3 | 0xE4;  // On Top Staff, Highlight 1, and noise
  f.DurationCode = kDurationEighth;
  f.ExtraAccidentalSpacing = 5;
  f.ExtraNoteSpacing = 6;
  f.BeamPart = kGroupPartFirst;
  f.TripletPart = kGroupPartMiddle;
  f.StemDirection = kStemDown;
  f.SlurDown = true;
  f.LyricSyllable = kSyllableNever;
  f.AttributeWord = test::kFileStaccato | test::kFileTieOut | test::kFileAccent;
  // Sets the top four bits of the word, which lie above the spacing bits 0x0FF0 used in a later
  // test. The duration, the two spacings and the group parts must come out the same with them set.
  f.DurationNoise = 0xF000;
  f.Position = -7;
  f.Accidental = kAccidentalNatural;
  f.TieDown = true;
  // Nothing below expects this value anywhere; it is nonzero so that a reader taking it for a
  // neighbouring field would give a wrong result.
  f.Reserved = 0x1234;
  for (int rev = 0; rev <= 15; ++rev) {
    SCOPED_TRACE("revision " + std::to_string(rev));
    auto note = ReadAs<TMusicNote>(rev, test::MusicNoteRecord(rev, f));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetItemType(), kMusicNoteItem);
    EXPECT_EQ(note->Visibility, rev >= 10 ? kVisibilityOnTopStaff : 0);
    EXPECT_EQ(note->ItemColor, rev >= 10 ? 1 : 0);
    EXPECT_EQ(note->DurationCode, kDurationEighth);
    EXPECT_EQ(note->ExtraAccidentalSpacing, rev >= 9 ? 5 : 0);
    EXPECT_EQ(note->ExtraNoteSpacing, rev >= 9 ? 6 : 0);
    EXPECT_EQ(note->BeamPart, kGroupPartFirst);
    EXPECT_EQ(note->TripletPart, kGroupPartMiddle);
    EXPECT_EQ(note->StemDirection, kStemDown);
    EXPECT_EQ(note->SlurDown, rev >= 4);
    EXPECT_EQ(note->LyricSyllable, rev >= 13 ? kSyllableNever : kSyllableDefault);
    EXPECT_EQ(note->Attributes, Bit(A::Staccato) | Bit(A::TieOut) | Bit(A::Accent));
    EXPECT_EQ(note->Position, -7);
    EXPECT_EQ(note->Accidental, kAccidentalNatural);
    EXPECT_TRUE(note->TieDown);
    EXPECT_FALSE(note->HeadShifted);
  }
}

// Chooses a whole rest with a dot and a negative offset, so that sign, staff position and length
// can be told apart from their defaults.
TEST(NoteRecords, RestOfEveryRevision) {
  TRestFields f;
  f.ItemFlags = 0x03 | 2 << 3;
  f.DurationCode = kDurationWhole;
  f.AttributeWord = test::kFileDotted;
  // 0xFFD is 4093, and 4093 - 4096 is -3. Bits 12 to 14 are set as well and have to be dropped
  // before the sign is extended.
  f.RestOffset = 0x7FFD;  // the low 12 bits are -3
  for (int rev = 0; rev <= 15; ++rev) {
    SCOPED_TRACE("revision " + std::to_string(rev));
    // A rest offset before revision 9 would be the next record's type code.
    auto rest = ReadAs<TRestNote>(rev, test::RestNoteRecord(rev, f));
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->GetItemType(), kRestNoteItem);
    EXPECT_EQ(rest->Visibility, rev >= 10 ? kVisibilityNever : 0);
    EXPECT_EQ(rest->ItemColor, rev >= 10 ? 2 : 0);
    EXPECT_EQ(rest->RestOffset, rev >= 9 ? -3 : 0);
    // A whole rest stands two below its offset: -3 gives -5, and the default offset 0 of the older
    // revisions gives -2. An eighth rest stands one below, as the whole-file test shows.
    EXPECT_EQ(rest->GetStaffPosition(), rev >= 9 ? -5 : -2);
    EXPECT_TRUE(rest->HasAttribute(A::Dotted));
    EXPECT_FALSE(rest->HasExplicitLength());
    // The length without the dot. The duration on the next line adds half of it: 768 + 384 = 1152.
    EXPECT_EQ(rest->ExplicitLength(), 768);
    EXPECT_EQ(rest->GetDuration(), 1152);
  }
}

// Each file bit counts from the revision that brought it; before, it is ignored.
TEST(NoteRecords, AttributeBitsCountFromTheirRevision) {
  struct Case {
    int FileBit, Attribute, FromRevision;
  };
  // Lists the sixteen bits of the file's attribute word with the attribute each stands for. The
  // pairs are spelled out because the number of a file bit need not be the number of the
  // attribute, so a reader may not simply copy the word.
  const Case cases[] = {
      {0, A::DoubleDotted, 5},
      {1, A::Staccato, 0},
      {2, A::Dotted, 0},
      {3, A::TieIn, 0},
      {4, A::TieOut, 0},
      {5, A::Accent, 0},
      {6, A::ChordMember, 0},
      {7, A::RestChordMember, 4},
      {8, A::SlurOut, 4},
      {9, A::SlurIn, 4},
      {10, A::Tenuto, 5},
      {11, A::Attribute10, 5},
      {12, A::Attribute11, 5},
      {13, A::Grace, 7},
      {14, A::TieDirectionSet, 10},
      {15, A::SlurDirectionSet, 10},
  };
  for (const Case& c : cases) {
    // Tries the last revision without the bit, the first with it, and the newest. Grace is read at
    // 6, 7 and 15 and is expected only in the last two. Bits known since revision 0 have no
    // revision before, so -1 is skipped.
    for (int rev : {c.FromRevision - 1, c.FromRevision, 15}) {
      if (rev < 0) continue;
      TNoteFields f;
      f.AttributeWord = 1 << c.FileBit;
      auto note = ReadAs<TMusicNote>(rev, test::MusicNoteRecord(rev, f));
      ASSERT_NE(note, nullptr);
      // The whole mask is compared, not just one attribute, so a bit that also sets a second
      // attribute fails here, as does one that counts too early.
      const int expected = rev >= c.FromRevision ? Bit(c.Attribute) : 0;
      EXPECT_EQ(note->Attributes, expected) << "file bit " << c.FileBit << " revision " << rev;
    }
  }
}

// Three pairs of attributes shut each other out. When a word sets both, one survives: file bits 0
// and 2 together leave Dotted, 1 and 10 leave Tenuto, 11 and 12 leave Attribute11. Revision 15 is
// used because all these bits count there.
TEST(NoteRecords, ExclusiveAttributesKeepTheHigherFileBit) {
  struct Case {
    int Word, Attributes;
  };
  const Case cases[] = {
      {test::kFileDoubleDotted | test::kFileDotted, Bit(A::Dotted)},
      {test::kFileStaccato | test::kFileTenuto, Bit(A::Tenuto)},
      {test::kFileAttribute10 | test::kFileAttribute11, Bit(A::Attribute11)},
  };
  for (const Case& c : cases) {
    TNoteFields f;
    f.AttributeWord = c.Word;
    auto note = ReadAs<TMusicNote>(15, test::MusicNoteRecord(15, f));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->Attributes, c.Attributes) << std::hex << c.Word;
  }
}

// Before revision 4 a slur is a code and not two bits: 0 is none, 1 starts one, 2 ends one and
// starts another, 3 ends one. The reader has to translate the code into SlurOut and SlurIn, and
// has no direction to read.
TEST(NoteRecords, SlurCodesBeforeRevision4) {
  struct Case {
    int Revision, OldCode, LayoutNoise;
    int Attributes;
    bool SlurDown;
  };
  const Case cases[] = {
      {3, 0, 0, 0, false},
      {3, 1, 0, Bit(A::SlurOut), false},
      {3, 2, 0, Bit(A::SlurOut) | Bit(A::SlurIn), false},
      {3, 3, 0, Bit(A::SlurIn), false},
      // From revision 4 bit 6 is the slur direction and bit 7 means nothing before 13.
      {4, 0, 3 << 6, 0, true},
      {12, 0, 1 << 7, 0, false},
  };
  for (const Case& c : cases) {
    TNoteFields f;
    f.OldSlurCode = c.OldCode;
    f.LayoutNoise = c.LayoutNoise;
    auto note = ReadAs<TMusicNote>(c.Revision, test::MusicNoteRecord(c.Revision, f));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->Attributes, c.Attributes) << "code " << c.OldCode;
    EXPECT_EQ(note->SlurDown, c.SlurDown) << "code " << c.OldCode;
    // Catches bit 7 being taken for part of the lyric setting too early. The revision 4 case sets
    // bits 6 and 7 together, and only the slur direction may change.
    EXPECT_EQ(note->LyricSyllable, kSyllableDefault);
  }
}

// Revision 5 made room for double sharps and double flats, which changed the codes: 3 meant no
// accidental before and means a double sharp after. A reader using one table for both would swap
// them.
TEST(NoteRecords, AccidentalsAndTieBitBeforeAndFromRevision5) {
  struct Case {
    int Revision, Accidental, PitchNoise;
    bool TieDown;
    int Read;
  };
  // The noise column probes the edge of the pitch word. In revision 4 bit 11 alone must not read
  // as a tie, in revision 5 bit 12 alone must not, and in revision 15 the top three bits must
  // leave all fields as they were.
  const Case cases[] = {
      {4, kAccidentalSharp, 0, false, kAccidentalSharp},
      {4, kAccidentalFlat, 0, true, kAccidentalFlat},
      {4, kAccidentalNatural, 0, false, kAccidentalNatural},
      {4, kAccidentalNone, 0, false, kAccidentalNone},  // stored as 3
      {4, kAccidentalSharp, 1 << 11, false, kAccidentalSharp},
      {5, kAccidentalDoubleSharp, 0, false, kAccidentalDoubleSharp},  // 3 is a double sharp
      {5, kAccidentalDoubleFlat, 0, true, kAccidentalDoubleFlat},
      {5, kAccidentalNone, 1 << 12, false, kAccidentalNone},
      {15, 7, 0xE000, true, 7},  // three bits hold more than the list names
  };
  for (const Case& c : cases) {
    TNoteFields f;
    // Stays the same in all cases, so that accidental, tie or noise bits running into the position
    // would show as something other than 100.
    f.Position = 100;
    f.Accidental = c.Accidental;
    f.TieDown = c.TieDown;
    f.PitchNoise = c.PitchNoise;
    auto note = ReadAs<TMusicNote>(c.Revision, test::MusicNoteRecord(c.Revision, f));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->Accidental, c.Read) << "revision " << c.Revision << " " << c.Accidental;
    EXPECT_EQ(note->TieDown, c.TieDown) << "revision " << c.Revision << " " << c.Accidental;
    EXPECT_EQ(note->Position, 100);
  }
  TNoteFields low;
  // The lowest value a signed byte can hold. It comes back negative only if the sign is taken from
  // the position's own top bit and not from the whole word.
  low.Position = -128;
  EXPECT_EQ(ReadAs<TMusicNote>(15, test::MusicNoteRecord(15, low))->Position, -128);
}

// Reads one and the same set of fields as revisions 6, 8 and 9, on both sides of the two steps:
// grace counts from 7, extra spacing from 9.
TEST(NoteRecords, SpacingAndGraceFollowTheirRevisions) {
  TNoteFields f;
  f.DurationNoise = 0x0FF0;  // spacing bits, read only from revision 9
  f.AttributeWord = test::kFileGrace;
  auto eight = ReadAs<TMusicNote>(8, test::MusicNoteRecord(8, f));
  EXPECT_EQ(eight->ExtraAccidentalSpacing + eight->ExtraNoteSpacing, 0);
  EXPECT_EQ(eight->GetDuration(), 0);  // grace from revision 7
  auto six = ReadAs<TMusicNote>(6, test::MusicNoteRecord(6, f));
  // Revision 6 ignores the grace bit, so the note keeps the full length of a quarter, 192, where
  // revision 8 gives 0.
  EXPECT_EQ(six->GetDuration(), 192);
  auto nine = ReadAs<TMusicNote>(9, test::MusicNoteRecord(9, f));
  // The eight bits of 0x0FF0 hold two spacings of four bits, so each is at its largest, 15.
  EXPECT_EQ(nine->ExtraAccidentalSpacing, 15);
  EXPECT_EQ(nine->ExtraNoteSpacing, 15);
}

// A chord is arranged after reading: its notes run from the highest to the lowest, whatever order
// the file has, and position and duration are taken from them. Code that walks a chord may rely on
// FirstNote being the top note.
TEST(NoteRecords, ChordStoresItsNotesInOrderAndArrangesThem) {
  TChordFields f;
  f.Position = 9;  // its own values give way to its notes'
  f.DurationCode = kDurationWhole;
  f.Accidental = kAccidentalFlat;
  f.AttributeWord = test::kFileAccent;
  // Stored from the bottom up, the reverse of the expected order, so a reader that kept the file's
  // order would fail on FirstNote and LastNote.
  for (int p : {-2, 0, 2}) f.Notes.push_back(test::MusicNoteRecord(15, p, 0, kDurationHalf));
  auto chord = ReadAs<TChordData>(15, test::ChordRecord(15, f));
  ASSERT_NE(chord, nullptr);
  ASSERT_EQ(chord->GetNoteCount(), 3);
  EXPECT_EQ(chord->FirstNote()->Position, 2);
  EXPECT_EQ(chord->GetNote(1)->Position, 0);
  EXPECT_EQ(chord->LastNote()->Position, -2);
  EXPECT_EQ(chord->Position, -2);
  EXPECT_EQ(chord->DurationCode, kDurationHalf);
  // Not everything gives way: the accidental and the accent written for the chord itself stay. The
  // accent is handed on to its notes as well, which is checked below.
  EXPECT_EQ(chord->Accidental, kAccidentalFlat);
  EXPECT_TRUE(chord->HasAttribute(A::Accent));
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(chord->GetNote(i)->HasAttribute(A::ChordMember));
    EXPECT_TRUE(chord->GetNote(i)->HasAttribute(A::Accent));
    EXPECT_EQ(chord->GetNote(i)->StemDirection, kStemDown);
  }
}

// NoteCount is set apart from the notes really written, so that the announced count can lie. Zero
// and negative counts give an empty chord without failure, 512 is the limit, and anything above is
// refused, even when all 513 notes are there.
TEST(NoteRecords, ChordNoteCounts) {
  struct Case {
    const char* Name;
    int Count;
    int Notes;
    bool Fails;
  };
  const Case cases[] = {
      {"none", 0, 0, false},
      {"negative count means none", -3, 0, false},
      {"the most a chord may hold", 512, 512, false},
      {"more than any chord holds", 513, 513, true},
      {"absurd", 32767, 2, true},
  };
  for (const Case& c : cases) {
    TChordFields f;
    f.NoteCount = c.Count;
    for (int i = 0; i < c.Notes; ++i) {
      // Positions run from -125 to 124 and then start again, so they stay within a signed byte.
      // With 512 notes, positions repeat, as do their stems, and the count below holds only if
      // such duplicates are kept.
      f.Notes.push_back(test::MusicNoteRecord(15, (i % 250) - 125, i % 2 ? kStemUp : kStemDown));
    }
    TRead read = ReadRecord(15, test::ChordRecord(15, f));
    EXPECT_EQ(read.Failed, c.Fails) << c.Name;
    // Refusal is all or nothing: a failed read may not hand back a chord holding the notes read so
    // far.
    EXPECT_EQ(read.Item == nullptr, c.Fails) << c.Name;
    if (!c.Fails) {
      EXPECT_EQ(read.Item->GetNoteCount(), c.Notes) << c.Name;
    }
  }
}

TEST(NoteRecords, WhatAChordOrRestChordCannotHoldFailsTheRecord) {
  TRestFields rest;
  TRestChordFields restChord;
  restChord.ChordPart = test::MusicNoteRecord(15, 1);
  TChordFields inner;
  inner.Notes = {test::MusicNoteRecord(15, 1)};
  // The two zeros after the code give the reader something to go on with, so the refusal is due to
  // the code and not to the end of the data.
  const Bytes unknownType = test::TByteWriter().Int16(19).Int16(0).Int16(0).bytes();
  struct Case {
    const char* Name;
    Bytes Held;
  };
  const Case cases[] = {
      {"a rest", test::RestNoteRecord(15, rest)},
      {"a bar line", test::BarLineRecord(15, kBarDouble)},
      {"a chord", test::ChordRecord(15, inner)},
      {"a rest-chord", test::RestChordRecord(15, restChord)},
      {"an unknown type code", unknownType},
  };
  for (const Case& c : cases) {
    TChordFields chord;
    // A good note comes first, so the failure strikes when the chord already holds something. The
    // missing item below shows that this note goes with it.
    chord.Notes = {test::MusicNoteRecord(15, 0), c.Held};
    TRead inChord = ReadRecord(15, test::ChordRecord(15, chord));
    EXPECT_TRUE(inChord.Failed) << "chord holding " << c.Name;
    EXPECT_EQ(inChord.Item, nullptr) << "chord holding " << c.Name;

    if (std::string(c.Name) == "a chord") continue;  // a chord part may be a chord
    TRestChordFields part;
    part.ChordPart = c.Held;
    TRead asPart = ReadRecord(15, test::RestChordRecord(15, part));
    EXPECT_TRUE(asPart.Failed) << "rest-chord holding " << c.Name;
    EXPECT_EQ(asPart.Item, nullptr) << "rest-chord holding " << c.Name;
  }
}

// Goes through the three forms a rest-chord can take: with a chord, with a single note, and alone.
// The same f is reused, so its part and flag must be changed together.
TEST(NoteRecords, RestChordCarriesANoteOrAChord) {
  TChordFields chord;
  chord.Notes = {test::MusicNoteRecord(15, 3, 0, kDurationEighth),
                 test::MusicNoteRecord(15, 1, 0, kDurationEighth)};
  TRestChordFields f;
  f.DurationCode = kDurationQuarter;
  f.RestOffset = 2;
  f.ChordPart = test::ChordRecord(15, chord);
  auto withChord = ReadAs<TRestChord>(15, test::RestChordRecord(15, f));
  ASSERT_NE(withChord, nullptr);
  ASSERT_NE(withChord->ChordPart, nullptr);
  EXPECT_EQ(withChord->ChordPart->GetItemType(), kChordItem);
  EXPECT_EQ(withChord->GetNoteCount(), 2);
  EXPECT_EQ(withChord->RestOffset, 2);
  // The rest is a quarter while the notes of its part are eighths, and this difference is what the
  // method reports.
  EXPECT_TRUE(withChord->HasMixedDurations());

  // Any nonzero flag announces a part; zero announces none and nothing follows.
  f.ChordPart = test::MusicNoteRecord(15, -2);
  f.HasChordPart = -1;
  auto withNote = ReadAs<TRestChord>(15, test::RestChordRecord(15, f));
  ASSERT_NE(withNote->ChordPart, nullptr);
  EXPECT_EQ(withNote->ChordPart->GetItemType(), kMusicNoteItem);
  f.ChordPart.clear();
  // The flag set to -1 above would still announce a part after ChordPart is cleared, and the
  // reader would run past the end of the record looking for it.
  f.HasChordPart.reset();
  auto alone = ReadAs<TRestChord>(15, test::RestChordRecord(15, f));
  EXPECT_EQ(alone->ChordPart, nullptr);
  EXPECT_FALSE(alone->HasPitches());

  // Before revision 4 files cannot mark the part, yet it never moves the time itself.
  TRestChordFields old;
  old.ChordPart = test::MusicNoteRecord(3, 0);
  auto marked = ReadAs<TRestChord>(3, test::RestChordRecord(3, old));
  ASSERT_NE(marked->ChordPart, nullptr);
  // The file bit for this mark counts only from revision 4, so here the reader itself must have
  // set the attribute when it attached the part.
  EXPECT_TRUE(marked->ChordPart->HasAttribute(A::RestChordMember));
}

// A chord in a chord and a rest-chord in a rest-chord are refused at one level already, as the
// test above shows. What matters here is when: the reader must give up before it follows 100000
// heads down, one call inside another.
TEST(NoteRecords, NestingBeyondWhatFilesHoldFailsWithoutExhaustingTheStack) {
  // Each record's head announces one held record, which is the next head: deep enough to
  // exhaust the stack of a reader that simply recursed.
  constexpr int kDepth = 100000;
  TChordFields chordHead;
  // Announces one note but writes none, so the record is only a head. The next head laid behind it
  // then stands where the note is expected.
  chordHead.NoteCount = 1;
  TRestChordFields restChordHead;
  restChordHead.HasChordPart = 1;
  for (const Bytes& head :
       {test::ChordRecord(15, chordHead), test::RestChordRecord(15, restChordHead)}) {
    Bytes nested;
    nested.reserve(head.size() * kDepth + 16);
    for (int depth = 0; depth < kDepth; ++depth)
      nested.insert(nested.end(), head.begin(), head.end());
    const Bytes note = test::MusicNoteRecord(15, 0);
    // The innermost head gets a real note. The data is therefore complete, and the failure cannot
    // be put down to a record that was cut short.
    nested.insert(nested.end(), note.begin(), note.end());
    TRead read = ReadRecord(15, nested);
    EXPECT_TRUE(read.Failed);
    EXPECT_EQ(read.Item, nullptr);
  }
  // The guard is released after a refusal: a well-formed record reads again.
  TRestChordFields ok;
  ok.ChordPart = test::MusicNoteRecord(15, 0);
  EXPECT_NE(ReadAs<TRestChord>(15, test::RestChordRecord(15, ok)), nullptr);
}

// --- Whole files -----------------------------------------------------------------------

using TLoaded = test::TLoadedSong;

// Tests that load whole songs. googletest makes a new fixture for each test, so the files of one
// test do not meet those of another.
class NoteRecordFiles : public ::testing::Test {
 protected:
  TLoaded Load(const Bytes& bytes) { return test::LoadSongBytes(Dir, bytes); }

  test::TTempDir Dir;
};

// A staff holding the items, then a second staff that is only found when the reader kept
// in step through every record.
test::TSongSpec SongWith(int revision, std::vector<Bytes> items) {
  test::TSongSpec song;
  song.Revision = revision;
  test::TStaffSpec staff;
  staff.Items = std::move(items);
  test::TStaffSpec after;
  after.Name = "After";
  // With the opening and closing bars that loading puts around the items, this staff loads with
  // three. Its name and that count are what the tests look for.
  after.Items = {test::BarLineRecord(revision, kBarDouble)};
  song.Staffs = {staff, after};
  return song;
}

// One of each kind: a note, a rest, a chord of three notes and a rest-chord with a chord.
std::vector<Bytes> EveryKind(int revision) {
  TNoteFields note;
  note.Position = -3;
  note.DurationCode = kDurationHalf;
  note.AttributeWord = test::kFileDotted | test::kFileStaccato;
  note.Accidental = kAccidentalFlat;
  TRestFields rest;
  rest.DurationCode = kDurationEighth;
  rest.RestOffset = 4;
  TChordFields chord;
  chord.AttributeWord = test::kFileAccent;
  // Neither rising nor falling, so the expected order 2, 0, -2 comes out only if the notes are
  // really sorted.
  for (int p : {-2, 2, 0}) chord.Notes.push_back(test::MusicNoteRecord(revision, p));
  TChordFields partChord;
  partChord.Notes = {test::MusicNoteRecord(revision, 5), test::MusicNoteRecord(revision, 3)};
  TRestChordFields restChord;
  restChord.DurationCode = kDurationWhole;
  restChord.ChordPart = test::ChordRecord(revision, partChord);
  return {test::MusicNoteRecord(revision, note), test::RestNoteRecord(revision, rest),
          test::ChordRecord(revision, chord), test::RestChordRecord(revision, restChord)};
}

// Runs the four kinds one after another in a staff, in all sixteen revisions. A record read one
// byte too long or too short spoils the type code of the next, so the later items and the second
// staff check the length of the earlier ones.
TEST_F(NoteRecordFiles, EveryKindInEveryRevision) {
  for (int rev = 0; rev <= 15; ++rev) {
    SCOPED_TRACE("revision " + std::to_string(rev));
    TLoaded song = Load(test::WriteSong(SongWith(rev, EveryKind(rev))));
    ASSERT_NE(song.Score, nullptr);
    EXPECT_EQ(song.Info.Status, rev == 15 ? kLoadComplete : kLoadOlderRevision);
    ASSERT_EQ(song.Score->StaffCount(), 2);
    EXPECT_STREQ(song.Score->GetStaff(1)->StaffName, "After");
    EXPECT_EQ(song.Score->GetStaff(1)->ItemCount(), 3);

    const TMusicStaff& staff = *song.Score->GetStaff(0);
    // Four records plus the opening and closing bar. The bars take index 0 and 5, so the records
    // are found at 1 to 4.
    ASSERT_EQ(staff.ItemCount(), 6);
    auto* note = dynamic_cast<TMusicNote*>(staff.GetItem(1));
    auto* rest = dynamic_cast<TRestNote*>(staff.GetItem(2));
    auto* chord = dynamic_cast<TChordData*>(staff.GetItem(3));
    auto* restChord = dynamic_cast<TRestChord*>(staff.GetItem(4));
    ASSERT_TRUE(note && rest && chord && restChord);
    EXPECT_EQ(note->GetItemType(), kMusicNoteItem);
    EXPECT_EQ(note->Position, -3);
    EXPECT_EQ(note->Accidental, kAccidentalFlat);
    // A half note is 384, and the dot adds 192.
    EXPECT_EQ(note->GetDuration(), 576);
    EXPECT_TRUE(note->HasAttribute(A::Staccato));
    EXPECT_EQ(rest->GetItemType(), kRestNoteItem);
    // An eighth rest stands one below its offset: 4 gives 3, and without a stored offset 0 gives
    // -1.
    EXPECT_EQ(rest->GetStaffPosition(), rev >= 9 ? 3 : -1);
    EXPECT_EQ(rest->GetDuration(), 96);
    ASSERT_EQ(chord->GetNoteCount(), 3);
    EXPECT_EQ(chord->FirstNote()->Position, 2);
    EXPECT_EQ(chord->LastNote()->Position, -2);
    EXPECT_TRUE(chord->GetNote(1)->HasAttribute(A::Accent));
    ASSERT_NE(restChord->ChordPart, nullptr);
    EXPECT_EQ(restChord->GetNoteCount(), 2);
    EXPECT_EQ(restChord->GetNote(0)->Position, 5);
    // The length comes from the rest, a whole, and not from the chord it carries.
    EXPECT_EQ(restChord->GetDuration(), 768);
  }
}

TEST_F(NoteRecordFiles, AChordHoldingFewerNotesThanItAnnouncesIsDamage) {
  TChordFields chord;
  chord.NoteCount = 3;
  chord.Notes = {test::MusicNoteRecord(15, 0), test::MusicNoteRecord(15, 2)};
  test::TSongSpec spec = SongWith(15, {test::BarLineRecord(15, kBarDouble)});
  // Drops the second staff. Otherwise its bytes would follow the chord, and the reader would look
  // for the third note there instead of meeting the end of the file.
  spec.Staffs.resize(1);
  spec.Staffs[0].Items.push_back(test::ChordRecord(15, chord));  // the file ends here
  TLoaded song = Load(test::WriteSong(spec));
  EXPECT_EQ(song.Info.Status, kLoadDamaged);
  ASSERT_NE(song.Score, nullptr);
  const TMusicStaff& staff = *song.Score->GetStaff(0);
  // Opening bar, double bar and closing bar. The two notes that were read do not stay behind as a
  // shorter chord.
  ASSERT_EQ(staff.ItemCount(), 3);  // the bar line read before the chord stays
  EXPECT_EQ(staff.GetItem(1)->GetItemType(), kBarLineItem);
}

TEST_F(NoteRecordFiles, ForeignItemsInsideChordsEndTheLoadAsDamaged) {
  TChordFields chord;
  chord.Notes = {test::MusicNoteRecord(15, 0), test::RestNoteRecord(15, TRestFields{})};
  TRestChordFields restChord;
  restChord.ChordPart = test::BarLineRecord(15, kBarSingle);
  for (const Bytes& record : {test::ChordRecord(15, chord), test::RestChordRecord(15, restChord)}) {
    TLoaded song = Load(test::WriteSong(SongWith(15, {test::MusicNoteRecord(15, 1), record})));
    EXPECT_EQ(song.Info.Status, kLoadDamaged);
    ASSERT_NE(song.Score, nullptr);
    // Opening bar, note and closing bar: the refused record leaves no trace in the staff, and the
    // staff is still closed properly.
    EXPECT_EQ(song.Score->GetStaff(0)->ItemCount(), 3);  // only the note before it
  }
}

// A file cut anywhere after its header loads what came before the cut and reports damage;
// it never crashes and never passes for complete.
TEST_F(NoteRecordFiles, EveryPrefixOfAFileWithEveryKindIsDamage) {
  // One revision from before the later changes to the records and the current one, since the
  // fields, and so the places where a cut can fall, differ between them.
  for (int rev : {3, 15}) {
    const test::TSongSpec spec = SongWith(rev, EveryKind(rev));
    const Bytes whole = test::WriteSong(spec);
    test::TSongSpec empty = spec;
    empty.Staffs.clear();
    // A song without staffs ends with its staff count, a two-byte number. Taking these bytes off
    // its size gives the offset of the count in the full file too, because everything before it is
    // the same in both.
    const std::size_t bodyStart = test::WriteSong(empty).size() - 2;  // before the staff count
    ASSERT_EQ(Load(whole).Info.Status, rev == 15 ? kLoadComplete : kLoadOlderRevision);
    for (std::size_t cut = bodyStart; cut < whole.size(); ++cut) {
      const Bytes part(whole.begin(), whole.begin() + static_cast<long>(cut));
      TLoaded song = Load(part);
      ASSERT_EQ(song.Info.Status, kLoadDamaged) << "revision " << rev << " cut at " << cut;
      ASSERT_NE(song.Score, nullptr);
      for (const auto& staff : song.Score->Staffs) {
        for (int i = 0; i < staff->ItemCount(); ++i) {
          const TNotatedItem& item = *staff->GetItem(i);
          const int type = item.GetItemType();
          // EveryKind writes its chord with three notes and its rest-chord with two. Whatever the
          // cut, such an item is either there in full or missing; -1 marks the kinds that are not
          // checked.
          const int notes = type == kChordItem ? 3 : (type == kRestChordItem ? 2 : -1);
          if (notes >= 0) {
            EXPECT_EQ(item.GetNoteCount(), notes) << "cut at " << cut;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace ql
