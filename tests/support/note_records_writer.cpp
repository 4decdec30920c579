/*
 * Packs the fields of notes, rests, chords and rest-chords into item records for one format
 * revision. The public functions write a type code, then go through WriteSongNotePart, which lays
 * out the words all four kinds share, and add their own pitch or rest words after it. Chords and
 * rest-chords append finished item records as raw bytes, so the caller has to build those for the
 * same revision.
 */
#include "note_records_writer.h"

namespace ql::test {

namespace {

constexpr int kMusicNoteCode = 8;
constexpr int kRestNoteCode = 9;
constexpr int kChordCode = 10;
constexpr int kRestChordCode = 18;

void WriteSongNotePart(TByteWriter& w, int revision, const TSongNoteFields& f) {
  if (revision >= 10) w.Byte(f.ItemFlags);
  int duration = f.DurationCode & 0x0F;
  if (revision >= 9) {
    // With duration code 2, accidental spacing 1 and note spacing 3 the word becomes 0x312.
    duration |= (f.ExtraAccidentalSpacing & 0x0F) << 4 | (f.ExtraNoteSpacing & 0x0F) << 8;
  }
  w.Int16(duration | f.DurationNoise);
  int layout = (f.BeamPart & 3) | (f.TripletPart & 3) << 2 | (f.StemDirection & 3) << 4;
  if (revision >= 4) {
    layout |= (f.SlurDown ? 1 : 0) << 6;
  } else {
    // The old slur code takes bits 6 and 7; later revisions need only bit 6, which leaves bit 7
    // for the lyric syllable.
    layout |= (f.OldSlurCode & 3) << 6;
  }
  if (revision >= 13) layout |= (f.LyricSyllable & 3) << 7;
  w.Int16(layout | f.LayoutNoise);
  w.Int16(f.AttributeWord);
}

void WriteNoteFields(TByteWriter& w, int revision, const TNoteFields& f) {
  WriteSongNotePart(w, revision, f);
  int pitch = f.Position & 0xFF;
  if (revision >= 5) {
    pitch |= (f.Accidental & 7) << 8 | (f.TieDown ? 1 : 0) << 11;
  } else {
    // The accidental has two bits here, and masking 5 would give 1, so None is mapped to 3 by
    // hand.
    const int accidental = f.Accidental == 5 ? 3 : f.Accidental & 3;
    pitch |= accidental << 8 | (f.TieDown ? 1 : 0) << 10;
  }
  w.Int16(pitch | f.PitchNoise);
  w.Int16(f.Reserved);
}

void WriteRestFields(TByteWriter& w, int revision, const TRestFields& f) {
  WriteSongNotePart(w, revision, f);
  if (revision >= 9) w.Int16(f.RestOffset);
}

}  // namespace

Bytes MusicNoteRecord(int revision, const TNoteFields& note) {
  TByteWriter w;
  w.Int16(kMusicNoteCode);
  WriteNoteFields(w, revision, note);
  return w.bytes();
}

Bytes MusicNoteRecord(int revision, int position, int stemDirection, int durationCode) {
  TNoteFields note;
  note.Position = position;
  note.StemDirection = stemDirection;
  note.DurationCode = durationCode;
  return MusicNoteRecord(revision, note);
}

Bytes RestNoteRecord(int revision, const TRestFields& rest) {
  TByteWriter w;
  w.Int16(kRestNoteCode);
  WriteRestFields(w, revision, rest);
  return w.bytes();
}

Bytes ChordRecord(int revision, const TChordFields& chord) {
  TByteWriter w;
  w.Int16(kChordCode);
  WriteNoteFields(w, revision, chord);
  w.Int16(chord.Reserved2);
  // A given count changes only this word; the notes in the list are all written regardless.
  w.Int16(chord.NoteCount.value_or(static_cast<int>(chord.Notes.size())));
  for (const Bytes& note : chord.Notes) w.Raw(note);
  return w.bytes();
}

Bytes RestChordRecord(int revision, const TRestChordFields& restChord) {
  TByteWriter w;
  w.Int16(kRestChordCode);
  WriteRestFields(w, revision, restChord);
  w.Int16(restChord.HasChordPart.value_or(restChord.ChordPart.empty() ? 0 : 1));
  w.Raw(restChord.ChordPart);
  return w.bytes();
}

}  // namespace ql::test
