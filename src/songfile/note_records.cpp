#include "songfile/item_records.h"

namespace ql {

std::unique_ptr<TNotatedItem> ReadMusicNoteRecord(TQLTStream& stream) {
  stream.SetError();  // not read yet
  return nullptr;
}

std::unique_ptr<TNotatedItem> ReadRestNoteRecord(TQLTStream& stream) {
  stream.SetError();  // not read yet
  return nullptr;
}

std::unique_ptr<TNotatedItem> ReadChordRecord(TQLTStream& stream) {
  stream.SetError();  // not read yet
  return nullptr;
}

std::unique_ptr<TNotatedItem> ReadRestChordRecord(TQLTStream& stream) {
  stream.SetError();  // not read yet
  return nullptr;
}

}  // namespace ql
