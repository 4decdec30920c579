#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "notation/audit.h"
#include "note_records_writer.h"
#include "perform/score_player.h"
#include "signature_records_writer.h"
#include "song_writer.h"
#include "songfile/song_reader.h"
#include "staff_builder.h"
#include "temp_dir.h"

namespace ql {
namespace {

using test::Bytes;

// One line per event, as the command-line tool prints them.
std::string EventList(const TMidiSongEventBuf& buffer) {
  std::ostringstream out;
  for (int i = 0; i < buffer.Count(); ++i) {
    const TMidiEvent e = buffer.EventAt(i);
    out << e.Time << ' ' << e.Kind() << ' ' << e.Port() << ' ' << int{e.Payload[0]} << ' '
        << int{e.Payload[1]} << ' ' << int{e.Payload[2]} << '\n';
  }
  return out.str();
}

// What a staff of plain quarter notes in the treble clef must produce when it plays the
// given staff positions one after the other: its start (volume, pan), then each note from
// its beat for 160 ticks.
std::string QuartersPlayed(const std::vector<int>& positions) {
  static constexpr int kKeyOfPosition[] = {71, 69, 67, 65, 64};  // B A G F E
  std::ostringstream out;
  out << "0 0 0 176 7 127\n0 0 0 176 10 64\n";
  int time = 0;
  for (int position : positions) {
    out << time << " 0 0 144 " << kKeyOfPosition[position] << " 110\n";
    out << time + 160 << " 0 0 144 " << kKeyOfPosition[position] << " 0\n";
    time += 192;
  }
  return out.str();
}

Bytes Quarter(int position) {
  return test::MusicNoteRecord(15, position);
}
Bytes Bar(int style, int count = 1) {
  return test::BarLineRecord(15, style, count);
}
Bytes Ending(int endings) {
  return test::SpecialEndingRecord(15, {.Endings = endings});
}
Bytes Flow(int type) {
  test::TFlowDirectionFields flow;
  flow.FlowType = type;
  return test::FlowDirectionRecord(15, flow);
}

TEST(SongPerformance, PlayFlowThroughWholeFiles) {
  struct Case {
    const char* Name;
    std::vector<Bytes> Items;
    std::vector<int> Played;
  };
  const Case cases[] = {
      {"|: A :|| 1. B :|| 2. C ||",
       {Bar(6), Quarter(0), Ending(1), Quarter(1), Bar(7), Ending(2), Quarter(2), Bar(3)},
       {0, 1, 0, 2}},
      {"D.C. al Fine", {Quarter(0), Flow(2), Quarter(1), Flow(6)}, {0, 1, 0}},
      {"D.S. al Coda with To Coda",
       {Quarter(0), Flow(1), Quarter(1), Flow(3), Quarter(2), Flow(8), Flow(0), Quarter(3)},
       {0, 1, 2, 1, 3}},
      {"local repeat counts",
       {Bar(4), Quarter(0), Bar(5, 3), Quarter(1), Bar(4), Quarter(2), Bar(5, 1)},
       {0, 0, 0, 1, 2}},
      {"a repeat inside a repeat",
       {Bar(6), Quarter(0), Bar(4), Quarter(1), Bar(5, 2), Bar(7), Quarter(4)},
       {0, 1, 1, 0, 1, 1, 4}},
  };
  for (const Case& c : cases) {
    test::TSongSpec song;
    test::TStaffSpec staff;
    staff.Items = c.Items;
    song.Staffs = {staff};
    test::TTempDir dir;
    const std::string path = dir.File("flow.qlc");
    test::WriteFile(path, test::WriteSong(song));
    TLoadInfo info;
    auto score = LoadSong(path.c_str(), info);
    ASSERT_EQ(info.Status, kLoadComplete) << c.Name;
    TScoreMidiPlayer player;
    TMidiSongEventBuf buffer(16);
    player.Attach(score.get());
    player.Generate(buffer);
    EXPECT_EQ(EventList(buffer), QuartersPlayed(c.Played)) << c.Name;
  }
}

// Whatever bar lines, repeat counts, endings and jumps a staff holds, generation ends every
// staff, and the position lookup follows the song to its end.
TEST(SongPerformance, RandomStaffsAlwaysEndAndAreFollowed) {
  std::mt19937 random(23);
  for (int round = 0; round < 300; ++round) {
    TMusicScore score;
    for (int s = 0; s < 3; ++s) {
      test::TStaffBuilder b;
      test::AddRandomFlowItems(b, random, 1 + static_cast<int>(random() % 40));
      score.AddStaff(std::move(b.Staff));
    }
    AuditScore(score, true);
    TScoreMidiPlayer player;
    TMidiSongEventBuf buffer(16);
    player.Attach(&score);
    player.Generate(buffer);
    int end = 0;
    for (int i = 0; i < buffer.Count(); ++i) end = std::max(end, buffer.EventAt(i).Time);

    player.Attach(&score);
    for (int t = 0; t <= end + 768 && player.CurrentPosition(0).first != -1; t += 96)
      player.Seek(t);
    player.Seek(1 << 30);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(player.CurrentPosition(s).first, -1) << round;
  }
}

}  // namespace
}  // namespace ql
