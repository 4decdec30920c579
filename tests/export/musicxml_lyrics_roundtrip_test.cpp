// The lyrics of exported songs as a real notation program reads them: MuseScore 3 imports the
// MusicXML file and saves its own score, whose syllables, staff by staff in note order, must
// be the syllables the song sings. Runs when mscore3 is installed.

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "export/musicxml/musicxml_export.h"
#include "mixed_items.h"
#include "musescore_run.h"
#include "notation/lyrics.h"
#include "notation/song_note.h"
#include "platform/text_encoding.h"
#include "session/open_file.h"
#include "song_writer.h"
#include "temp_dir.h"

namespace ql {
namespace {

struct TSyllable {
  int Verse = 0;  // from 0, as MuseScore counts them
  std::string Syllabic;
  std::string Text;  // UTF-8
  bool operator==(const TSyllable&) const = default;
};

std::string Show(const TSyllable& s) {
  return "verse " + std::to_string(s.Verse) + " " + s.Syllabic + " \"" + s.Text + "\"";
}

// Each staff's syllables, note by note, each note's verses in order.
using TStaffSyllables = std::vector<std::vector<TSyllable>>;

// What the song sings: the n-th syllable of each line on the n-th note that takes one.
TStaffSyllables OurSyllables(const TMusicScore& score) {
  TStaffSyllables staffs(static_cast<std::size_t>(score.StaffCount()));
  for (int s = 0; s < score.StaffCount(); ++s) {
    const TMusicStaff& staff = *score.GetStaff(s);
    if (!staff.Lyrics) continue;
    int takers = 0;
    for (int i = 1; i < staff.LastIndex(); ++i) {
      const TNotatedItem* item = staff.GetItem(i);
      takers += item->IsDurational() && static_cast<const TSongNote*>(item)->TakesLyric();
    }
    std::vector<TSyllable>& sung = staffs[static_cast<std::size_t>(s)];
    for (int n = 0; n < takers; ++n) {
      for (int line = 0; line < staff.Lyrics->LineCount(); ++line) {
        TLyricCursor cursor;
        cursor.AttachLine(staff.Lyrics->GetLine(line), n);
        if (!cursor.HasSyllable()) continue;
        TLyricCursor next = cursor;
        next.NextSyllable();
        const bool joinedBefore = cursor.SyllableSeparator() == kSyllableHyphen;
        const bool joinedAfter = next.HasSyllable() && next.SyllableSeparator() == kSyllableHyphen;
        sung.push_back(
            {line,
             joinedBefore ? (joinedAfter ? "middle" : "end") : (joinedAfter ? "begin" : "single"),
             TextToUtf8(cursor.SyllableText())});
      }
    }
  }
  return staffs;
}

// Every text inside e, its children's included (MuseScore keeps formatting as elements).
std::string AllText(const tinyxml2::XMLNode* e) {
  std::string text;
  for (const tinyxml2::XMLNode* child = e->FirstChild(); child; child = child->NextSibling())
    text += child->ToText() ? child->Value() : AllText(child);
  return text;
}

// MuseScore's syllables: the <Lyrics> of each <Staff> of the score, in note order. A missing
// <no> is verse 0, a missing <syllabic> a single syllable.
TStaffSyllables MuseScoreSyllables(const tinyxml2::XMLDocument& mscx) {
  TStaffSyllables staffs;
  const tinyxml2::XMLElement* score =
      mscx.RootElement() ? mscx.RootElement()->FirstChildElement("Score") : nullptr;
  if (!score) return staffs;
  for (const auto* staff = score->FirstChildElement("Staff"); staff;
       staff = staff->NextSiblingElement("Staff")) {
    std::vector<TSyllable>& sung = staffs.emplace_back();
    for (const auto* measure = staff->FirstChildElement("Measure"); measure;
         measure = measure->NextSiblingElement("Measure")) {
      for (const auto* voice = measure->FirstChildElement("voice"); voice;
           voice = voice->NextSiblingElement("voice")) {
        for (const auto* item = voice->FirstChildElement(); item;
             item = item->NextSiblingElement()) {
          const std::size_t first = sung.size();
          for (const auto* lyric = item->FirstChildElement("Lyrics"); lyric;
               lyric = lyric->NextSiblingElement("Lyrics")) {
            TSyllable s;
            if (const auto* no = lyric->FirstChildElement("no")) s.Verse = no->IntText(0);
            const auto* syllabic = lyric->FirstChildElement("syllabic");
            s.Syllabic = syllabic && syllabic->GetText() ? syllabic->GetText() : "single";
            if (const auto* text = lyric->FirstChildElement("text")) s.Text = AllText(text);
            sung.push_back(s);
          }
          std::stable_sort(
              sung.begin() + static_cast<std::ptrdiff_t>(first), sung.end(),
              [](const TSyllable& a, const TSyllable& b) { return a.Verse < b.Verse; });
        }
      }
    }
  }
  return staffs;
}

struct TLyricTrip {
  bool Converted = false;
  std::string Output;
  int Ours = 0;
  int Theirs = 0;
  std::string Difference;  // empty when equal
};

TLyricTrip LyricRoundTrip(const std::string& song) {
  TLyricTrip trip;
  const test::TTempDir dir;
  TOpenedFile opened = OpenFile(song, TOpenRequest{});
  if (!opened.Opened() || !opened.Score) return trip;
  const std::string xml = dir.File("song.musicxml");
  const std::string mscx = dir.File("song.mscx");
  std::string error;
  if (!WriteMusicXmlFile(*opened.Score, xml, error)) return trip;
  const test::TRun run = test::RunMuseScore(dir, xml, mscx);
  trip.Output = run.Out + run.Err;
  tinyxml2::XMLDocument doc;
  trip.Converted = run.Exit == 0 && doc.LoadFile(mscx.c_str()) == tinyxml2::XML_SUCCESS;
  if (!trip.Converted) return trip;
  const TStaffSyllables ours = OurSyllables(*opened.Score);
  const TStaffSyllables theirs = MuseScoreSyllables(doc);
  for (const auto& staff : ours) trip.Ours += static_cast<int>(staff.size());
  for (const auto& staff : theirs) trip.Theirs += static_cast<int>(staff.size());
  if (ours.size() != theirs.size()) {
    trip.Difference =
        std::to_string(ours.size()) + " staffs, MuseScore's " + std::to_string(theirs.size());
    return trip;
  }
  for (std::size_t s = 0; s < ours.size() && trip.Difference.empty(); ++s) {
    const std::size_t common = std::min(ours[s].size(), theirs[s].size());
    for (std::size_t i = 0; i < common && trip.Difference.empty(); ++i)
      if (!(ours[s][i] == theirs[s][i]))
        trip.Difference = "staff " + std::to_string(s + 1) + " syllable " + std::to_string(i + 1) +
                          ": ours " + Show(ours[s][i]) + ", MuseScore's " + Show(theirs[s][i]);
    if (trip.Difference.empty() && ours[s].size() != theirs[s].size())
      trip.Difference = "staff " + std::to_string(s + 1) + ": " + std::to_string(ours[s].size()) +
                        " syllables, MuseScore's " + std::to_string(theirs[s].size());
  }
  return trip;
}

void CheckLyrics(const std::string& name, const std::string& song) {
  const TLyricTrip trip = LyricRoundTrip(song);
  std::printf("%s: syllables %d, MuseScore's %d, %s\n", name.c_str(), trip.Ours, trip.Theirs,
              trip.Difference.empty() ? "equal" : trip.Difference.c_str());
  ASSERT_TRUE(trip.Converted) << trip.Output;
  EXPECT_GT(trip.Ours, 0);
  EXPECT_EQ(trip.Difference, "");
}

TEST(MusicXmlLyricsInMuseScore, ExamplesReadBackAsSung) {
  if (!test::MuseScoreInstalled()) GTEST_SKIP() << "mscore3 is not installed";
  for (const char* song :
       {"old-hundredth.qlc", "old-hundredth-compressed.qlc", "evening-canon.qlc"}) {
    SCOPED_TRACE(song);
    CheckLyrics(song, std::string(QL_EXAMPLES_DIR) + "/" + song);
  }
}

// Two verses of words, some of several syllables, over mixed music: tied and slurred notes,
// grace notes, rests and chords decide which notes take a syllable. Text in the song's
// Windows-1252 ("Kyrië", curly quotes) must arrive as the same characters.
test::Bytes VerseImage(int verse, int syllables) {
  static const std::vector<std::vector<std::string>> kWords = {
      {"Ky", "ri", "\xEB"}, {"e"},  {"\x93le", "i", "son\x94"}, {"A", "men"},
      {"glo", "ri", "a"},   {"in"}, {"ex", "cel", "sis"}};
  std::vector<std::pair<int, std::string>> line;
  for (std::size_t word = static_cast<std::size_t>(verse);
       static_cast<int>(line.size()) < syllables; ++word) {
    const auto& parts = kWords[word % kWords.size()];
    for (std::size_t p = 0; p < parts.size(); ++p)
      line.emplace_back(
          line.empty() ? kSyllableFirst : (p == 0 ? kSyllableNewWord : kSyllableHyphen), parts[p]);
  }
  return test::LyricLineImage(line);
}

TEST(MusicXmlLyricsInMuseScore, SongsOfEveryRevisionReadBackAsSung) {
  if (!test::MuseScoreInstalled()) GTEST_SKIP() << "mscore3 is not installed";
  const test::TTempDir dir;
  for (int revision : {4, 7, 10, 12, 14, 15}) {
    SCOPED_TRACE("revision " + std::to_string(revision));
    test::TSongSpec song;
    song.Revision = revision;
    for (unsigned seed : {1u, 2u}) {
      test::TStaffSpec staff;
      staff.Name = "Staff " + std::to_string(seed);
      staff.Items = test::MixedItems(revision, 300, seed, {.TiesEndOnNextNote = true});
      staff.HasLyrics = 1;
      // The second staff's line runs out before its notes do.
      staff.LyricsRecord = test::LyricsRecord(
          revision, {VerseImage(0, seed == 1 ? 400 : 60), VerseImage(3, seed == 1 ? 400 : 30)});
      song.Staffs.push_back(staff);
    }
    const std::string path = dir.File("rev" + std::to_string(revision) + ".qlc");
    test::WriteFile(path, test::WriteSong(song));
    CheckLyrics("revision " + std::to_string(revision), path);
  }
}

}  // namespace
}  // namespace ql
