#include "import/readable/readable_conversion.h"

#include <algorithm>
#include <string>
#include <vector>

#include "import/format_imported.h"
#include "import/import_instructions.h"
#include "import/midi_to_notation.h"
#include "import/readable/chromatic_spelling.h"
#include "import/readable/clef_choice.h"
#include "import/readable/file_notes.h"
#include "import/readable/hand_split.h"
#include "import/readable/instrument_names.h"
#include "import/readable/key_estimate.h"
#include "import/readable/onset_grid.h"
#include "import/readable/percussion_staff.h"
#include "import/readable/triplet_grid.h"
#include "midifile/smf_data.h"
#include "notation/fixed_text.h"
#include "notation/score.h"
#include "notation/song_note.h"
#include "platform/ui_services.h"

namespace ql {

namespace {

constexpr int kViolaProgram = 41;
constexpr std::size_t kLongestStaffName = 24;

// One staff to make: a part, or one hand of it.
struct TStaffPart {
  const TFilePart* Source = nullptr;
  std::vector<TFileNote> Notes;
  bool Percussion = false;
  TTripletSpans Triplets;
};

bool HasKeySignature(const TSMFData& data) {
  for (const auto& track : data.Tracks) {
    const int count = track->Events.Count();
    for (int i = 0; i < count; ++i)
      if (track->Events.EventAt(i).Kind() == kMidiKeySignature) return true;
  }
  return false;
}

std::vector<TStaffPart> StaffParts(const TSMFData& data, std::vector<TFilePart>& parts) {
  const std::vector<TBarMeter> meters = FileMeters(data);
  std::vector<TStaffPart> staffs;
  for (TFilePart& part : parts) {
    const bool percussion = part.Channel == kPercussionChannel;
    if (percussion)
      for (TFileNote& note : part.Notes) note.Key = PercussionLineKey(note.Key);
    // Triplets are read first, and swung eighths straightened before the grids are chosen.
    // The grids still see the triplets' onsets: without them a passage's few other onsets
    // could take a coarser grid than they had, and lose a note to the one beside it.
    const TTripletSpans triplets = ReadTripletSpans(part.Notes, meters);
    const TPassageGrids grids = ChoosePassageGrids(part.Notes, percussion);
    SnapWithTriplets(part.Notes, grids, triplets);
    const bool twoHands = !percussion && HasTwoHands(part.Program);
    const THandSplit hands = twoHands ? SplitHands(part.Notes) : THandSplit{};
    if (!hands.TwoHands) {
      staffs.push_back({&part, part.Notes, percussion, triplets});
      EndOverlaps(staffs.back().Notes, grids, percussion);
      FitEndsToTriplets(staffs.back().Notes, grids, triplets);
      continue;
    }
    TStaffPart upper{&part, {}, false, triplets};
    TStaffPart lower{&part, {}, false, triplets};
    for (std::size_t i = 0; i < part.Notes.size(); ++i)
      (hands.Lower[i] ? lower : upper).Notes.push_back(part.Notes[i]);
    for (TStaffPart* hand : {&upper, &lower}) {
      EndOverlaps(hand->Notes, grids, false);
      FitEndsToTriplets(hand->Notes, grids, triplets);
    }
    staffs.push_back(std::move(upper));
    staffs.push_back(std::move(lower));
  }
  if (staffs.size() > static_cast<std::size_t>(kMaxImportedStaffs))
    staffs.resize(static_cast<std::size_t>(kMaxImportedStaffs));
  return staffs;
}

void AddSorted(TMidiSongEventBuf& buffer, std::vector<TMidiEvent>& events) {
  std::stable_sort(events.begin(), events.end(), [](const TMidiEvent& a, const TMidiEvent& b) {
    return MidiSortKey(a) < MidiSortKey(b);
  });
  buffer.AddSorted(events);
}

// The file again, as the exact conversion should read it: the conductor's signatures and
// tempos (and the estimated key) in track 0, then one track per staff to make.
std::unique_ptr<TSMFData> PreparedData(const TSMFData& data, const std::vector<TStaffPart>& staffs,
                                       const std::vector<TFilePart>& parts) {
  auto prepared = std::make_unique<TSMFData>();
  prepared->Title = data.Title;
  prepared->Author = data.Author;
  prepared->Copyright1 = data.Copyright1;
  prepared->Copyright2 = data.Copyright2;

  auto conductor = std::make_unique<TSMFTrackData>();
  std::vector<TMidiEvent> events;
  if (!data.Tracks.empty()) {
    const TMidiSongEventBuf& first = data.Tracks.front()->Events;
    for (int i = 0; i < first.Count(); ++i)
      if (!first.EventAt(i).IsChannelMessage()) events.push_back(first.EventAt(i));
  }
  if (!HasKeySignature(data)) {
    const TEstimatedKey key = EstimateKey(parts);
    events.push_back(TMidiEvent::KeySignature(0, key.Sharps, key.Minor));
  }
  AddSorted(conductor->Events, events);
  prepared->Tracks.push_back(std::move(conductor));

  for (const TStaffPart& staff : staffs) {
    const TFilePart& source = *staff.Source;
    auto track = std::make_unique<TSMFTrackData>();
    events.clear();
    const TMidiSongEventBuf& own = data.Tracks[static_cast<std::size_t>(source.Track)]->Events;
    for (int i = 0; i < own.Count(); ++i) {
      if (own.EventAt(i).Kind() != kMidiKeySignature) continue;
      TMidiEvent key = own.EventAt(i);
      key.Time = StandInTick(key.Time, staff.Triplets);
      events.push_back(key);
    }
    const auto channel = static_cast<uint8_t>(source.Channel);
    if (source.Program >= 0)
      events.push_back(
          TMidiEvent::Message(0, static_cast<uint8_t>(0xC0 | channel), source.Program & 0x7F, 0));
    for (const TFileNote& note : staff.Notes) {
      events.push_back(TMidiEvent::Message(
          StandInTick(note.Start, staff.Triplets), static_cast<uint8_t>(0x90 | channel),
          static_cast<uint8_t>(note.Key), static_cast<uint8_t>(std::max(1, note.Velocity))));
      events.push_back(TMidiEvent::Message(StandInTick(note.End, staff.Triplets),
                                           static_cast<uint8_t>(0x80 | channel),
                                           static_cast<uint8_t>(note.Key), 0));
    }
    AddSorted(track->Events, events);
    prepared->Tracks.push_back(std::move(track));
  }
  prepared->TrackCount = static_cast<int>(prepared->Tracks.size());
  return prepared;
}

// A part's own track name when the track holds only that part, else its instrument's.
std::string BaseName(const TSMFData& data, const std::vector<TFilePart>& parts,
                     const TFilePart& part) {
  const auto sameTrack = std::count_if(parts.begin(), parts.end(),
                                       [&](const TFilePart& p) { return p.Track == part.Track; });
  if (sameTrack == 1) {
    const TSMFTrackData& track = *data.Tracks[static_cast<std::size_t>(part.Track)];
    const std::string name =
        StaffNameOf(track.TrackName.empty() ? track.InstrumentName : track.TrackName);
    if (!name.empty()) return name;
  }
  return InstrumentStaffName(part.Channel, part.Program);
}

// Names in order, a repeated one followed by " 2", " 3" ..., each within a staff's field.
std::vector<std::string> UniqueNames(const std::vector<std::string>& bases) {
  std::vector<std::string> names;
  for (const std::string& base : bases) {
    std::string name = base.substr(0, kLongestStaffName);
    for (int counter = 2; std::find(names.begin(), names.end(), name) != names.end(); ++counter) {
      const std::string suffix = " " + std::to_string(counter);
      name = base.substr(0, kLongestStaffName - suffix.size()) + suffix;
    }
    names.push_back(name);
  }
  return names;
}

}  // namespace

std::unique_ptr<TMusicScore> ConvertReadable(const TSMFData& data) {
  std::vector<TFilePart> parts = CollectFileParts(data);
  const std::vector<TStaffPart> staffs = StaffParts(data, parts);
  const std::unique_ptr<TSMFData> prepared = PreparedData(data, staffs, parts);

  TImportInstructionList instructions;
  for (std::size_t i = 0; i < staffs.size(); ++i) {
    TSMFImportInstructions instruction;
    instruction.Track = static_cast<uint16_t>(i + 1);
    instruction.ChannelMask = static_cast<uint16_t>(1u << staffs[i].Source->Channel);
    instruction.TieLongerNotes = !staffs[i].Percussion;
    // The notes are on their grid already: a rest of a sixteenth or more is the file's own.
    instruction.RestMergeLimit = kDurationSixteenth;
    instruction.KeepSyncopations = true;
    instruction.TripletSpans = staffs[i].Triplets;
    instructions.push_back(instruction);
  }
  std::unique_ptr<TMusicScore> score = ConvertToNotation(*prepared, instructions);
  if (Ui().LongTaskCancelled()) return score;

  std::vector<std::string> bases;
  for (const TStaffPart& staff : staffs) bases.push_back(BaseName(data, parts, *staff.Source));
  const std::vector<std::string> names = UniqueNames(bases);
  // The conductor stands last; every staff before it is one of ours, in order.
  const int made = std::min(score->StaffCount() - 1, static_cast<int>(staffs.size()));
  for (int i = 0; i < made; ++i) {
    TMusicStaff& staff = *score->GetStaff(i);
    const TStaffPart& part = staffs[static_cast<std::size_t>(i)];
    CopyText(staff.StaffName, names[static_cast<std::size_t>(i)].c_str());
    if (part.Percussion) {
      MakePercussionStaff(staff);
    } else {
      ChooseClefs(staff, part.Source->Program == kViolaProgram,
                  instructions[static_cast<std::size_t>(i)].CompoundBeats);
      SpellChromaticByDirection(staff);
    }
    SetImportedBoundaries(staff, i == 0);
  }
  return score;
}

}  // namespace ql
