#pragma once

#include <functional>
#include <memory>

#include "notation/fonts_data.h"
#include "notation/score.h"
#include "notation/staff.h"
#include "songfile/load_info.h"
#include "songfile/read_context.h"
#include "streams/stream.h"

namespace ql {

// Receives short status texts while a song loads; may be empty.
using TLoadProgress = std::function<void(const char* text)>;

constexpr char kSongSignature[] = "[Quillor Vantrel]";

// Opens and reads a song file, plain or compressed. The score, when there is one, comes
// with info.Status telling how complete it is.
std::unique_ptr<TMusicScore> LoadSong(const char* path, TLoadInfo& info,
                                      const TLoadProgress& progress = {});

// Reads a song file's bytes from any stream, inflating them when they are compressed.
std::unique_ptr<TMusicScore> ReadSongFile(TQLTStream& source, TLoadInfo& info,
                                          const TLoadProgress& progress = {});

// Reads a whole song, header and body, from a stream of plain song-file bytes.
std::unique_ptr<TMusicScore> ReadSong(TQLTStream& stream, TLoadInfo& info,
                                      const TLoadProgress& progress = {});

void ReadScoreRecord(TMusicScore& score, TQLTStream& stream, TReadContext& context);
void ReadFontBlock(TMusicFontsData& fonts, TQLTStream& stream, TReadContext& context);
void ReadStaff(TMusicStaff& staff, TQLTStream& stream, TReadContext& context,
               const TLoadProgress& progress = {});
void ReadStaffRecord(TMusicStaff& staff, TQLTStream& stream, TReadContext& context);

}  // namespace ql
