/*
 * Reads the clef, key, time signature, special ending and bar line records of a song file. Each
 * reader creates its item, lets ReadItemCommon take the shared leading fields, then takes its own
 * words in file order. Fields added by later format revisions are read only when the context's
 * revision has them, because reading a word an older file lacks would shift everything after it.
 */
#include "notation/bar_line.h"
#include "notation/signatures.h"
#include "songfile/item_reader.h"
#include "songfile/item_records.h"
#include "songfile/read_context.h"
#include "songfile/record_io.h"

namespace ql {

std::unique_ptr<TNotatedItem> ReadClefRecord(TQLTStream& stream, TReadContext& context) {
  auto clef = std::make_unique<TClefData>();
  ReadItemCommon(*clef, stream, context);
  clef->SetClefType(ReadSignedWord(stream));
  // A whole word is consumed although only its low byte is kept.
  if (context.Revision >= 4) clef->OctaveShift = static_cast<uint8_t>(ReadWord(stream));
  return clef;
}

std::unique_ptr<TNotatedItem> ReadKeyRecord(TQLTStream& stream, TReadContext& context) {
  auto key = std::make_unique<TKeyData>();
  ReadItemCommon(*key, stream, context);
  key->Flats = ReadWord(stream);
  key->Sharps = ReadWord(stream);
  key->SetClefInForce(ReadSignedWord(stream));
  // Files before revision 3 end the record here, and the previous key keeps the values the new
  // item started with.
  if (context.Revision >= 3) {
    key->PreviousFlats = ReadWord(stream);
    key->PreviousSharps = ReadWord(stream);
  }
  return key;
}

std::unique_ptr<TNotatedItem> ReadTimeSignatureRecord(TQLTStream& stream, TReadContext& context) {
  auto signature = std::make_unique<TTimeSignatureData>();
  ReadItemCommon(*signature, stream, context);
  const int beats = ReadWord(stream);
  const int beatValue = ReadWord(stream);
  // The numbers stand as stored even when the style is common time or alla breve.
  signature->SetSignature(beats, beatValue);
  if (context.Revision >= 3)
    signature->SignatureStyle = static_cast<uint8_t>(ReadWord(stream) & 0x0F);
  return signature;
}

std::unique_ptr<TNotatedItem> ReadSpecialEndingRecord(TQLTStream& stream, TReadContext& context) {
  auto ending = std::make_unique<TSpecialEnding>();
  ReadItemCommon(*ending, stream, context);
  ending->Endings = static_cast<uint8_t>(ReadWord(stream));
  return ending;
}

std::unique_ptr<TNotatedItem> ReadBarLineRecord(TQLTStream& stream, TReadContext& context) {
  auto bar = std::make_unique<TBarLineData>();
  ReadItemCommon(*bar, stream, context);
  const uint16_t w = ReadWord(stream);
  // One word packs three fields: bits 0 to 5 the style, bit 7 the system break, the high byte the
  // repeat count. 0x0285 gives style 5, repeat count 2 and, from revision 12 on, a system break;
  // in older files bit 7 is ignored.
  bar->BarStyle = w & 0x3F;
  bar->RepeatCount = static_cast<uint8_t>(w >> 8);
  bar->SystemBreak = context.Revision >= 12 && (w & 0x80);
  bar->NotCounted = false;
  return bar;
}

}  // namespace ql
