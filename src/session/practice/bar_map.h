#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ql {

class TMusicScore;
class TMusicStaff;

// One bar as the performance passes it: its drawn number and the song position where it
// starts. A bar inside a repeat is passed more than once.
struct TBarPass {
  int Bar = 1;
  int Start = 0;
};

// The bars of a song in the order the performer plays them, repeats and jumps taken as the
// performance takes them. Bar numbers are the drawn ones (the score's first bar number on);
// a song without bar lines is one bar, bar 1.
class TBarMap {
 public:
  // One bar over the whole song.
  TBarMap() = default;
  // The bars of the first staff with a bar line; songLength is where the performance ends
  // (its last event), so that a song whose last bar ends early still ends where it sounds.
  static TBarMap OfScore(const TMusicScore& score, int songLength);
  // A song without notation: one bar.
  static TBarMap Whole(int songLength);

  const std::vector<TBarPass>& Passes() const { return BarPasses; }
  int FirstBar() const { return First; }
  int LastBar() const { return Last; }
  int SongLength() const { return Length; }

  // Where the play order first reaches the bar; none when it never does.
  std::optional<int> FirstStart(int bar) const;
  // The song position range from the first time the play order reaches `from` to the end of
  // the first pass through `to` after it; an error text when there is no such range.
  struct TRange {
    int Start = 0;
    int End = 0;
  };
  std::optional<TRange> Range(int from, int to, std::string* error) const;
  // The drawn number of the bar being played at a song position.
  int BarAt(int ticks) const;

 private:
  std::vector<TBarPass> BarPasses{{1, 0}};
  int First = 1;
  int Last = 1;
  int Length = 0;
};

// Where the play order first reaches a place of a staff given in the staff's own order of
// items (as a click on a view names it): that place in the first pass through its bar. None
// when the play order never reaches the bar.
std::optional<int> FirstPlayTicks(const TBarMap& bars, const TMusicStaff& staff, int firstBar,
                                  int staffTicks);

}  // namespace ql
