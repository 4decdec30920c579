// The bundled examples as the view draws them, at a small, a middle and a large zoom: no
// label runs into a stem, a slur or a bar line, and once the line starts later nothing of
// the music shows over its courtesy header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "clipping_recorder.h"
#include "display/music_fonts.h"
#include "display/score_view_state.h"
#include "display/staff_colors.h"
#include "notation/expressions.h"
#include "notation/score.h"
#include "songfile/song_reader.h"

namespace ql {
namespace {

using test::TClippingRecorder;
using test::TDrawOp;

const std::string kExamples = QL_EXAMPLES_DIR;
const char* const kSongs[] = {"little-etude.qlc", "evening-canon.qlc", "old-hundredth.qlc",
                              "repeats-and-signs.qlc"};
const int kSpaces[] = {8, 12, 20};
// Starts of the view in the middle of bars, on a beat and on a bar line.
const int kLaterStarts[] = {400, 768, 1000, 1536, 3000};

std::vector<std::string> Groups(const TMusicScore& score) {
  std::vector<std::string> names;
  for (const auto& staff : score.Staffs) {
    const std::string name(staff->GroupName, strnlen(staff->GroupName, sizeof staff->GroupName));
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

bool Meets(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

std::string Where(const TRect& box) {
  return "(" + std::to_string(box.Left) + ", " + std::to_string(box.Top) + ")-(" +
         std::to_string(box.Right) + ", " + std::to_string(box.Bottom) + ")";
}

// One group of an example shown as the render command shows it, drawn into a recorder.
struct TShownExample {
  test::TRecordingDrawDevice Device;
  std::unique_ptr<TMusicScore> Score;
  TStaffColorHandles Colors;
  std::unique_ptr<TScoreViewState> View;
  std::unique_ptr<TClippingRecorder> Draw;
  int Space = 0;

  bool Open(const std::string& song, const std::string& group, int space) {
    TLoadInfo info;
    Score = LoadSong((kExamples + "/" + song).c_str(), info);
    if (!Score) return false;
    Score->ViewStaffSpace = space;
    Space = space;
    View = std::make_unique<TScoreViewState>(*Score, Colors, 1600, 1000);
    View->StaffLabels = true;
    return View->FillGroup(group);
  }
  void Paint(int ticks) {
    View->MoveLeftEdge(ticks);
    View->Relayout();
    Draw = std::make_unique<TClippingRecorder>(Device.Metrics);
    View->Paint(*Draw, TClip{0, 1600});
  }
  const TRect* Ink(std::size_t op) const { return Draw->Shown[op] ? &*Draw->Shown[op] : nullptr; }

  // What the labels of the shown staffs' expressions are drawn as: their runs of text, in
  // their fonts, and the signs only labels use.
  bool IsLabel(const TDrawOp& op) const {
    if (op.Kind != TDrawOp::TextOut || op.Text.empty()) return false;
    if (op.Font.Face == kMusicFontFace)
      return op.Text.size() == 1 && LabelSigns().count(op.Text[0]) > 0;
    for (int s = 0; s < View->ShownStaffCount(); ++s) {
      const TMusicStaff& staff = *View->DrawInfo->Shown(s).Staff;
      for (int i = 0; i < staff.ItemCount(); ++i) {
        const auto* expression = dynamic_cast<const TNtnGeneralExpression*>(staff.GetItem(i));
        if (expression && op.Font == View->Painter->TextFonts[expression->LabelFont()] &&
            expression->LabelText().find(op.Text) != std::string::npos)
          return true;
      }
    }
    return false;
  }
  static const std::set<char>& LabelSigns() {
    static const std::set<char> signs = [] {
      std::set<char> chars;
      for (const int glyph : {kGlyphSmallEighth, kGlyphSmallQuarter, kGlyphSmallHalf,
                              kGlyphPedalDown, kGlyphPedalUp, kGlyphSegno, kGlyphCoda})
        chars.insert(kGlyphChars[glyph]);
      return chars;
    }();
    return signs;
  }
  bool IsSmallNote(const TDrawOp& op) const {
    return op.Kind == TDrawOp::TextOut && op.Font.Face == kMusicFontFace && op.Text.size() == 1 &&
           (op.Text[0] == kGlyphChars[kGlyphSmallEighth] ||
            op.Text[0] == kGlyphChars[kGlyphSmallQuarter] ||
            op.Text[0] == kGlyphChars[kGlyphSmallHalf]);
  }

  // The labels whose box meets a vertical stroke (a stem or a bar line) or the curve of a
  // slur or tie. The stem of a tempo mark's own note is part of its label.
  std::vector<std::string> LabelsMeetingMarks(int* labelCount = nullptr) const {
    std::vector<std::size_t> labels;
    std::vector<TRect> ownStems;
    for (std::size_t i = 0; i < Draw->Ops.size(); ++i) {
      if (!Ink(i)) continue;
      if (IsLabel(Draw->Ops[i])) labels.push_back(i);
      if (IsSmallNote(Draw->Ops[i]))
        ownStems.push_back(
            {Ink(i)->Left - 1, Ink(i)->Top - 4 * Space, Ink(i)->Right + 2, Ink(i)->Bottom + Space});
    }
    if (labelCount) *labelCount += static_cast<int>(labels.size());
    std::vector<std::string> found;
    for (std::size_t i = 0; i < Draw->Ops.size(); ++i) {
      const TDrawOp& op = Draw->Ops[i];
      const TRect* ink = Ink(i);
      if (!ink) continue;
      const bool stroke = op.Kind == TDrawOp::Line && op.X1 == op.X2 && op.Y1 != op.Y2;
      if (!stroke && op.Kind != TDrawOp::Arc) continue;
      if (stroke && std::any_of(ownStems.begin(), ownStems.end(),
                                [&](const TRect& own) { return Meets(own, *ink); }))
        continue;
      for (const std::size_t l : labels) {
        const TRect label = LabelBox(l);
        const bool meets = stroke ? Meets(label, {ink->Left - (op.Pen.Width - 1) / 2, ink->Top,
                                                  ink->Right + op.Pen.Width / 2, ink->Bottom})
                                  : ArcMeets(op, label);
        if (meets)
          found.push_back("'" + Draw->Ops[l].Text + "' " + Where(label) + " meets " +
                          (stroke ? "a stroke " : "an arc ") + Where(*ink));
      }
    }
    return found;
  }
  // A text label's box is its cell. A sign's is the cell cut to what stands above its
  // baseline, no higher than signs reach: the cell of the recorder's music font is five
  // spaces high, far more than the ink of any label's sign.
  TRect LabelBox(std::size_t op) const {
    TRect box = *Ink(op);
    if (Draw->Ops[op].Font.Face != kMusicFontFace) return box;
    box.Bottom = std::min(box.Bottom, Draw->Ops[op].Y1);
    box.Top = std::max(box.Top, Draw->Ops[op].Y1 - 3 * Space);
    return box;
  }
  // Whether the drawn part of the arc (counter-clockwise from its start to its end, as the
  // context draws arcs) passes through the box.
  static bool ArcMeets(const TDrawOp& arc, const TRect& box) {
    const double cx = (arc.Box.Left + arc.Box.Right) / 2.0;
    const double cy = (arc.Box.Top + arc.Box.Bottom) / 2.0;
    const double rx = (arc.Box.Right - arc.Box.Left) / 2.0;
    const double ry = (arc.Box.Bottom - arc.Box.Top) / 2.0;
    const double from = std::atan2(cy - arc.Start.Y, arc.Start.X - cx);
    double to = std::atan2(cy - arc.End.Y, arc.End.X - cx);
    if (to <= from) to += 2 * M_PI;
    for (int step = 0; step <= 64; ++step) {
      const double t = from + (to - from) * step / 64;
      const double x = cx + rx * std::cos(t);
      const double y = cy - ry * std::sin(t);
      if (x > box.Left && x < box.Right && y > box.Top && y < box.Bottom) return true;
    }
    return false;
  }

  // The marks other than the header's own whose ink shows left of where the header's signs
  // end: its clefs, keys and time signatures, its labels, the staff lines and the staves'
  // opening it draws.
  std::vector<std::string> OverTheHeader() const {
    const TScoreDrawInfo& line = *View->DrawInfo;
    const int headerRight = line.CourtesyWidth - Space;
    std::vector<std::string> found;
    for (std::size_t i = 0; i < Draw->Ops.size(); ++i) {
      const TDrawOp& op = Draw->Ops[i];
      const TRect* ink = Ink(i);
      if (!ink || ink->Left >= headerRight || IsHeaderMark(op, *ink)) continue;
      found.push_back("kind " + std::to_string(op.Kind) + " '" + op.Text + "' " + Where(*ink));
    }
    return found;
  }
  bool IsHeaderMark(const TDrawOp& op, const TRect& ink) const {
    const TScoreDrawInfo& line = *View->DrawInfo;
    if (op.Kind == TDrawOp::TextOut) {
      if (op.Font.Face != kMusicFontFace) return true;  // the staffs' names and numbers
      for (const int glyph :
           {kGlyphTrebleClef, kGlyphBassClef, kGlyphCClef, kGlyphPercussionClef, kGlyphSharp,
            kGlyphFlat, kGlyphNatural, kGlyphOctave8, kGlyphCommonTime, kGlyphCutTime})
        if (op.Text.size() == 1 && op.Text[0] == kGlyphChars[glyph]) return true;
      return op.Text.find_first_not_of("0123456789") == std::string::npos;  // time digits
    }
    if (op.Kind == TDrawOp::Line && op.Y1 == op.Y2) return true;  // staff lines
    if (op.Kind == TDrawOp::Arc) return ink.Left < line.CourtesyStavesX;
    return op.Kind == TDrawOp::Line && ink.Right <= line.CourtesySignsX;
  }
};

TEST(ExamplesEngravingTest, NoLabelMeetsAStemASlurOrABarLine) {
  int labels = 0;
  for (const char* song : kSongs) {
    TShownExample probe;
    ASSERT_TRUE(probe.Open(song, "", 8) || probe.Score) << song;
    for (const std::string& group : Groups(*probe.Score))
      for (const int space : kSpaces) {
        SCOPED_TRACE(std::string(song) + " " + group + " at space " + std::to_string(space));
        TShownExample shown;
        ASSERT_TRUE(shown.Open(song, group, space));
        shown.Paint(0);
        int drawn = 0;
        EXPECT_EQ(shown.LabelsMeetingMarks(&drawn), std::vector<std::string>{});
        labels += drawn;
      }
  }
  // "Ped.", "mp", "con brio", the tempo marks, "D.S. al Coda" and the others were looked at.
  EXPECT_GE(labels, 3 * 12);
}

TEST(ExamplesEngravingTest, NothingShowsOverTheCourtesyHeader) {
  int headers = 0;
  for (const char* song : kSongs) {
    TShownExample probe;
    ASSERT_TRUE(probe.Open(song, "", 8) || probe.Score) << song;
    for (const std::string& group : Groups(*probe.Score))
      for (const int space : kSpaces)
        for (const int ticks : kLaterStarts) {
          SCOPED_TRACE(std::string(song) + " " + group + " at space " + std::to_string(space) +
                       " from " + std::to_string(ticks));
          TShownExample shown;
          ASSERT_TRUE(shown.Open(song, group, space));
          shown.Paint(ticks);
          if (shown.View->DrawInfo->CourtesyWidth == 0) continue;  // the song is over
          ++headers;
          EXPECT_EQ(shown.OverTheHeader(), std::vector<std::string>{});
        }
  }
  EXPECT_GE(headers, 3 * 4 * 3);
}

}  // namespace
}  // namespace ql
