#include <iterator>

#include "notation/expressions.h"
#include "songfile/item_reader.h"
#include "songfile/item_records.h"
#include "songfile/read_context.h"
#include "songfile/record_io.h"

namespace ql {

namespace {

// The common part and the expression's own position and layout flags. Records from
// before revision 11 carry no flags; their expressions all start out the same way, and
// some records then bring a position of their own.
template <typename T>
std::unique_ptr<T> ReadExpressionStart(TQLTStream& stream, TReadContext& context) {
  auto expression = std::make_unique<T>();
  ReadItemCommon(*expression, stream, context);
  if (context.Revision >= 11) {
    expression->SetStaffPosition(ReadSignedByte(stream));
    const uint8_t flags = ReadByte(stream);
    expression->PreserveWidth = flags & 0x01;
    expression->Justification = (flags >> 1) & 0x03;
    expression->Placement = (flags >> 3) & 0x03;
  } else {
    expression->SetStaffPosition(-8);
    expression->PreserveWidth = true;
    expression->Justification = kJustifyLeft;
    expression->Placement = kPlaceBeforeSignatures;
  }
  return expression;
}

// Records of revision 10 and below pack the position into the high byte of a word and
// PreserveWidth into one bit of the low byte. The low byte is returned: the caller takes
// its value from the bits below PreserveWidth (a dynamic from the whole byte).
uint8_t ReadPackedWord(TNtnGeneralExpression& expression, TQLTStream& stream,
                       int preserveWidthBit) {
  const uint16_t w = ReadWord(stream);
  expression.SetStaffPosition(static_cast<int8_t>(w >> 8));
  expression.PreserveWidth = (w >> preserveWidthBit) & 1;
  return static_cast<uint8_t>(w & 0xFF);
}

// Some old records give the position as a word of its own.
void ReadPositionWord(TNtnGeneralExpression& expression, TQLTStream& stream) {
  expression.SetStaffPosition(ReadSignedWord(stream));
}

// Revisions 4 to 10 name the tempo with an index into this list.
constexpr const char* kTempoWords[] = {"Largo",    "Larghetto", "Adagio",    "Lento",
                                       "Moderato", "Andante",   "Andantino", "Allegretto",
                                       "Allegro",  "Vivace",    "Presto",    "Prestissimo"};

const char* TempoWord(int index) {
  return index < static_cast<int>(std::size(kTempoWords)) ? kTempoWords[index] : kTempoWords[0];
}

// Old tempo flags: bits 0-3 a tempo word, bit 4 the tempo shown, bit 5 the word shown,
// bit 6 PreserveWidth.
void ApplyOldTempoFlags(TTempoData& tempo, uint16_t flags) {
  if (!(flags & 0x30)) tempo.Visibility = kVisibilityNever;
  tempo.PreserveWidth = flags & 0x40;
  if (flags & 0x20) tempo.TempoText = TempoWord(flags & 0x0F);
}

}  // namespace

std::unique_ptr<TNotatedItem> ReadPatchRecord(TQLTStream& stream, TReadContext& context) {
  auto patch = ReadExpressionStart<TPatchData>(stream, context);
  patch->Patch.BankSelect = ReadSignedWord(stream);
  patch->Patch.Bank = ReadSignedWord(stream);
  patch->Patch.Program = ReadSignedWord(stream);
  return patch;
}

std::unique_ptr<TNotatedItem> ReadTempoRecord(TQLTStream& stream, TReadContext& context) {
  auto tempo = ReadExpressionStart<TTempoData>(stream, context);
  if (context.Revision >= 11) {
    tempo->Tempo = ReadSignedWord(stream);
    tempo->TempoBase = ReadByte(stream);
    char text[80];
    ReadText(stream, text);
    tempo->TempoText = text;
    return tempo;
  }
  ReadPositionWord(*tempo, stream);
  tempo->Tempo = ReadSignedWord(stream);
  tempo->TempoBase = kTempoBaseQuarter;
  if (context.Revision >= 3) tempo->TempoBase = static_cast<uint8_t>(ReadWord(stream));
  if (context.Revision >= 4) ApplyOldTempoFlags(*tempo, ReadWord(stream));
  return tempo;
}

std::unique_ptr<TNotatedItem> ReadDynamicLevelRecord(TQLTStream& stream, TReadContext& context) {
  auto dynamic = ReadExpressionStart<TDynamicLevelData>(stream, context);
  if (context.Revision <= 3) {
    ReadPositionWord(*dynamic, stream);
    dynamic->SetDynamicLevel(ReadWord(stream) & 0x0F);
    dynamic->VelocitySet = false;
    dynamic->VolumeSet = false;
    dynamic->Velocity = -1;
    dynamic->Volume = TDynamicLevelData::kNoVolume;
    return dynamic;
  }
  uint8_t b = 0;
  if (context.Revision >= 11) {
    b = ReadByte(stream);
  } else {
    b = ReadPackedWord(*dynamic, stream, 4);
    // Revisions before 10 had no visibility flags and hid a dynamic with bit 7.
    if (context.Revision < 10 && (b & 0x80)) dynamic->Visibility = kVisibilityNever;
  }
  dynamic->SetDynamicLevel(b & 0x0F);
  dynamic->VelocitySet = b & 0x20;
  dynamic->VolumeSet = b & 0x40;
  dynamic->Velocity = static_cast<int8_t>(ReadWord(stream) & 0xFF);
  dynamic->Volume = static_cast<int8_t>(ReadWord(stream) & 0xFF);
  return dynamic;
}

std::unique_ptr<TNotatedItem> ReadSustainPedalRecord(TQLTStream& stream, TReadContext& context) {
  auto pedal = ReadExpressionStart<TSustainPedal>(stream, context);
  if (context.Revision >= 11) {
    pedal->PedalDown = ReadByte(stream);
    return pedal;
  }
  ReadPositionWord(*pedal, stream);
  const uint16_t p = ReadWord(stream);
  pedal->PedalDown = p & 0x01;
  // Before revision 10 every pedal mark kept its width.
  pedal->PreserveWidth = context.Revision < 10 || (p & 0x02);
  return pedal;
}

std::unique_ptr<TNotatedItem> ReadFlowDirectionRecord(TQLTStream& stream, TReadContext& context) {
  auto flow = ReadExpressionStart<TFlowDirection>(stream, context);
  flow->SetFlowType(ReadSignedWord(stream));
  if (context.Revision <= 10) {
    // Old files placed each direction where its kind belongs.
    switch (flow->FlowType) {
      case kFlowCoda:
        flow->SetStaffPosition(-7);
        break;
      case kFlowFine:
        flow->SetStaffPosition(8);
        break;
      case kFlowDaCapo:
      case kFlowDaCapoAlCoda:
      case kFlowDaCapoAlFine:
        flow->SetStaffPosition(-10);
        break;
      default:
        flow->SetStaffPosition(-8);
    }
  }
  return flow;
}

std::unique_ptr<TNotatedItem> ReadGenericControlRecord(TQLTStream& stream, TReadContext& context) {
  auto control = ReadExpressionStart<TGenericControl>(stream, context);
  control->SetControllerKind(ReadSignedWord(stream));
  control->SetSweepMode(ReadSignedWord(stream));
  control->SetTimeUnit(ReadSignedWord(stream));
  control->SweepStep = ReadSignedWord(stream);
  for (int i = 0; i < TGenericControl::kPointCount; ++i) {
    control->PointEnabled[i] = ReadSignedWord(stream);
    control->PointOffset[i] = ReadSignedWord(stream);
    control->PointValue[i] = ReadSignedWord(stream);
  }
  return control;
}

std::unique_ptr<TNotatedItem> ReadTempoVarianceRecord(TQLTStream& stream, TReadContext& context) {
  auto variance = ReadExpressionStart<TTempoVariance>(stream, context);
  if (context.Revision >= 11) {
    variance->SetTempoVarianceKind(ReadByte(stream));
    variance->PauseLength = ReadByte(stream);
  } else {
    variance->SetTempoVarianceKind(ReadPackedWord(*variance, stream, 7) & 0x7F);
    variance->PauseLength = static_cast<uint8_t>(ReadWord(stream));
  }
  // Until revision 12 a fermata that took no width of its own stood over the next note.
  if (context.Revision <= 11 && variance->TempoVarianceKind == kTempoFermata &&
      !variance->PreserveWidth) {
    variance->Placement = kPlaceAtNextNote;
    variance->Justification = kJustifyCenter;
  }
  variance->StartTempo = 0;
  variance->EndTempo = 0;
  variance->SweepTicks = 0;
  return variance;
}

std::unique_ptr<TNotatedItem> ReadDynamicVarianceRecord(TQLTStream& stream, TReadContext& context) {
  auto variance = ReadExpressionStart<TDynamicVariance>(stream, context);
  if (context.Revision >= 11)
    variance->DynamicVarianceKind = static_cast<int8_t>(ReadByte(stream));
  else
    variance->DynamicVarianceKind =
        static_cast<int8_t>(ReadPackedWord(*variance, stream, 7) & 0x7F);
  variance->TargetVelocity = 0;
  variance->StartVolume = -1;
  variance->EndVolume = -1;
  variance->SweepTicks = 0;
  return variance;
}

std::unique_ptr<TNotatedItem> ReadPerformanceStyleRecord(TQLTStream& stream,
                                                         TReadContext& context) {
  auto style = ReadExpressionStart<TPerformanceStyle>(stream, context);
  if (context.Revision >= 11)
    style->SetStyleIndex(ReadByte(stream));
  else
    style->SetStyleIndex(ReadPackedWord(*style, stream, 7) & 0x7F);
  return style;
}

std::unique_ptr<TNotatedItem> ReadTextExpressionRecord(TQLTStream& stream, TReadContext& context) {
  auto text = ReadExpressionStart<TTextExpression>(stream, context);
  if (context.Revision >= 11)
    text->FontIndex = ReadByte(stream);
  else
    text->FontIndex = ReadPackedWord(*text, stream, 4) & 0x0F;
  char buffer[80];
  ReadText(stream, buffer);
  text->Text = buffer;
  if (text->Text.empty()) {
    // An empty text stands for the editor's placeholder, which it keeps hidden.
    text->Text = TTextExpression::kPlaceholderText;
    text->PreserveWidth = true;
    text->Visibility = kVisibilityNever;
    text->FontIndex = 0;
    text->SetStaffPosition(-8);
  }
  return text;
}

}  // namespace ql
