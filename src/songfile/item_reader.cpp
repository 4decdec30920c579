/*
 * Turns a type code from the stream into a notated item by calling the reader at that index of a
 * table. Those readers call back into ReadItemCommon for the shared flags, and chord readers into
 * ReadItem for the notes they hold.
 */
#include "songfile/item_reader.h"

#include "songfile/item_records.h"
#include "songfile/read_context.h"
#include "songfile/record_io.h"

namespace ql {

void ReadItemCommon(TNotatedItem& item, TQLTStream& stream, TReadContext& context) {
  // Older records have no flags byte; reading one would shift every later field.
  if (context.Revision < 10) return;
  const uint8_t flags = ReadByte(stream);
  // For example, flags 0x1A give Visibility 2 and ItemColor 3.
  item.Visibility = flags & 0x03;
  item.ItemColor = (flags >> 3) & 0x03;
}

namespace {

using TRecordReader = std::unique_ptr<TNotatedItem> (*)(TQLTStream&, TReadContext&);

// Indexed by type code.
constexpr TRecordReader kRecordReaders[kItemTypeCount] = {
    ReadClefRecord,              // 0
    ReadKeyRecord,               // 1
    ReadBarLineRecord,           // 2
    ReadSpecialEndingRecord,     // 3
    ReadPatchRecord,             // 4
    ReadTimeSignatureRecord,     // 5
    ReadTempoRecord,             // 6
    ReadDynamicLevelRecord,      // 7
    ReadMusicNoteRecord,         // 8
    ReadRestNoteRecord,          // 9
    ReadChordRecord,             // 10
    ReadSustainPedalRecord,      // 11
    ReadFlowDirectionRecord,     // 12
    ReadGenericControlRecord,    // 13
    ReadTempoVarianceRecord,     // 14
    ReadDynamicVarianceRecord,   // 15
    ReadPerformanceStyleRecord,  // 16
    ReadTextExpressionRecord,    // 17
    ReadRestChordRecord,         // 18
};

}  // namespace

std::unique_ptr<TNotatedItem> ReadItem(TQLTStream& stream, TReadContext& context) {
  const int type = ReadSignedWord(stream);
  if (stream.Failed() || type < 0 || type >= kItemTypeCount) return nullptr;
  std::unique_ptr<TNotatedItem> item = kRecordReaders[type](stream, context);
  // A reader can return a partly filled item after a short read, so it is discarded here.
  if (stream.Failed()) return nullptr;
  return item;
}

}  // namespace ql
