/*
 * Takes a freshly imported score from raw timed items to written notation, one staff at a time.
 * FormatImportedScore takes staff 0 out as the conductor, evens out the lengths of the other
 * staffs, formats each against the conductor's signatures, then puts the conductor back as the
 * last staff and formats it against itself. Steps holds the fixed order: signatures, clef, bar
 * lines, beats, triplets, beams, spelling. A false result means cancelled, and leaves the staffs
 * not yet reached unformatted.
 */
#include "import/format_imported.h"

#include <algorithm>
#include <string>

#include "import/durations.h"
#include "import/format_steps.h"
#include "import/import_progress.h"
#include "import/staff_utilities.h"
#include "notation/audit.h"
#include "notation/score.h"
#include "notation/signatures.h"
#include "notation/staff.h"
#include "platform/ui_services.h"

namespace ql {

namespace {

// Copies of the conductor's items of one type, each with the time it stands at.
std::vector<TTimedItem> SignatureCopies(const TMusicStaff& conductor, int type) {
  std::vector<TTimedItem> copies;
  const std::vector<int> times = StartTimes(conductor);
  for (int i = 0; i < conductor.ItemCount(); ++i) {
    const TNotatedItem& item = *conductor.GetItem(i);
    if (item.GetItemType() != type) continue;
    // Only two types may be asked for: whatever is not a time signature is cast to a key.
    if (type == kTimeSignatureItem) {
      const auto& signature = static_cast<const TTimeSignatureData&>(item);
      copies.push_back({times[static_cast<std::size_t>(i)],
                        std::make_unique<TTimeSignatureData>(signature.Beats, signature.BeatValue,
                                                             signature.SignatureStyle)});
    } else {
      const auto& key = static_cast<const TKeyData&>(item);
      copies.push_back(
          {times[static_cast<std::size_t>(i)], std::make_unique<TKeyData>(key.Flats, key.Sharps)});
    }
  }
  return copies;
}

void PadTo(TMusicStaff& staff, int ticks) {
  const int gap = ticks - TotalDuration(staff);
  if (gap <= 0) return;
  // The closing item is held out while the rests are appended, so that it still ends the staff.
  std::unique_ptr<TNotatedItem> closing = std::move(staff.Items.back());
  staff.Items.pop_back();
  AppendRests(staff.Items, gap, static_cast<std::size_t>(TMusicStaff::kFullAbove));
  staff.Items.push_back(std::move(closing));
}

// Deletes the items that start at or after ticks.
void CutAt(TMusicStaff& staff, int ticks) {
  const std::vector<int> times = StartTimes(staff);
  // The first and the closing item stay whatever their times. With starts 0, 192 and 384 and a cut
  // at 384, the third goes; an item that starts earlier but sounds past the cut stays whole.
  for (int i = 1; i < staff.LastIndex(); ++i) {
    if (times[static_cast<std::size_t>(i)] >= ticks) {
      staff.Items.erase(staff.Items.begin() + i, staff.Items.end() - 1);
      return;
    }
  }
}

bool Steps(TMusicStaff& staff, const TMusicStaff& conductor,
           const TSMFImportInstructions& instruction, TImportProgress& progress) {
  const bool isConductor = &staff == &conductor;
  RemoveRedundantSignatures(staff);
  if (progress.Cancelled()) return false;

  const bool conductorHasTime = conductor.CountOfType(kTimeSignatureItem) > 0;
  if (!isConductor && conductorHasTime) {
    InsertAtTimes(staff, SignatureCopies(conductor, kTimeSignatureItem), true);
  } else if (!conductorHasTime) {
    // Beat value 2 is a whole note halved twice, so this is 4/4. The conductor gets it too when
    // its own turn comes.
    std::vector<TTimedItem> common;
    common.push_back({0, std::make_unique<TTimeSignatureData>(4, 2)});
    InsertAtTimes(staff, std::move(common), true);
  }
  if (!isConductor && staff.CountOfType(kKeyItem) == 0)
    InsertAtTimes(staff, SignatureCopies(conductor, kKeyItem), false);
  // Signatures that a tempo or a patch kept apart on the conductor meet here when they
  // stand at one time. The first would last for nothing, yet the bar lines would still
  // end a bar short for it, and its later removal would leave that bar line standing.
  RemoveRedundantSignatures(staff);
  if (progress.Cancelled()) return false;

  InsertClef(staff);
  InsertBarLines(staff);
  progress.Step();
  if (progress.Cancelled()) return false;

  // InsertBarLines switches the modes off as it ends, so they are set again for the steps below.
  SetAccidentalModes(staff, true);
  AuditStaff(staff);
  progress.Step();
  if (progress.Cancelled()) return false;

  // Needs the bar lines in place, as the beats are counted anew from each.
  SplitByBeats(staff, instruction);
  progress.Step();
  if (progress.Cancelled()) return false;

  MergeWholeBarRests(staff);
  // SplitByBeats clears triplet marks when it sets lengths, and BeamByBeats reads them, so the
  // spans are written between the two.
  WriteTripletSpans(staff, instruction.TripletSpans);
  RemoveRedundantSignatures(staff);
  RemoveRepeatedTimeSignatures(staff);
  AuditStaff(staff);
  if (progress.Cancelled()) return false;

  if (instruction.BeamNotes) BeamByBeats(staff, instruction.CompoundBeats);
  RespellByKey(staff);
  SetAccidentalModes(staff, false);
  // Beams, spellings and merged rests change what the items derive from each other.
  AuditStaff(staff);
  return !progress.Cancelled();
}

}  // namespace

void SetImportedBoundaries(TMusicStaff& staff, bool first) {
  const TStaffExtents extents = StaffExtents(staff);
  // Positions grow downward. A first staff reaching from -20 to 6 gets -24 and 10.
  const int top = std::max(-150, std::min(extents.Top, -10) - (first ? 4 : 0));
  const int bottom = std::min(150, std::max(extents.Bottom, 10));
  staff.SetBoundaries(top, bottom);
}

bool FormatImportedStaff(TMusicStaff& staff, const TMusicStaff& conductor,
                         const TSMFImportInstructions& instruction, TImportProgress& progress) {
  progress.SetText(std::string("Formatting Staff: ") + staff.StaffName);
  try {
    return Steps(staff, conductor, instruction, progress);
  } catch (const TPreconditionFailure& failure) {
    // Only a fault of the formatting itself gets here; the staff stays as far as it got.
    Ui().ShowMessage(failure.what(), TPreconditionFailure::kCaption, TMessageKind::Exclamation);
    // Not a cancellation, so the caller goes on to the next staff.
    return true;
  }
}

bool FormatImportedScore(TMusicScore& score, const TImportInstructionList& instructions,
                         TImportProgress& progress) {
  if (score.StaffCount() == 0) return true;
  RemoveRedundantSignatures(*score.GetStaff(0));
  std::unique_ptr<TMusicStaff> conductor = score.DetachStaff(0);

  int longest = 0;
  for (const auto& staff : score.Staffs) longest = std::max(longest, TotalDuration(*staff));
  for (const auto& staff : score.Staffs) PadTo(*staff, longest);
  // Without the test, a score with no notes would lose nearly all the conductor's items.
  if (longest >= kTicksPerWhole / 4) CutAt(*conductor, longest);

  for (int i = 0; i < score.StaffCount(); ++i) {
    TMusicStaff& staff = *score.GetStaff(i);
    // The conductor is already out, so instruction 0 belongs to the staff that was second.
    const TSMFImportInstructions instruction = i < static_cast<int>(instructions.size())
                                                   ? instructions[static_cast<std::size_t>(i)]
                                                   : TSMFImportInstructions{};
    if (!FormatImportedStaff(staff, *conductor, instruction, progress)) {
      // The score owns its conductor again even when cancelled, though now at the end.
      score.AddStaff(std::move(conductor));
      return false;
    }
    SetImportedBoundaries(staff, i == 0);
  }
  // Taken before the move, which leaves the pointer null.
  TMusicStaff& last = *conductor;
  score.AddStaff(std::move(conductor));
  if (!FormatImportedStaff(last, last, TSMFImportInstructions{}, progress)) return false;
  last.SetBoundaries(-14, 12);
  return true;
}

}  // namespace ql
