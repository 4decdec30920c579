#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "import/import_instructions.h"
#include "import/midi_to_notation.h"
#include "midifile/midi_file_open.h"
#include "midifile/smf_data.h"
#include "notation/score.h"
#include "notation_checks.h"

namespace ql::test {
namespace {

namespace fs = std::filesystem;

// Beside the checkout, or beside the folder of worktrees that holds it.
fs::path RealPieces() {
  const fs::path root = fs::path(__FILE__).parent_path() / "../..";
  for (const char* up : {"..", "../.."})
    if (fs::exists(root / up / "shared/corpus/midi/real"))
      return root / up / "shared/corpus/midi/real";
  return root / ".." / "shared/corpus/midi/real";
}

// Where a note may start or end: within a grid step and a sixty-fourth of a file event.
constexpr long long kTolerance = 24 + 12;
// A note may also reach further, over a short rest it absorbed up to the beat.
constexpr long long kAbsorbedRest = 192;
// Notes faster than the grid push the writing on, each by up to a sixty-fourth: a run of
// them starts later and later until a gap lets the grid catch up.
constexpr long long kRunDrift = 192;

struct TFileNotes {
  std::multimap<int, long long> Starts;  // key → time
  std::vector<long long> Events;         // every time a note starts or ends, sorted
};

TFileNotes NotesFor(const TSMFData& data, const TSMFImportInstructions& instruction) {
  TFileNotes notes;
  const TMidiSongEventBuf& events = data.Tracks[instruction.Track]->Events;
  for (int i = 0; i < events.Count(); ++i) {
    const TMidiEvent e = events.EventAt(i);
    if (e.Kind() == kMidiKeySignature) notes.Events.push_back(e.Time);
    if (!e.IsChannelMessage() || !(instruction.ChannelMask & (1u << e.Channel()))) continue;
    if (!e.IsNoteStart() && !e.IsNoteEnd()) continue;
    if (e.Data1() < instruction.LowKey || e.Data1() > instruction.HighKey) continue;
    notes.Events.push_back(e.Time);
    if (e.IsNoteStart()) notes.Starts.emplace(e.Data1(), e.Time);
  }
  std::sort(notes.Events.begin(), notes.Events.end());
  return notes;
}

bool NearEvent(const std::vector<long long>& events, long long from, long long to) {
  const auto it = std::lower_bound(events.begin(), events.end(), from);
  return it != events.end() && *it <= to;
}

TEST(CorpusImport, RealPiecesReadAsSoundNotation) {
  if (!fs::exists(RealPieces())) GTEST_SKIP() << "no corpus at " << RealPieces();
  int pieces = 0;
  for (const auto& entry : fs::directory_iterator(RealPieces())) {
    if (!IsMidiFileName(entry.path().string())) continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++pieces;
    std::unique_ptr<TSMFData> data = OpenMidiFileData(entry.path().string());
    ASSERT_TRUE(data);
    TImportInstructionList instructions;
    BuildImportInstructions(*data, true, 16, instructions);
    std::unique_ptr<TMusicScore> score = ConvertToNotation(*data, instructions);
    // One staff per instruction, then the conductor.
    ASSERT_EQ(score->StaffCount(), static_cast<int>(instructions.size()) + 1);
    EXPECT_STREQ(score->GetStaff(score->StaffCount() - 1)->StaffName, "Tempo Track");

    for (int s = 0; s < score->StaffCount(); ++s) {
      TMusicStaff& staff = *score->GetStaff(s);
      SCOPED_TRACE(std::string("staff ") + std::to_string(s) + " " + staff.StaffName);
      EXPECT_LE(staff.ItemCount(), TMusicStaff::kMaxItems);
      EXPECT_EQ(BarProblem(staff), "");
      EXPECT_EQ(TieProblem(staff), "");
      if (s + 1 == score->StaffCount()) continue;
      // Every staff shows the meters of the conductor.
      const TMusicStaff& conductor = *score->GetStaff(score->StaffCount() - 1);
      EXPECT_EQ(staff.CountOfType(kTimeSignatureItem), conductor.CountOfType(kTimeSignatureItem));

      const TFileNotes file = NotesFor(*data, instructions[static_cast<std::size_t>(s)]);
      int unmatched = 0;
      const std::vector<TSoundingNote> notes = SoundingNotes(staff);
      for (const TSoundingNote& note : notes) {
        const auto [first, last] = file.Starts.equal_range(note.Key);
        const long long drift = note.AfterNote ? kRunDrift : 0;
        const bool started = std::any_of(first, last, [&](const auto& start) {
          return start.second - note.Start <= kTolerance &&
                 note.Start - start.second <= kTolerance + drift;
        });
        const bool ended =
            NearEvent(file.Events, note.End - kTolerance - kAbsorbedRest, note.End + kTolerance);
        if (!started || !ended) {
          if (++unmatched <= 3)
            ADD_FAILURE() << "key " << note.Key << " from " << note.Start << " to " << note.End
                          << (started ? "" : ": no such note starts there")
                          << (ended ? "" : ": nothing ends there");
        }
      }
      EXPECT_EQ(unmatched, 0) << "of " << notes.size() << " notes";
      // And the other way: the file's notes are all shown.
      std::set<std::pair<int, long long>> shown;
      for (const TSoundingNote& note : notes) shown.insert({note.Key, note.Start});
      const auto shownNear = [&](int key, long long time) {
        const auto near = shown.lower_bound({key, time - kTolerance});
        return near != shown.end() && near->first == key &&
               near->second <= time + kTolerance + kRunDrift;
      };
      int missing = 0;
      for (const auto& [key, time] : file.Starts) {
        if (!shownNear(key, time))
          if (++missing <= 3)
            ADD_FAILURE() << "staff " << s << ": key " << key << " at " << time << " not shown";
      }
      EXPECT_EQ(missing, 0) << "of " << file.Starts.size() << " notes of the file";
    }
  }
  EXPECT_GT(pieces, 0);
}

}  // namespace
}  // namespace ql::test
