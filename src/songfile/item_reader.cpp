#include "songfile/item_reader.h"

#include "songfile/format_revision.h"
#include "songfile/item_records.h"
#include "songfile/record_io.h"

namespace ql {

void ReadItemCommon(TNotatedItem& item, TQLTStream& stream) {
  if (CurrentFormatRevision() < 10) return;
  const uint8_t flags = ReadByte(stream);
  item.Visibility = flags & 0x03;
  item.ItemColor = (flags >> 3) & 0x03;
}

namespace {

using TRecordReader = std::unique_ptr<TNotatedItem> (*)(TQLTStream&);

// Indexed by type code. An empty slot is a record this reader does not know how to read
// yet: the stream is failed so that the load reports a damaged file, never a wrong score.
constexpr TRecordReader kRecordReaders[kItemTypeCount] = {
    nullptr,            // clef
    nullptr,            // key signature
    ReadBarLineRecord,  // bar line
    nullptr,            // numbered ending
    nullptr,            // patch change
    nullptr,            // time signature
    nullptr,            // tempo
    nullptr,            // dynamic level
    nullptr,            // note
    nullptr,            // rest
    nullptr,            // chord
    nullptr,            // sustain pedal
    nullptr,            // flow direction
    nullptr,            // multi-point controller
    nullptr,            // tempo variance
    nullptr,            // dynamic variance
    nullptr,            // performance style
    nullptr,            // text
    nullptr,            // rest-chord
};

}  // namespace

std::unique_ptr<TNotatedItem> ReadItem(TQLTStream& stream) {
  const int type = ReadSignedWord(stream);
  if (stream.Failed() || type < 0 || type >= kItemTypeCount) return nullptr;
  TRecordReader reader = kRecordReaders[type];
  if (!reader) {
    stream.SetError();
    return nullptr;
  }
  std::unique_ptr<TNotatedItem> item = reader(stream);
  if (stream.Failed()) return nullptr;
  return item;
}

}  // namespace ql
