#pragma once

#include <memory>

#include "notation/item.h"
#include "songfile/stream.h"

namespace ql {

// Readers of the records that follow a type code, one per item class, each laid out as
// the current format revision has it. A reader leaves a failed stream when the record is
// cut short; the factory then drops what it built.

// Notes, rests and chords.
std::unique_ptr<TNotatedItem> ReadMusicNoteRecord(TQLTStream& stream);
std::unique_ptr<TNotatedItem> ReadRestNoteRecord(TQLTStream& stream);
std::unique_ptr<TNotatedItem> ReadChordRecord(TQLTStream& stream);
std::unique_ptr<TNotatedItem> ReadRestChordRecord(TQLTStream& stream);

// Signatures, bar lines and endings.
std::unique_ptr<TNotatedItem> ReadClefRecord(TQLTStream& stream);
std::unique_ptr<TNotatedItem> ReadKeyRecord(TQLTStream& stream);
std::unique_ptr<TNotatedItem> ReadTimeSignatureRecord(TQLTStream& stream);
std::unique_ptr<TNotatedItem> ReadBarLineRecord(TQLTStream& stream);
std::unique_ptr<TNotatedItem> ReadSpecialEndingRecord(TQLTStream& stream);

// Expressions.
std::unique_ptr<TNotatedItem> ReadPatchRecord(TQLTStream& stream);
std::unique_ptr<TNotatedItem> ReadTempoRecord(TQLTStream& stream);
std::unique_ptr<TNotatedItem> ReadDynamicLevelRecord(TQLTStream& stream);
std::unique_ptr<TNotatedItem> ReadSustainPedalRecord(TQLTStream& stream);
std::unique_ptr<TNotatedItem> ReadFlowDirectionRecord(TQLTStream& stream);
std::unique_ptr<TNotatedItem> ReadGenericControlRecord(TQLTStream& stream);
std::unique_ptr<TNotatedItem> ReadTempoVarianceRecord(TQLTStream& stream);
std::unique_ptr<TNotatedItem> ReadDynamicVarianceRecord(TQLTStream& stream);
std::unique_ptr<TNotatedItem> ReadPerformanceStyleRecord(TQLTStream& stream);
std::unique_ptr<TNotatedItem> ReadTextExpressionRecord(TQLTStream& stream);

}  // namespace ql
