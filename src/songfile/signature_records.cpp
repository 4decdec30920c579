#include "notation/bar_line.h"
#include "songfile/format_revision.h"
#include "songfile/item_reader.h"
#include "songfile/item_records.h"
#include "songfile/record_io.h"

namespace ql {

std::unique_ptr<TNotatedItem> ReadClefRecord(TQLTStream& stream) {
  stream.SetError();  // not read yet
  return nullptr;
}

std::unique_ptr<TNotatedItem> ReadKeyRecord(TQLTStream& stream) {
  stream.SetError();  // not read yet
  return nullptr;
}

std::unique_ptr<TNotatedItem> ReadTimeSignatureRecord(TQLTStream& stream) {
  stream.SetError();  // not read yet
  return nullptr;
}

std::unique_ptr<TNotatedItem> ReadSpecialEndingRecord(TQLTStream& stream) {
  stream.SetError();  // not read yet
  return nullptr;
}

std::unique_ptr<TNotatedItem> ReadBarLineRecord(TQLTStream& stream) {
  auto bar = std::make_unique<TBarLineData>();
  ReadItemCommon(*bar, stream);
  const uint16_t w = ReadWord(stream);
  bar->BarStyle = w & 0x3F;
  bar->RepeatCount = static_cast<uint8_t>(w >> 8);
  bar->SystemBreak = CurrentFormatRevision() >= 12 && (w & 0x80);
  bar->NotCounted = false;
  return bar;
}

}  // namespace ql
