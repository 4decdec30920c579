#include "export/musicxml/writer_steps.h"
#include "export/musicxml/xml_text.h"

namespace ql::musicxml {

TLyricLines::TLyricLines(const TMusicStaff& staff) : Lyrics(staff.Lyrics.get()) {
  if (!Lyrics) return;
  Cursors.resize(static_cast<std::size_t>(Lyrics->LineCount()));
  for (int line = 0; line < Lyrics->LineCount(); ++line)
    Cursors[static_cast<std::size_t>(line)].AttachLine(Lyrics->GetLine(line), 0);
}

std::vector<TLyricSpec> TLyricLines::At(int syllable, bool nextTakesNone) {
  std::vector<TLyricSpec> lyrics;
  for (std::size_t line = 0; line < Cursors.size(); ++line) {
    // The items ask in order, so each cursor only ever moves forward.
    TLyricCursor& cursor = Cursors[line];
    cursor.MoveToSyllable(syllable);
    if (!cursor.HasSyllable() || cursor.SyllableNumber() != syllable) continue;
    const bool joinedBefore = cursor.SyllableSeparator() == kSyllableHyphen;
    TLyricCursor next = cursor;
    next.NextSyllable();
    const bool joinedAfter = next.HasSyllable() && next.SyllableSeparator() == kSyllableHyphen;
    TLyricSpec lyric;
    lyric.Number = static_cast<int>(line) + 1;
    lyric.Syllabic =
        joinedBefore ? (joinedAfter ? "middle" : "end") : (joinedAfter ? "begin" : "single");
    lyric.Text = XmlText(cursor.SyllableText());
    // A word's last syllable sung on through the tied or slurred notes after it.
    lyric.Extend = !joinedAfter && nextTakesNone;
    lyrics.push_back(std::move(lyric));
  }
  return lyrics;
}

}  // namespace ql::musicxml
