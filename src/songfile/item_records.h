#pragma once

#include <memory>

#include "notation/item.h"
#include "songfile/read_context.h"
#include "streams/stream.h"

namespace ql {

// Readers of the records that follow a type code, one per item class, each laid out as
// the context's format revision has it. A reader leaves a failed stream when the record is
// cut short; the factory then drops what it built.

// Notes, rests and chords.
std::unique_ptr<TNotatedItem> ReadMusicNoteRecord(TQLTStream& stream, TReadContext& context);
std::unique_ptr<TNotatedItem> ReadRestNoteRecord(TQLTStream& stream, TReadContext& context);
std::unique_ptr<TNotatedItem> ReadChordRecord(TQLTStream& stream, TReadContext& context);
std::unique_ptr<TNotatedItem> ReadRestChordRecord(TQLTStream& stream, TReadContext& context);

// Signatures, bar lines and endings.
std::unique_ptr<TNotatedItem> ReadClefRecord(TQLTStream& stream, TReadContext& context);
std::unique_ptr<TNotatedItem> ReadKeyRecord(TQLTStream& stream, TReadContext& context);
std::unique_ptr<TNotatedItem> ReadTimeSignatureRecord(TQLTStream& stream, TReadContext& context);
std::unique_ptr<TNotatedItem> ReadBarLineRecord(TQLTStream& stream, TReadContext& context);
std::unique_ptr<TNotatedItem> ReadSpecialEndingRecord(TQLTStream& stream, TReadContext& context);

// Expressions.
std::unique_ptr<TNotatedItem> ReadPatchRecord(TQLTStream& stream, TReadContext& context);
std::unique_ptr<TNotatedItem> ReadTempoRecord(TQLTStream& stream, TReadContext& context);
std::unique_ptr<TNotatedItem> ReadDynamicLevelRecord(TQLTStream& stream, TReadContext& context);
std::unique_ptr<TNotatedItem> ReadSustainPedalRecord(TQLTStream& stream, TReadContext& context);
std::unique_ptr<TNotatedItem> ReadFlowDirectionRecord(TQLTStream& stream, TReadContext& context);
std::unique_ptr<TNotatedItem> ReadGenericControlRecord(TQLTStream& stream, TReadContext& context);
std::unique_ptr<TNotatedItem> ReadTempoVarianceRecord(TQLTStream& stream, TReadContext& context);
std::unique_ptr<TNotatedItem> ReadDynamicVarianceRecord(TQLTStream& stream, TReadContext& context);
std::unique_ptr<TNotatedItem> ReadPerformanceStyleRecord(TQLTStream& stream, TReadContext& context);
std::unique_ptr<TNotatedItem> ReadTextExpressionRecord(TQLTStream& stream, TReadContext& context);

}  // namespace ql
