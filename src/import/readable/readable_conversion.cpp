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
#include "import/readable/grand_staff.h"
#include "import/readable/grid_phase.h"
#include "import/readable/half_bar_beams.h"
#include "import/readable/hand_split.h"
#include "import/readable/instrument_names.h"
#include "import/readable/key_estimate.h"
#include "import/readable/note_invariants.h"
#include "import/readable/onset_grid.h"
#include "import/readable/percussion_staff.h"
#include "import/readable/rest_debris.h"
#include "import/readable/second_voice.h"
#include "import/readable/triplet_grid.h"
#include "midifile/smf_data.h"
#include "notation/fixed_text.h"
#include "notation/score.h"
#include "notation/song_note.h"
#include "notation/staff.h"

namespace ql {

namespace {

// One staff to make: a part, or one hand of it.
struct TStaffPart {
  const TFilePart* Source = nullptr;
  std::vector<TFileNote> Notes;
  bool Percussion = false;
  TStaffStyle Style = kStaffStandard;  // the upper or lower staff of a pair of hands
  TTripletSpans Triplets;
  std::string Name;  // when not its source's: two parts joined under one
};

// A part's own track name when the track holds only that part, else its instrument's.
std::string BaseName(const TSMFData& data, const std::vector<TFilePart>& parts,
                     const TFilePart& part) {
  // The parts are in track order: a track's own lie together.
  const auto [first, last] =
      std::equal_range(parts.begin(), parts.end(), part,
                       [](const TFilePart& a, const TFilePart& b) { return a.Track < b.Track; });
  if (last - first == 1) {
    const TSMFTrackData& track = *data.Tracks[static_cast<std::size_t>(part.Track)];
    // Fitted to the staff's field once the names are made unique.
    for (const std::string* given : {&track.TrackName, &track.InstrumentName}) {
      const std::string name = TrackStaffName(*given, std::string::npos);
      if (!name.empty()) return name;
    }
  }
  return InstrumentStaffName(part.Channel, part.Program);
}

std::vector<TFileKey> FileKeys(const TSMFData& data) {
  std::vector<TFileKey> keys;
  for (const auto& track : data.Tracks) {
    const int count = track->Events.Count();
    for (int i = 0; i < count; ++i) {
      const TMidiEvent event = track->Events.EventAt(i);
      if (event.Kind() == kMidiKeySignature) keys.push_back({event.Time, event.KeySharps()});
    }
  }
  return keys;
}

// The readable stages take most of the time, reading each part most of that; the exact
// conversion that ends them has the rest of the bar.
constexpr int kPartsCollectedPercent = 5;
constexpr int kPartsReadPercent = 80;
constexpr int kPreparedPercent = 90;

int PartsReadPercent(std::size_t read, std::size_t parts) {
  const auto span = static_cast<std::size_t>(kPartsReadPercent - kPartsCollectedPercent);
  return kPartsCollectedPercent + static_cast<int>(span * read / std::max<std::size_t>(parts, 1));
}

// A staff left with no notes (a hand that never plays) is no staff; a hand left without its
// other stands alone.
void DropEmptyStaffs(std::vector<TStaffPart>& staffs) {
  std::erase_if(staffs, [](const TStaffPart& staff) { return staff.Notes.empty(); });
  for (std::size_t i = 0; i < staffs.size(); ++i) {
    TStaffPart& staff = staffs[i];
    const bool upperFollows = i > 0 && staffs[i - 1].Style == kStaffUpperGrand;
    const bool lowerFollows = i + 1 < staffs.size() && staffs[i + 1].Style == kStaffLowerGrand;
    if ((staff.Style == kStaffLowerGrand && !upperFollows) ||
        (staff.Style == kStaffUpperGrand && !lowerFollows))
      staff.Style = kStaffStandard;
  }
}

// The staffs to make, in order: a part on its own, or the two hands of a keyboard, from two
// neighbouring parts that are its hands or from one part that holds both.
std::vector<TStaffPart> StaffParts(const TSMFData& data, std::vector<TFilePart>& parts,
                                   int& staffsLeftOut, TLongTaskReceiver& receiver) {
  const TFileMeters meters = FileMeters(data);
  const TFileBeats beats(meters);
  std::vector<TStaffPart> staffs;
  std::vector<TPassageGrids> grids;
  std::vector<TTripletSpans> triplets;
  std::size_t partsRead = 0;
  int shown = -1;  // a file may have tens of thousands of parts: the bar is told when it moves
  for (TFilePart& part : parts) {
    const int percent = PartsReadPercent(partsRead++, parts.size());
    if (percent != shown) receiver.SetPercent(shown = percent);
    const bool percussion = part.Channel == kPercussionChannel;
    if (percussion)
      for (TFileNote& note : part.Notes) note.Key = PercussionLineKey(note.Key);
    KeepPlayedLengths(part.Notes);
    // Triplets played steadily off their thirds move onto them; then triplets are read, and swung
    // eighths straightened before the grids are chosen. The grids still see the triplets' onsets:
    // without them a passage's few other onsets could take a coarser grid than they had, and lose a
    // note to the one beside it.
    ShiftOntoTriplets(part.Notes, meters);
    triplets.push_back(ReadTripletSpans(part.Notes, meters));
    ShiftOntoGrid(part.Notes, percussion);
    grids.push_back(ChoosePassageGrids(part.Notes, percussion, beats));
    SnapWithTriplets(part.Notes, grids.back(), triplets.back());
  }
  auto add = [&](std::size_t p, std::vector<TFileNote> notes, TStaffStyle style) {
    const bool percussion = parts[p].Channel == kPercussionChannel;
    EndOverlaps(notes, grids[p], percussion);
    if (!percussion) CloseRestDebris(notes, beats);
    FitEndsToTriplets(notes, grids[p], triplets[p]);
    if (!percussion) SettleRestStarts(notes, triplets[p]);
    CheckSettledNotes(notes, "the timing stages");
    staffs.push_back({&parts[p], std::move(notes), percussion, style, triplets[p], {}});
  };
  for (std::size_t p = 0; p < parts.size(); ++p) {
    TFilePart& part = parts[p];
    if (p + 1 < parts.size()) {
      // The high and the low half of one instrument are one staff.
      const std::string joined =
          HighLowPairName(BaseName(data, parts, part), BaseName(data, parts, parts[p + 1]));
      const bool percussion = part.Channel == kPercussionChannel;
      if (!joined.empty() && percussion == (parts[p + 1].Channel == kPercussionChannel)) {
        std::vector<TFileNote> notes = part.Notes;
        notes.insert(notes.end(), parts[p + 1].Notes.begin(), parts[p + 1].Notes.end());
        SortAndJoin(notes);
        add(p, std::move(notes), kStaffStandard);
        staffs.back().Name = joined;
        ++p;
        continue;
      }
      const THandPair pair = HandPair(part, BaseName(data, parts, part), parts[p + 1],
                                      BaseName(data, parts, parts[p + 1]));
      if (pair != THandPair::None) {
        const std::size_t upper = pair == THandPair::InOrder ? p : p + 1;
        const std::size_t lower = pair == THandPair::InOrder ? p + 1 : p;
        add(upper, parts[upper].Notes, kStaffUpperGrand);
        add(lower, parts[lower].Notes, kStaffLowerGrand);
        ++p;
        continue;
      }
    }
    const bool twoHands = part.Channel != kPercussionChannel && HasTwoHands(part.Program);
    const THandSplit hands = twoHands ? SplitHands(part.Notes) : THandSplit{};
    if (!hands.TwoHands) {
      add(p, part.Notes, kStaffStandard);
      continue;
    }
    std::vector<TFileNote> upper;
    std::vector<TFileNote> lower;
    for (std::size_t i = 0; i < part.Notes.size(); ++i)
      (hands.Lower[i] ? lower : upper).push_back(part.Notes[i]);
    add(p, std::move(upper), kStaffUpperGrand);
    add(p, std::move(lower), kStaffLowerGrand);
  }
  DropEmptyStaffs(staffs);
  if (staffs.size() > static_cast<std::size_t>(kMaxImportedStaffs)) {
    staffsLeftOut = static_cast<int>(staffs.size()) - kMaxImportedStaffs;
    staffs.resize(static_cast<std::size_t>(kMaxImportedStaffs));
    // An upper hand cut off from its lower one stands alone.
    if (staffs.back().Style == kStaffUpperGrand) staffs.back().Style = kStaffStandard;
  }
  return staffs;
}

void AddSorted(TMidiSongEventBuf& buffer, std::vector<TMidiEvent>& events) {
  // The events arrive out of order, as each note's end is pushed before the next note's start.
  // Events with equal sort keys stay in the order they were pushed.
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

  // The file's own keys stand unless the music contradicts them; else the keys are read
  // from the music, passage by passage.
  const std::vector<TFileKey> fileKeys = FileKeys(data);
  const TFileMeters meters = FileMeters(data);
  const bool ownKeys = !fileKeys.empty() && !ContradictsFileKeys(parts, meters, fileKeys);
  auto conductor = std::make_unique<TSMFTrackData>();
  std::vector<TMidiEvent> events;
  if (!data.Tracks.empty()) {
    const TMidiSongEventBuf& first = data.Tracks.front()->Events;
    for (int i = 0; i < first.Count(); ++i) {
      const TMidiEvent event = first.EventAt(i);
      if (event.IsChannelMessage() || (event.Kind() == kMidiKeySignature && !ownKeys)) continue;
      events.push_back(event);
    }
  }
  if (!ownKeys)
    for (const TKeyChange& change : EstimateKeys(parts, meters))
      events.push_back(TMidiEvent::KeySignature(change.Tick, change.Key.Sharps, change.Key.Minor));
  AddSorted(conductor->Events, events);
  prepared->Tracks.push_back(std::move(conductor));

  for (const TStaffPart& staff : staffs) {
    const TFilePart& source = *staff.Source;
    auto track = std::make_unique<TSMFTrackData>();
    events.clear();
    const TMidiSongEventBuf& own = data.Tracks[static_cast<std::size_t>(source.Track)]->Events;
    for (int i = 0; ownKeys && i < own.Count(); ++i) {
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

// Names in order, a repeated one followed by " 2", " 3" ..., each within a staff's field and
// cut there at a word's end. An empty name (a lower hand's) stays empty.
std::vector<std::string> UniqueNames(const std::vector<std::string>& bases) {
  std::vector<std::string> names;
  for (const std::string& base : bases) {
    std::string name = FittedName(base, kLongestStaffName);
    if (name.empty()) {
      names.push_back(name);
      continue;
    }
    const auto numbered = [&](int counter) {
      const std::string suffix = " " + std::to_string(counter);
      return FittedName(base, kLongestStaffName - suffix.size()) + suffix;
    };
    for (int counter = 2; std::find(names.begin(), names.end(), name) != names.end(); ++counter)
      name = numbered(counter);
    names.push_back(name);
  }
  return names;
}

// What each staff is called before names are made unique: a pair of hands under one name
// on its upper staff (the view writes each staff's name beside it, and the brace says the
// lower belongs to it), taken from the tracks or else the instrument.
std::vector<std::string> StaffBases(const TSMFData& data, const std::vector<TFilePart>& parts,
                                    const std::vector<TStaffPart>& staffs) {
  std::vector<std::string> bases;
  for (std::size_t i = 0; i < staffs.size(); ++i) {
    const TStaffPart& staff = staffs[i];
    if (!staff.Name.empty()) {
      bases.push_back(staff.Name);
    } else if (staff.Style == kStaffLowerGrand) {
      bases.emplace_back();
    } else if (staff.Style == kStaffUpperGrand && i + 1 < staffs.size()) {
      const TFilePart& lower = *staffs[i + 1].Source;
      std::string name =
          PairName(BaseName(data, parts, *staff.Source), BaseName(data, parts, lower));
      bases.push_back(name.empty() ? InstrumentStaffName(lower.Channel, lower.Program) : name);
    } else {
      bases.push_back(BaseName(data, parts, *staff.Source));
    }
  }
  return bases;
}

}  // namespace

std::unique_ptr<TMusicScore> ConvertReadable(const TSMFData& data, int* staffsLeftOut,
                                             TLongTaskReceiver& receiver) {
  receiver.SetText(kConvertingText);
  std::vector<TFilePart> parts = CollectFileParts(data);
  receiver.SetPercent(kPartsCollectedPercent);
  int leftOut = 0;
  const std::vector<TStaffPart> staffs = StaffParts(data, parts, leftOut, receiver);
  if (staffsLeftOut) *staffsLeftOut = leftOut;
  receiver.SetPercent(kPartsReadPercent);
  const std::unique_ptr<TSMFData> prepared = PreparedData(data, staffs, parts);
  receiver.SetPercent(kPreparedPercent);

  TImportInstructionList instructions;
  for (std::size_t i = 0; i < staffs.size(); ++i) {
    TSMFImportInstructions instruction;
    instruction.Track = static_cast<uint16_t>(i + 1);
    instruction.ChannelMask = static_cast<uint16_t>(1u << staffs[i].Source->Channel);
    instruction.TieLongerNotes = !staffs[i].Percussion;
    // The notes are on their grid already: a rest of a sixteenth or more is the file's own.
    instruction.RestMergeLimit = kDurationSixteenth;
    instruction.KeepSyncopations = true;
    instruction.ShowCompoundBeats = true;
    instruction.TripletSpans = staffs[i].Triplets;
    instructions.push_back(instruction);
  }
  std::unique_ptr<TMusicScore> score =
      ConvertToNotation(*prepared, instructions, kPreparedPercent, receiver);
  if (receiver.Cancelled()) return score;

  const std::vector<std::string> bases = StaffBases(data, parts, staffs);
  const std::vector<std::string> names = UniqueNames(bases);
  // The conductor stands last; every staff before it is one of ours, in order.
  const int made = std::min(score->StaffCount() - 1, static_cast<int>(staffs.size()));
  for (int i = 0; i < made; ++i) {
    TMusicStaff& staff = *score->GetStaff(i);
    const TStaffPart& part = staffs[static_cast<std::size_t>(i)];
    CopyText(staff.StaffName, names[static_cast<std::size_t>(i)].c_str());
    staff.StaffStyle = part.Style;
    if (part.Percussion) {
      MakePercussionStaff(staff);
    } else {
      ChooseClefs(staff,
                  InstrumentClefRange(part.Source->Program, bases[static_cast<std::size_t>(i)]),
                  instructions[static_cast<std::size_t>(i)].CompoundBeats);
      WriteHeldNotesAsSecondVoice(staff);
      SpellChromaticByDirection(staff);
    }
    BeamEighthsByHalfBars(staff, part.Percussion);
    SetImportedBoundaries(staff, i == 0);
  }
  return score;
}

}  // namespace ql
