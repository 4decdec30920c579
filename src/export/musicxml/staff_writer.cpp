#include <algorithm>
#include <utility>

#include "export/musicxml/writer_steps.h"
#include "notation/chord.h"
#include "notation/expressions.h"
#include "notation/item_types.h"
#include "notation/pitch.h"
#include "notation/signatures.h"

namespace ql::musicxml {

namespace {

bool IsSignature(int type) {
  return type == kClefItem || type == kKeyItem || type == kTimeSignatureItem;
}

int FlagCount(const TNotatedItem& item) {
  const auto& note = static_cast<const TSongNote&>(item);
  return note.DurationCode >= kDurationEighth ? note.DurationCode - 2 : 0;
}

bool SameValue(const TSongNote& a, const TSongNote& b) {
  return a.DurationCode == b.DurationCode && a.IsDotted() == b.IsDotted() &&
         a.HasAttribute(TSongNote::DoubleDotted) == b.HasAttribute(TSongNote::DoubleDotted);
}

const std::vector<TLyricSpec> kNoLyrics;

// Semitones of the natural letters above A, as the pitch rule counts them.
constexpr int kLetterSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G

}  // namespace

TStaffWriter::TStaffWriter(const TMusicStaff& staff, int staffNumber, std::string instrument)
    : Staff(staff),
      StaffNumber(staffNumber),
      Instrument(std::move(instrument)),
      Bars(SplitMeasures(staff)),
      Lyrics(staff),
      Written(static_cast<std::size_t>(staff.ItemCount()), false) {
  ResetPlayState(State);
  // The walk spells notes; it plays nothing, so the staff's transposition stays out of the
  // pitches and goes to <transpose>.
  State.CursorMode = 1;
  FindOpeningSignatures();
  PlanTies();
}

void TStaffWriter::PlanTies() {
  struct TOpenTie {
    const TMusicNote* Note;
    int Natural;  // the key of its letter and octave
    bool Crossed = false;
  };
  // Ties wait for their partner by position, as the performance holds them; a reader of
  // MusicXML ends one at the next note of its letter and octave.
  std::map<int, TOpenTie> open;
  std::map<int, int> positionOf;  // of the open tie of each natural key
  TStaffPlayState clefs;          // the clef and its octave shift, nothing else
  ResetPlayState(clefs);
  for (int i = 1; i <= Staff.LastIndex(); ++i) {
    TNotatedItem* item = Staff.GetItem(i);
    if (item->GetItemType() == kClefItem) item->UpdatePlayState(clefs);
    if (!item->IsDurational()) continue;
    for (int n = 0; n < item->GetNoteCount(); ++n) {
      const TMusicNote* note = item->GetNote(n);
      const int natural = MidiKey(clefs, note->Position, kAccidentalNatural);
      const auto tie = open.find(note->Position);
      if (tie != open.end()) {
        if (note->HasAttribute(TSongNote::TieIn) && tie->second.Natural == natural &&
            !tie->second.Crossed) {
          TiedOut.insert(tie->second.Note);
          TiedIn.insert(note);
        }
        const auto mapped = positionOf.find(tie->second.Natural);
        if (mapped != positionOf.end() && mapped->second == note->Position)
          positionOf.erase(mapped);
        open.erase(tie);
      }
      // A note of the letter and octave of a tie at another place would end it in a reader.
      const auto other = positionOf.find(natural);
      if (other != positionOf.end()) {
        open.at(other->second).Crossed = true;
        positionOf.erase(other);
      }
      if (note->HasAttribute(TSongNote::TieOut)) {
        open[note->Position] = {note, natural};
        positionOf[natural] = note->Position;
      }
    }
  }
}

void TStaffWriter::SetTies(TNoteSpec& spec) const {
  spec.TieIn = TiedIn.count(spec.Note) > 0;
  spec.TieOut = TiedOut.count(spec.Note) > 0;
}

int TStaffWriter::FirstBarTicks() const {
  const int end = Bars.Spans.empty() ? 0 : Bars.Spans[0].End;
  for (int i = 1; i < end; ++i) {
    const TNotatedItem* item = Staff.GetItem(i);
    if (item->IsDurational()) break;
    if (item->GetItemType() == kTimeSignatureItem)
      return static_cast<const TTimeSignatureData*>(item)->BarTicks();
  }
  return kTicksPerWhole;
}

void TStaffWriter::FindOpeningSignatures() {
  const int end = Bars.Spans.empty() ? 0 : Bars.Spans[0].End;
  for (int i = 1; i < end; ++i) {
    const TNotatedItem* item = Staff.GetItem(i);
    if (item->IsDurational()) break;
    const int type = item->GetItemType();
    if (!IsSignature(type)) continue;
    // The first of each kind opens the bar; a second one before the first note stays where
    // the song has it.
    if (type == kClefItem && !OpeningClef)
      OpeningClef = static_cast<const TClefData*>(item);
    else if (type == kKeyItem && !OpeningKey)
      OpeningKey = static_cast<const TKeyData*>(item);
    else if (type == kTimeSignatureItem && !OpeningTime)
      OpeningTime = static_cast<const TTimeSignatureData*>(item);
    else
      continue;
    Written[static_cast<std::size_t>(i)] = true;
    // The written items still set the state, as they would in the walk.
    Staff.GetItem(i)->UpdatePlayState(State);
  }
}

void TStaffWriter::WriteOpeningKey(TXml& xml) const {
  static const TKeyData kNoKey;
  WriteKey(xml, OpeningKey ? *OpeningKey : kNoKey, 0);
}

void TStaffWriter::WriteOpeningTime(TXml& xml) const {
  if (OpeningTime) {
    WriteTime(xml, *OpeningTime, 0);
    return;
  }
  // A song with no time signature plays as 4/4; nothing is drawn for it.
  xml.OpenElement("time");
  xml.PushAttribute("print-object", "no");
  NumberElement(xml, "beats", 4);
  NumberElement(xml, "beat-type", 4);
  xml.CloseElement();
}

void TStaffWriter::WriteOpeningClef(TXml& xml) const {
  static const TClefData kTrebleClef;
  WriteClef(xml, OpeningClef ? *OpeningClef : kTrebleClef, StaffNumber, Staff.Percussion);
}

void TStaffWriter::WriteTranspose(TXml& xml) const {
  if (Staff.Transposition == 0) return;
  const int semitones = Staff.Transposition;
  const int octaves = semitones / 12;
  const int chromatic = semitones - 12 * octaves;
  // The letters the chromatic step moves by, as the nearest major or minor interval does.
  static constexpr int kDiatonic[12] = {0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6};
  const int diatonic = chromatic >= 0 ? kDiatonic[chromatic] : -kDiatonic[-chromatic];
  xml.OpenElement("transpose");
  NumberElement(xml, "diatonic", diatonic);
  NumberElement(xml, "chromatic", chromatic);
  if (octaves != 0) NumberElement(xml, "octave-change", octaves);
  xml.CloseElement();
}

TPitch TStaffWriter::PitchOf(const TMusicNote& note) {
  // A tie holds the key that sounded, whatever accidental its last note shows.
  if (TiedIn.count(&note)) {
    const auto tied = TiedPitches.find(note.Position);
    if (tied != TiedPitches.end()) return tied->second;
  }
  const int letter = NoteLetter(State, note.Position);
  const int key = MidiKey(State, note.Position, note.Accidental);
  const int sharpless = MidiKey(State, note.Position, kAccidentalNatural);
  // Any transposition moves both keys alike, and stays out of the written octave.
  const int natural = ((sharpless - State.Transposition) % 128 + 128) % 128;
  TPitch pitch;
  pitch.Step = static_cast<char>("ABCDEFG"[letter]);
  pitch.Alter = key - sharpless;
  // The key wraps at the ends of the MIDI range; the alteration never exceeds two.
  if (pitch.Alter > 2) pitch.Alter -= 128;
  if (pitch.Alter < -2) pitch.Alter += 128;
  pitch.Octave = std::clamp((natural - kLetterSemitone[letter]) / 12 - 1, 0, 9);
  return pitch;
}

int TStaffWriter::FlagsOf(int index) const {
  const TNotatedItem* item = index >= 0 ? Staff.GetItem(index) : nullptr;
  return item && item->IsDurational() ? FlagCount(*item) : 0;
}

bool TStaffWriter::FermataOn(int index) const {
  const auto isFermata = [this](int i) {
    const TNotatedItem* item = Staff.GetItem(i);
    return item->GetItemType() == kTempoVarianceItem &&
           static_cast<const TTempoVariance*>(item)->TempoVarianceKind == kTempoFermata;
  };
  for (int i = index - 1; i > 0 && !Staff.GetItem(i)->IsDurational(); --i)
    if (isFermata(i)) return true;
  // A fermata after the staff's last note holds that note.
  const int next = Staff.NextDurational(index, 1);
  if (next > index && Staff.GetItem(next)->IsDurational()) return false;
  for (int i = index + 1; i < Staff.LastIndex(); ++i)
    if (isFermata(i)) return true;
  return false;
}

bool TStaffWriter::BreathMarkAfter(int index) const {
  for (int i = index + 1; i < Staff.LastIndex() && !Staff.GetItem(i)->IsDurational(); ++i) {
    const TNotatedItem* item = Staff.GetItem(i);
    if (item->GetItemType() == kTempoVarianceItem &&
        static_cast<const TTempoVariance*>(item)->TempoVarianceKind == kTempoBreathMark)
      return true;
  }
  return false;
}

bool TStaffWriter::NextTakesNoLyric(int index) const {
  for (int i = index + 1; i < Staff.LastIndex(); ++i) {
    const TNotatedItem* item = Staff.GetItem(i);
    if (!item->IsDurational()) continue;
    if (item->HasRest() && !item->HasPitches()) return false;
    return !static_cast<const TSongNote*>(item)->TakesLyric();
  }
  return false;
}

void TStaffWriter::WriteDurational(TXml& xml, const TMeasureSpan& span, int index, int& time,
                                   std::vector<TVoiceNote>& extra) {
  const TNotatedItem* item = Staff.GetItem(index);
  const auto& timing = static_cast<const TSongNote&>(*item);
  TNoteSpec lead;
  lead.Timing = &timing;
  lead.Duration = item->GetDuration();
  lead.Lead = true;
  lead.Voice = StaffNumber > 1 ? 5 : 1;
  lead.Staff = StaffNumber;
  lead.Fermata = FermataOn(index);
  lead.BreathMark = BreathMarkAfter(index);
  if (timing.BeamPart != kGroupPartNone) {
    lead.PreviousFlags = FlagsOf(Staff.NextDurational(index, -1));
    lead.NextFlags = FlagsOf(Staff.NextDurational(index, 1));
  }
  std::vector<TLyricSpec> lyrics;
  if (timing.TakesLyric()) lyrics = Lyrics.At(SyllableCount++, NextTakesNoLyric(index));

  if (item->HasRest()) {
    const auto* rest = static_cast<const TRestNote*>(item);
    // A rest of its own length alone in its bar is a bar rest.
    if (rest->HasExplicitLength()) {
      int durational = 0;
      for (int i = span.First; i < span.End && durational < 2; ++i)
        durational += Staff.GetItem(i)->IsDurational();
      lead.MeasureRest = durational == 1;
    }
    WriteNote(xml, lead, lyrics);
    const TMusicNote* part = item->GetItemType() == kRestChordItem
                                 ? static_cast<const TRestChord*>(rest)->ChordPart.get()
                                 : nullptr;
    if (part) {
      // The sounding part of a rest-chord is a voice of its own.
      for (int n = 0; n < part->GetNoteCount(); ++n) {
        const TMusicNote* note = part->GetNote(n);
        extra.push_back({time, part->GetDuration(), note, part, PitchOf(*note)});
      }
    }
  } else {
    const auto& chord = static_cast<const TMusicNote&>(*item);
    bool first = true;
    for (int n = 0; n < chord.GetNoteCount(); ++n) {
      const TMusicNote* note = chord.GetNote(n);
      const TPitch pitch = PitchOf(*note);
      // A note of a chord with a length of its own (a split stem of two values) goes to
      // a further voice.
      if (note != &chord && !SameValue(*note, chord)) {
        extra.push_back({time, note->GetDuration(), note, note, pitch});
        continue;
      }
      TNoteSpec spec = lead;
      spec.Note = note;
      spec.Pitch = pitch;
      spec.ChordFollower = !first;
      spec.Lead = first;
      // A beamed note of no set direction takes the group's, which the reader works out.
      const bool own = chord.StemDirection != kStemDefault || chord.BeamPart == kGroupPartNone;
      spec.StemSign = chord.HasSplitStem() ? note->StemSign() : (own ? chord.StemSign() : 0);
      SetTies(spec);
      WriteNote(xml, spec, first ? lyrics : kNoLyrics);
      first = false;
    }
    if (first) {  // every note went elsewhere: the item's time is kept by a forward
      WriteForward(xml, lead.Duration);
    }
  }
  // Ties remember the spelling of the note they start at, which their last note keeps.
  for (int n = 0; n < item->GetNoteCount(); ++n) {
    const TMusicNote* note = item->GetNote(n);
    if (TiedOut.count(note))
      TiedPitches[note->Position] = PitchOf(*note);
    else if (TiedIn.count(note))
      TiedPitches.erase(note->Position);
  }
  time += lead.Duration;
  LastDurational = index;
}

int TStaffWriter::WriteExtraVoices(TXml& xml, int mainEnd, std::vector<TVoiceNote>& extra) {
  if (extra.empty()) return mainEnd;
  // Each note joins the first voice that is free at its onset, as a chord with a note of
  // the same onset and length.
  struct TVoice {
    int End = 0;
    std::vector<std::vector<TVoiceNote>> Chords;
  };
  std::vector<TVoice> voices;
  std::stable_sort(extra.begin(), extra.end(),
                   [](const TVoiceNote& a, const TVoiceNote& b) { return a.Onset < b.Onset; });
  for (const TVoiceNote& note : extra) {
    TVoice* home = nullptr;
    for (TVoice& voice : voices) {
      const TVoiceNote& last = voice.Chords.back().front();
      if (last.Onset == note.Onset && last.Duration == note.Duration) {
        voice.Chords.back().push_back(note);
        home = &voice;
        break;
      }
      if (voice.End <= note.Onset) {
        voice.Chords.push_back({note});
        voice.End = note.Onset + note.Duration;
        home = &voice;
        break;
      }
    }
    if (!home) {
      voices.emplace_back();
      voices.back().Chords.push_back({note});
      voices.back().End = note.Onset + note.Duration;
    }
  }
  int time = mainEnd;
  int reached = mainEnd;
  for (std::size_t v = 0; v < voices.size(); ++v) {
    WriteBackup(xml, time);
    time = 0;
    for (const auto& chord : voices[v].Chords) {
      WriteForward(xml, chord.front().Onset - time);
      time = chord.front().Onset;
      for (std::size_t n = 0; n < chord.size(); ++n) {
        TNoteSpec spec;
        spec.Note = chord[n].Note;
        spec.Timing = chord[n].Timing;
        spec.Pitch = chord[n].Pitch;
        spec.Duration = chord[n].Duration;
        spec.ChordFollower = n > 0;
        spec.Lead = n == 0;
        spec.Voice = static_cast<int>(v) + (StaffNumber > 1 ? 6 : 2);
        spec.Staff = StaffNumber;
        spec.StemSign = chord[n].Note->StemSign();
        SetTies(spec);
        WriteNote(xml, spec, kNoLyrics);
      }
      time += chord.front().Duration;
    }
    reached = std::max(reached, time);
  }
  WriteForward(xml, reached - time);
  extra.clear();
  return reached;
}

int TStaffWriter::WriteMeasure(TXml& xml, int measure) {
  if (measure >= static_cast<int>(Bars.Spans.size())) return 0;
  const TMeasureSpan& span = Bars.Spans[static_cast<std::size_t>(measure)];
  const int number = StaffNumber > 0 ? StaffNumber : 0;
  int time = 0;
  std::vector<TVoiceNote> extra;
  for (int i = span.First; i < span.End; ++i) {
    TNotatedItem* item = Staff.GetItem(i);
    if (Written[static_cast<std::size_t>(i)]) continue;
    const int type = item->GetItemType();
    if (item->IsDurational()) {
      WriteDurational(xml, span, i, time, extra);
    } else if (IsSignature(type) && (type == kClefItem || StaffNumber <= 1)) {
      xml.OpenElement("attributes");
      if (type == kClefItem)
        WriteClef(xml, *static_cast<const TClefData*>(item), number, Staff.Percussion);
      if (type == kKeyItem) WriteKey(xml, *static_cast<const TKeyData*>(item), 0);
      if (type == kTimeSignatureItem)
        WriteTime(xml, *static_cast<const TTimeSignatureData*>(item), 0);
      xml.CloseElement();
    } else if (item->IsExpression()) {
      WriteExpression(xml, static_cast<const TNtnGeneralExpression&>(*item), number, Instrument,
                      Directions);
    }
    item->UpdatePlayState(State);
  }
  if (measure + 1 == static_cast<int>(Bars.Spans.size())) CloseWedge(xml, number, Directions);
  // The bar's closing bar line resets the accidentals, as it does in play.
  Staff.GetItem(span.RightBar)->UpdatePlayState(State);
  return WriteExtraVoices(xml, time, extra);
}

}  // namespace ql::musicxml
