#include <string>

#include "export/musicxml/writer_steps.h"
#include "notation/bar_line.h"
#include "notation/item_types.h"
#include "notation/signatures.h"

namespace ql::musicxml {

namespace {

const TBarLineData* BarAt(const TMusicStaff& staff, int index) {
  const TNotatedItem* item = staff.GetItem(index);
  return item && item->GetItemType() == kBarLineItem ? static_cast<const TBarLineData*>(item)
                                                     : nullptr;
}

int StyleAt(const TMusicStaff& staff, int index) {
  const TBarLineData* bar = BarAt(staff, index);
  return bar ? bar->BarStyle : static_cast<int>(kBarSingle);
}

int SpanDuration(const TMusicStaff& staff, int first, int end) {
  int ticks = 0;
  for (int i = first; i < end; ++i) ticks += staff.GetItem(i)->GetDuration();
  return ticks;
}

std::string EndingNumbers(uint8_t endings) {
  std::string numbers;
  for (int pass = 1; pass <= 7; ++pass) {
    if (!(endings & (1 << (pass - 1)))) continue;
    if (!numbers.empty()) numbers += ", ";
    numbers += std::to_string(pass);
  }
  return numbers;
}

// Where the numbered endings of the staff begin and end, as playback has them: an ending
// runs to the next ending, or to a Double, Section Open or Master Repeat Open bar line (before
// it), or through a Section Close or Master Repeat Close bar line.
void PlanEndings(const TMusicStaff& staff, TStaffBars& bars) {
  const std::vector<TMeasureSpan>& spans = bars.Spans;
  int open = -1;
  const auto close = [&](int measure, bool hook) {
    TEndingMarks& marks = bars.Endings[measure];
    marks.Stop = hook ? "stop" : "discontinue";
    marks.StopNumber = bars.Endings[open].Start;
    open = -1;
  };
  for (int m = 0; m < static_cast<int>(spans.size()); ++m) {
    const TMeasureSpan& span = spans[static_cast<std::size_t>(m)];
    for (int i = span.First; i < span.End; ++i) {
      const TNotatedItem* item = staff.GetItem(i);
      if (item->GetItemType() != kSpecialEndingItem) continue;
      const auto& ending = static_cast<const TSpecialEnding&>(*item);
      if (open >= 0 && open != m) close(m - 1, false);
      if (open < 0) {
        TEndingMarks& marks = bars.Endings[m];
        marks.Start = EndingNumbers(ending.Endings);
        std::string label = ending.Label();
        if (!label.empty() && label[0] == ' ') label.erase(0, 1);
        marks.Text = label;
        open = m;
      }
      break;
    }
    if (open < 0) continue;
    const int style = StyleAt(staff, span.RightBar);
    if (style == kBarSectionClose || style == kBarMasterRepeatClose)
      close(m, true);
    else if (style == kBarDouble || style == kBarSectionOpen || style == kBarMasterRepeatOpen)
      close(m, false);
  }
  if (open >= 0) close(static_cast<int>(spans.size()) - 1, false);
}

}  // namespace

TStaffBars SplitMeasures(const TMusicStaff& staff) {
  std::vector<TMeasureSpan> spans;
  int left = 0;
  for (int i = 1; i <= staff.LastIndex(); ++i) {
    if (staff.GetItem(i)->GetItemType() != kBarLineItem) continue;
    TMeasureSpan span;
    span.First = left + 1;
    span.End = i;
    span.LeftBar = left;
    span.RightBar = i;
    span.Duration = SpanDuration(staff, span.First, span.End);
    spans.push_back(span);
    left = i;
  }
  // A bar with no time in it (bar lines side by side, or signatures alone before the
  // closing bar line) joins its neighbour, so that no measure is empty: its items go to the
  // next bar, or, at the end, to the one before; a closing bar line with a style of its own
  // wins over the staff's plain ending bar.
  std::vector<TMeasureSpan> joined;
  joined.reserve(spans.size());
  for (std::size_t s = 0; s < spans.size(); ++s) {
    TMeasureSpan span = spans[s];
    if (!joined.empty() && joined.back().Duration == 0) {
      span.First = joined.back().First;
      if (StyleAt(staff, span.LeftBar) == kBarSingle) span.LeftBar = joined.back().LeftBar;
      joined.pop_back();
    }
    joined.push_back(span);
  }
  if (joined.size() > 1 && joined.back().Duration == 0) {
    const TMeasureSpan last = joined.back();
    joined.pop_back();
    TMeasureSpan& previous = joined.back();
    previous.End = last.End;
    const TBarLineData* own = BarAt(staff, previous.RightBar);
    if (!own || own->BarStyle == kBarSingle || own->IsOpeningBar())
      previous.RightBar = last.RightBar;
  }
  TStaffBars bars;
  bars.Spans = std::move(joined);
  PlanEndings(staff, bars);
  return bars;
}

void WriteClef(TXml& xml, const TClefData& clef, int staffNumber, bool percussion) {
  xml.OpenElement("clef");
  if (staffNumber > 0) xml.PushAttribute("number", staffNumber);
  if (percussion) {
    TextElement(xml, "sign", "percussion");
  } else {
    static constexpr const char* kSign[4] = {"G", "F", "C", "C"};
    static constexpr int kLine[4] = {2, 4, 3, 4};
    const int type = clef.ClefType & 3;
    TextElement(xml, "sign", kSign[type]);
    NumberElement(xml, "line", kLine[type]);
    if (clef.OctaveShift == kOctaveShiftUp) NumberElement(xml, "clef-octave-change", 1);
    if (clef.OctaveShift == kOctaveShiftDown) NumberElement(xml, "clef-octave-change", -1);
  }
  xml.CloseElement();
}

void WriteKey(TXml& xml, const TKeyData& key, int staffNumber) {
  const unsigned sharps = key.Sharps & 0x7F;
  const unsigned flats = key.Flats & 0x7F;
  const int fifths = TKeyData::KeyValue(sharps, flats);
  // The set a key of that many sharps or flats has; anything else (mixed accidentals, or
  // letters out of their order) is written letter by letter.
  unsigned expected = 0;
  for (int n = 0; n < (fifths < 0 ? -fifths : fifths); ++n)
    expected |= 1u << (fifths > 0 ? TKeyData::kSharpOrder[n] : TKeyData::kFlatOrder[n]);
  const bool traditional =
      fifths >= 0 ? (sharps == expected && flats == 0) : (flats == expected && sharps == 0);
  xml.OpenElement("key");
  if (staffNumber > 0) xml.PushAttribute("number", staffNumber);
  if (traditional) {
    NumberElement(xml, "fifths", fifths);
  } else {
    static constexpr char kStep[7] = {'A', 'B', 'C', 'D', 'E', 'F', 'G'};
    for (int letter = 0; letter < 7; ++letter) {
      const int alter = (sharps >> letter) & 1 ? 1 : ((flats >> letter) & 1 ? -1 : 0);
      if (alter == 0) continue;
      const char step[2] = {kStep[letter], '\0'};
      TextElement(xml, "key-step", step);
      NumberElement(xml, "key-alter", alter);
    }
  }
  xml.CloseElement();
}

void WriteTime(TXml& xml, const TTimeSignatureData& time, int staffNumber) {
  xml.OpenElement("time");
  if (staffNumber > 0) xml.PushAttribute("number", staffNumber);
  // A symbol goes with its own numbers only: a song may hold alla breve over 4/4, which
  // readers refuse, and the numbers are what plays.
  if (time.SignatureStyle == kSignatureCommonTime && time.Beats == 4 && time.BeatValue == 2)
    xml.PushAttribute("symbol", "common");
  if (time.SignatureStyle == kSignatureAllaBreve && time.Beats == 2 && time.BeatValue == 1)
    xml.PushAttribute("symbol", "cut");
  NumberElement(xml, "beats", time.Beats);
  NumberElement(xml, "beat-type", 1 << time.BeatValue);
  xml.CloseElement();
}

namespace {

const char* BarStyleName(const TBarLineData& bar) {
  if (bar.Visibility == kVisibilityNever) return "none";
  switch (bar.BarStyle) {
    case kBarDouble:
      return "light-light";
    case kBarSectionOpen:
    case kBarLocalRepeatOpen:
    case kBarMasterRepeatOpen:
      return "heavy-light";
    case kBarSectionClose:
    case kBarLocalRepeatClose:
    case kBarMasterRepeatClose:
      return "light-heavy";
    default:
      return nullptr;
  }
}

}  // namespace

void WriteLeftBarline(TXml& xml, const TMusicStaff& staff, const TMeasureSpan& span,
                      const TEndingMarks* endings) {
  const TBarLineData* bar = BarAt(staff, span.LeftBar);
  const bool opening = bar && bar->IsOpeningBar();
  const bool ending = endings && !endings->Text.empty();
  if (!opening && !ending) return;
  xml.OpenElement("barline");
  xml.PushAttribute("location", "left");
  TextElement(xml, "bar-style", opening ? BarStyleName(*bar) : "regular");
  if (ending) {
    xml.OpenElement("ending", true);
    xml.PushAttribute("number", endings->Start.c_str());
    xml.PushAttribute("type", "start");
    xml.PushText(endings->Text.c_str());
    xml.CloseElement(true);
  }
  if (opening && bar->BarStyle != kBarSectionOpen) {
    xml.OpenElement("repeat");
    xml.PushAttribute("direction", "forward");
    xml.CloseElement();
  }
  xml.CloseElement();
}

void WriteRightBarline(TXml& xml, const TMusicStaff& staff, const TMeasureSpan& span,
                       const TEndingMarks* endings) {
  const bool ending = endings && !endings->Stop.empty();
  const TBarLineData* bar = BarAt(staff, span.RightBar);
  // An opening bar line is drawn by the bar it opens.
  const char* style = bar && !bar->IsOpeningBar() ? BarStyleName(*bar) : nullptr;
  const bool repeat = bar && (bar->BarStyle == kBarMasterRepeatClose ||
                              (bar->BarStyle == kBarLocalRepeatClose && bar->RepeatCount >= 2));
  if (!style && !repeat && !ending) return;
  xml.OpenElement("barline");
  xml.PushAttribute("location", "right");
  TextElement(xml, "bar-style", style ? style : "regular");
  if (ending) {
    xml.OpenElement("ending");
    xml.PushAttribute("number", endings->StopNumber.c_str());
    xml.PushAttribute("type", endings->Stop.c_str());
    xml.CloseElement();
  }
  if (repeat) {
    xml.OpenElement("repeat");
    xml.PushAttribute("direction", "backward");
    if (bar->BarStyle == kBarLocalRepeatClose) xml.PushAttribute("times", bar->RepeatCount);
    xml.CloseElement();
  }
  xml.CloseElement();
}

}  // namespace ql::musicxml
