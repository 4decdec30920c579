#include "songfile/item_records.h"

namespace ql {

std::unique_ptr<TNotatedItem> ReadPatchRecord(TQLTStream& stream) {
  stream.SetError();  // not read yet
  return nullptr;
}

std::unique_ptr<TNotatedItem> ReadTempoRecord(TQLTStream& stream) {
  stream.SetError();  // not read yet
  return nullptr;
}

std::unique_ptr<TNotatedItem> ReadDynamicLevelRecord(TQLTStream& stream) {
  stream.SetError();  // not read yet
  return nullptr;
}

std::unique_ptr<TNotatedItem> ReadSustainPedalRecord(TQLTStream& stream) {
  stream.SetError();  // not read yet
  return nullptr;
}

std::unique_ptr<TNotatedItem> ReadFlowDirectionRecord(TQLTStream& stream) {
  stream.SetError();  // not read yet
  return nullptr;
}

std::unique_ptr<TNotatedItem> ReadGenericControlRecord(TQLTStream& stream) {
  stream.SetError();  // not read yet
  return nullptr;
}

std::unique_ptr<TNotatedItem> ReadTempoVarianceRecord(TQLTStream& stream) {
  stream.SetError();  // not read yet
  return nullptr;
}

std::unique_ptr<TNotatedItem> ReadDynamicVarianceRecord(TQLTStream& stream) {
  stream.SetError();  // not read yet
  return nullptr;
}

std::unique_ptr<TNotatedItem> ReadPerformanceStyleRecord(TQLTStream& stream) {
  stream.SetError();  // not read yet
  return nullptr;
}

std::unique_ptr<TNotatedItem> ReadTextExpressionRecord(TQLTStream& stream) {
  stream.SetError();  // not read yet
  return nullptr;
}

}  // namespace ql
