// Triplets: the items of a span that stand at its quarters for its thirds take their
// triplet lengths.
#include <algorithm>

#include "import/durations.h"
#include "import/format_steps.h"
#include "import/staff_utilities.h"
#include "notation/staff.h"

namespace ql {

namespace {

bool Timed(const TNotatedItem& item) {
  return item.IsDurational() && item.GetDuration() > 0;
}

int CodeOfLength(int ticks) {
  for (int code = kDurationWhole; code <= kDurationSixtyfourth; ++code)
    if (DurationCodeTicks(code) == ticks) return code;
  return -1;
}

// Where an item from start to end must be cut so that each span is either wholly inside one
// piece or made of pieces that lie inside it.
long long NextCut(const TTripletSpans& spans, std::size_t& next, long long start, long long end) {
  while (next < spans.size() && spans[next].Start + spans[next].Length <= start) ++next;
  for (std::size_t k = next; k < spans.size() && spans[k].Start < end; ++k) {
    const TTripletSpan& span = spans[k];
    const long long spanEnd = span.Start + span.Length;
    if (span.Start > start) {
      if (spanEnd > end) return span.Start;  // the item ends inside the span
      continue;                              // the span lies wholly inside the item
    }
    if (start > span.Start && spanEnd < end) return spanEnd;  // it starts inside, ends past
  }
  return end;
}

TItemList SplitAtEdges(TItemList old, const TTripletSpans& spans) {
  TItemList out;
  out.reserve(old.size() + old.size() / 8 + 4);
  long long time = 0;
  std::size_t next = 0;
  for (auto& item : old) {
    if (!Timed(*item)) {
      out.push_back(std::move(item));
      continue;
    }
    long long start = time;
    const long long end = time + item->GetDuration();
    time = end;
    bool cut = false;
    // Near the staff's limit an item stays whole, and the spans it reaches keep their
    // stand-in lengths.
    for (long long at = NextCut(spans, next, start, end);
         at < end && out.size() + 8 < static_cast<std::size_t>(kFormattedStaffLimit);
         at = NextCut(spans, next, start, end)) {
      AppendContinuations(out, *item, static_cast<int>(at - start));
      start = at;
      cut = true;
    }
    if (cut)
      AppendResized(out, std::move(item), static_cast<int>(end - start));
    else
      out.push_back(std::move(item));
  }
  return out;
}

// The third (0 to 3) that a time at offset ticks into a span stands for; -1 for none.
int ThirdOf(long long offset, int length) {
  if (offset * 4 % length != 0) return -1;
  const long long quarter = offset * 4 / length;
  if (quarter == 4) return 3;
  return quarter >= 0 && quarter < 3 ? static_cast<int>(quarter) : -1;
}

struct TPiece {
  std::size_t Index;
  int From;
  int To;
};

// Rewrites items[begin, end), the items that start in the span, into out.
void WriteSpan(TItemList& items, std::size_t begin, std::size_t end, long long start,
               const TTripletSpan& span, TItemList& out) {
  std::vector<TPiece> pieces;
  long long time = start;
  bool readable = CodeOfLength(span.Length) > kDurationWhole;
  for (std::size_t i = begin; i < end && readable; ++i) {
    if (!Timed(*items[i])) continue;
    const int from = ThirdOf(time - span.Start, span.Length);
    time += items[i]->GetDuration();
    const int to = ThirdOf(time - span.Start, span.Length);
    readable = from >= 0 && to > from;
    // The piece before, when this one carries on what it sounds, becomes part of this one.
    if (!pieces.empty() && pieces.back().Index + 1 == i && Continues(*items[i - 1], *items[i]))
      pieces.back() = {i, pieces.back().From, to};
    else
      pieces.push_back({i, from, to});
  }
  readable = readable && !pieces.empty() && pieces.back().To == 3;
  if (!readable || pieces.size() == 1) {
    // Not the stand-ins this step expects, or one item over the whole span: kept as it is.
    for (std::size_t i = begin; i < end; ++i) out.push_back(std::move(items[i]));
    return;
  }
  const int code = CodeOfLength(span.Length);
  std::size_t piece = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (!Timed(*items[i])) {
      out.push_back(std::move(items[i]));
      continue;
    }
    if (piece == pieces.size() || pieces[piece].Index != i) continue;  // joined into a later one
    const TPiece& p = pieces[piece];
    TNotatedItem& item = *items[i];
    // A third is written as half the span's length, two thirds as the whole of it.
    const int written = p.To - p.From == 1 ? code + 1 : code;
    SetItemDuration(item, {DurationCodeTicks(written), written, false});
    static_cast<TSongNote&>(item).SetTripletPart(
        piece == 0 ? kGroupPartFirst
                   : (piece + 1 == pieces.size() ? kGroupPartEnd : kGroupPartMiddle));
    out.push_back(std::move(items[i]));
    ++piece;
  }
}

}  // namespace

void WriteTripletSpans(TMusicStaff& staff, const TTripletSpans& spans) {
  if (spans.empty() || staff.Items.empty()) return;
  TItemList items = SplitAtEdges(std::move(staff.Items), spans);
  TItemList& out = staff.Items;
  out.clear();
  out.reserve(items.size());
  long long time = 0;
  std::size_t next = 0;
  for (std::size_t i = 0; i < items.size();) {
    while (next < spans.size() && spans[next].Start + spans[next].Length <= time) ++next;
    if (!Timed(*items[i]) || next == spans.size() || time < spans[next].Start) {
      if (Timed(*items[i])) time += items[i]->GetDuration();
      out.push_back(std::move(items[i++]));
      continue;
    }
    const TTripletSpan& span = spans[next];
    const long long spanEnd = span.Start + span.Length;
    std::size_t end = i;
    long long t = time;
    while (end < items.size() && t < spanEnd) {
      if (Timed(*items[end])) t += items[end]->GetDuration();
      ++end;
    }
    WriteSpan(items, i, end, time, span, out);
    time = t;
    i = end;
  }
}

}  // namespace ql
