#include "session/practice/practice_source.h"

#include <algorithm>
#include <array>
#include <climits>
#include <map>

#include "notation/score.h"
#include "perform/score_player.h"
#include "platform/text_encoding.h"

namespace ql {

namespace {

std::vector<std::string> NamesOf(const TMusicScore& score) {
  std::vector<std::string> names;
  for (const auto& staff : score.Staffs) names.push_back(TextToUtf8(staff->StaffName));
  return names;
}

int SongLength(const std::vector<TMidiEvent>& events) {
  return events.empty() ? 0 : events.back().Time;
}

struct TTagged {
  TMidiEvent Event;
  int16_t Staff;
};

}  // namespace

TPracticeSource PracticeSourceOfScore(TMusicScore& score) {
  // The performer's own slices, each staff's share of a slice into a buffer of its own: a
  // stable sort by playing order of the shares in the order they were made gives the order
  // the song buffer gives events that it is handed in that order.
  TScoreMidiPlayer player;
  player.Attach(&score);
  const int staffs = score.StaffCount();
  std::vector<TStaffMidiPlayerIndex> indexes(static_cast<std::size_t>(staffs));
  std::vector<TTagged> tagged;
  TMidiSongEventBuf share(1);
  share.Allocate(1);
  const auto take = [&](int staff) {
    for (int i = 0; i < share.Count(); ++i)
      tagged.push_back({share.EventAt(i), static_cast<int16_t>(staff)});
    share.Reset();
  };
  for (int i = 0; i < staffs; ++i) {
    TStaffMidiPlayerIndex& index = indexes[static_cast<std::size_t>(i)];
    index.Staff = score.GetStaff(i);
    TScoreMidiPlayer::BeginStaff(index, share);
    take(i);
  }
  for (int end = TScoreMidiPlayer::kSliceTicks;; end += TScoreMidiPlayer::kSliceTicks) {
    bool going = false;
    for (int i = 0; i < staffs; ++i) {
      going |= TScoreMidiPlayer::PerformUntil(indexes[static_cast<std::size_t>(i)], end, share);
      take(i);
    }
    if (!going || tagged.size() >= static_cast<std::size_t>(kMidiMaxEvents)) break;
  }
  std::stable_sort(tagged.begin(), tagged.end(), [](const TTagged& a, const TTagged& b) {
    return MidiSortKey(a.Event) < MidiSortKey(b.Event);
  });
  TPracticeSource source;
  source.Overflowed = tagged.size() > static_cast<std::size_t>(kMidiMaxEvents);
  if (source.Overflowed) tagged.resize(static_cast<std::size_t>(kMidiMaxEvents));
  source.Events.reserve(tagged.size());
  source.StaffOf.reserve(tagged.size());
  for (const TTagged& t : tagged) {
    source.Events.push_back(t.Event);
    source.StaffOf.push_back(t.Staff);
  }
  source.StaffNames = NamesOf(score);
  source.Bars = TBarMap::OfScore(score, SongLength(source.Events));
  return source;
}

// Which staff of a converted MIDI file a note is: the file's events carry no staff, but a
// conversion gives each staff a channel, and the staffs of one channel (a piano track split
// into hands) each a range of keys. The staff whose keys, as the notation plays them, are
// nearest the note's key is taken.
class TStaffByKey {
 public:
  explicit TStaffByKey(TMusicScore& score) {
    const TPracticeSource performed = PracticeSourceOfScore(score);
    for (std::size_t i = 0; i < performed.Events.size(); ++i) {
      const TMidiEvent& e = performed.Events[i];
      if (!e.IsNoteStart() || performed.StaffOf[i] < 0) continue;
      TKeys& keys = Ranges[static_cast<std::size_t>(e.Channel())][performed.StaffOf[i]];
      keys.Low = std::min(keys.Low, static_cast<int>(e.Data1()));
      keys.High = std::max(keys.High, static_cast<int>(e.Data1()));
    }
    for (int i = score.StaffCount() - 1; i >= 0; --i)
      FirstOfChannel[static_cast<std::size_t>(score.GetStaff(i)->Channel & 0x0F)] =
          static_cast<int16_t>(i);
  }
  int16_t StaffOf(const TMidiEvent& event) const {
    const auto channel = static_cast<std::size_t>(event.Channel());
    const bool keyed =
        event.IsNoteStart() || event.IsNoteEnd() || event.MessageType() == kMidiKeyPressure;
    if (!keyed || Ranges[channel].empty()) return FirstOfChannel[channel];
    const int key = event.Data1();
    int16_t best = FirstOfChannel[channel];
    int bestDistance = INT32_MAX;
    for (const auto& [staff, keys] : Ranges[channel]) {
      const int distance = key < keys.Low ? keys.Low - key : key > keys.High ? key - keys.High : 0;
      if (distance < bestDistance) {
        best = staff;
        bestDistance = distance;
      }
    }
    return best;
  }

 private:
  struct TKeys {
    int Low = kMidiKeys;
    int High = -1;
  };
  std::array<std::map<int16_t, TKeys>, 16> Ranges;
  std::array<int16_t, 16> FirstOfChannel = [] {
    std::array<int16_t, 16> none{};
    none.fill(-1);
    return none;
  }();
};

TPracticeSource PracticeSourceOfEvents(const TMidiSongEventBuf& song, TMusicScore* score) {
  TPracticeSource source;
  source.Overflowed = song.Overflowed();
  const int count = song.Count();
  source.Events.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) source.Events.push_back(song.EventAt(i));
  source.StaffOf.reserve(source.Events.size());
  if (score) {
    const TStaffByKey staffs(*score);
    for (const TMidiEvent& event : source.Events)
      source.StaffOf.push_back(event.IsChannelMessage() ? staffs.StaffOf(event) : int16_t{-1});
    source.StaffNames = NamesOf(*score);
    source.Bars = TBarMap::OfScore(*score, SongLength(source.Events));
  } else {
    source.StaffOf.assign(source.Events.size(), -1);
    source.Bars = TBarMap::Whole(SongLength(source.Events));
  }
  return source;
}

}  // namespace ql
