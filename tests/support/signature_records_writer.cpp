/*
 * Builds the records of signature, ending and expression items for one format revision. Signatures
 * and endings begin with Start, expressions with StartExpression, which adds the position and flag
 * bytes from revision 11. Each function then appends its own fields, branching where the layout
 * changed. For revisions before 11, several expressions squeeze position, PreserveWidth and a
 * small value into one word through PackedWord.
 */
#include "signature_records_writer.h"

namespace ql::test {

namespace {

// Item type codes of the records written here.
enum : int {
  kClef = 0,
  kKey = 1,
  kSpecialEnding = 3,
  kPatch = 4,
  kTimeSignature = 5,
  kTempo = 6,
  kDynamicLevel = 7,
  kSustainPedal = 11,
  kFlowDirection = 12,
  kGenericControl = 13,
  kTempoVariance = 14,
  kDynamicVariance = 15,
  kPerformanceStyle = 16,
  kTextExpression = 17,
};

// The type code and the item flags byte of revision 10 on.
TByteWriter Start(int type, int revision, int itemFlags) {
  TByteWriter w;
  w.Int16(type);
  if (revision >= 10) w.Byte(itemFlags);
  return w;
}

// Type code, item flags and, from revision 11, the expression's position and flags.
TByteWriter StartExpression(int type, int revision, const TExpressionFields& head) {
  TByteWriter w = Start(type, revision, head.ItemFlags);
  if (revision >= 11) {
    w.Byte(head.Position);
    // Bit 0 is PreserveWidth, bits 1-2 the justification and bits 3-4 the placement. PreserveWidth
    // with justification 2 and placement 1 gives 1 + 4 + 8 = 13. The noise is masked to bits 5-7
    // so that it cannot disturb them.
    w.Byte((head.PreserveWidth ? 1 : 0) | (head.Justification & 3) << 1 |
           (head.Placement & 3) << 3 | (head.FlagNoise & 0xE0));
  }
  return w;
}

// The old word of position (high byte), PreserveWidth (the given bit) and the rest.
int PackedWord(const TExpressionFields& head, int preserveWidthBit, int low) {
  // Position -8, PreserveWidth at bit 7 and a low value of 3 give 0xF883. The parts are ORed, so
  // callers must keep the PreserveWidth bit clear in low.
  return (head.Position & 0xFF) << 8 | (head.PreserveWidth ? 1 << preserveWidthBit : 0) |
         (low & 0xFF);
}

}  // namespace

Bytes ClefRecord(int revision, const TClefFields& f) {
  TByteWriter w = Start(kClef, revision, f.ItemFlags);
  w.Int16(f.ClefType);
  if (revision >= 4) w.Int16(f.OctaveWord);
  return w.bytes();
}

Bytes KeyRecord(int revision, const TKeyFields& f) {
  TByteWriter w = Start(kKey, revision, f.ItemFlags);
  w.Int16(f.Flats).Int16(f.Sharps).Int16(f.ClefInForce);
  if (revision >= 3) w.Int16(f.PreviousFlats).Int16(f.PreviousSharps);
  return w.bytes();
}

Bytes TimeSignatureRecord(int revision, const TTimeSignatureFields& f) {
  TByteWriter w = Start(kTimeSignature, revision, f.ItemFlags);
  w.Int16(f.Beats).Int16(f.BeatValue);
  if (revision >= 3) w.Int16(f.StyleWord);
  return w.bytes();
}

Bytes SpecialEndingRecord(int revision, const TSpecialEndingFields& f) {
  // The chain works on a temporary writer; its bytes are copied into the result before the writer
  // is destroyed.
  return Start(kSpecialEnding, revision, f.ItemFlags).Int16(f.Endings).bytes();
}

Bytes PatchRecord(int revision, const TPatchFields& f) {
  TByteWriter w = StartExpression(kPatch, revision, f.Head);
  w.Int16(f.BankSelect).Int16(f.Bank).Int16(f.Program);
  return w.bytes();
}

Bytes PerformanceStyleRecord(int revision, const TPerformanceStyleFields& f) {
  TByteWriter w = StartExpression(kPerformanceStyle, revision, f.Head);
  if (revision >= 11)
    w.Byte(f.StyleIndex);
  else
    w.Int16(PackedWord(f.Head, 7, f.StyleIndex & 0x7F));
  return w.bytes();
}

Bytes TempoRecord(int revision, const TTempoFields& f) {
  TByteWriter w = StartExpression(kTempo, revision, f.Head);
  // From revision 11 the position is already in the head and the text is stored as a string, so
  // none of the older words below are written.
  if (revision >= 11) {
    w.Int16(f.Tempo).Byte(f.TempoBase).Text(f.Text);
    return w.bytes();
  }
  w.Int16(f.Head.Position).Int16(f.Tempo);
  if (revision >= 3) w.Int16(f.TempoBase);
  // The defaults, ShowTempo and PreserveWidth with word 0, give 0x50.
  if (revision >= 4)
    w.Int16((f.WordIndex & 0x0F) | (f.ShowTempo ? 0x10 : 0) | (f.ShowWord ? 0x20 : 0) |
            (f.Head.PreserveWidth ? 0x40 : 0));
  return w.bytes();
}

Bytes TempoVarianceRecord(int revision, const TTempoVarianceFields& f) {
  TByteWriter w = StartExpression(kTempoVariance, revision, f.Head);
  if (revision >= 11)
    w.Byte(f.Kind).Byte(f.PauseLength);
  else
    w.Int16(PackedWord(f.Head, 7, f.Kind & 0x7F)).Int16(f.PauseLength);
  return w.bytes();
}

Bytes DynamicLevelRecord(int revision, const TDynamicLevelFields& f) {
  TByteWriter w = StartExpression(kDynamicLevel, revision, f.Head);
  // The oldest layout gives position and level a whole word each and ends there, without velocity
  // or volume.
  if (revision <= 3) {
    w.Int16(f.Head.Position).Int16(f.Level);
    return w.bytes();
  }
  // Bit 4 is left free because PackedWord puts PreserveWidth there. Level 4 with VelocitySet gives
  // 0x24; at revision 10, with position -8 and PreserveWidth, the word is 0xF834.
  const int b = (f.Level & 0x0F) | (f.VelocitySet ? 0x20 : 0) | (f.VolumeSet ? 0x40 : 0) |
                (f.OldHidden ? 0x80 : 0);
  if (revision >= 11)
    w.Byte(b);
  else
    w.Int16(PackedWord(f.Head, 4, b));
  w.Int16(f.Velocity).Int16(f.Volume);
  return w.bytes();
}

Bytes DynamicVarianceRecord(int revision, const TDynamicVarianceFields& f) {
  TByteWriter w = StartExpression(kDynamicVariance, revision, f.Head);
  if (revision >= 11)
    w.Byte(f.Kind);
  else
    w.Int16(PackedWord(f.Head, 7, f.Kind & 0x7F));
  return w.bytes();
}

Bytes GenericControlRecord(int revision, const TGenericControlFields& f) {
  TByteWriter w = StartExpression(kGenericControl, revision, f.Head);
  w.Int16(f.ControllerKind).Int16(f.SweepMode).Int16(f.TimeUnit).Int16(f.SweepStep);
  // All four points are written, enabled or not, so the record has the same length whatever is
  // switched on.
  for (int i = 0; i < 4; ++i)
    w.Int16(f.PointEnabled[i]).Int16(f.PointOffset[i]).Int16(f.PointValue[i]);
  return w.bytes();
}

Bytes SustainPedalRecord(int revision, const TSustainPedalFields& f) {
  TByteWriter w = StartExpression(kSustainPedal, revision, f.Head);
  // Before revision 11 the pedal keeps only its lowest bit and PreserveWidth sits beside it in bit
  // 1, so the defaults give 3.
  if (revision >= 11)
    w.Byte(f.PedalDown);
  else
    w.Int16(f.Head.Position).Int16((f.PedalDown & 1) | (f.Head.PreserveWidth ? 2 : 0));
  return w.bytes();
}

Bytes FlowDirectionRecord(int revision, const TFlowDirectionFields& f) {
  return StartExpression(kFlowDirection, revision, f.Head).Int16(f.FlowType).bytes();
}

Bytes TextExpressionRecord(int revision, const TTextExpressionFields& f) {
  TByteWriter w = StartExpression(kTextExpression, revision, f.Head);
  // Older revisions have four bits for the font, since bit 4 holds PreserveWidth; an index of 16
  // would be stored as 0.
  if (revision >= 11)
    w.Byte(f.FontIndex);
  else
    w.Int16(PackedWord(f.Head, 4, f.FontIndex & 0x0F));
  w.Text(f.Text);
  return w.bytes();
}

}  // namespace ql::test
