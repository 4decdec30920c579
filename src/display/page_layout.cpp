// Stacking systems into pages: each system is measured by drawing it into a context that
// keeps only the box its marks cover, so that a label, a lyric line or a slur that reaches
// far moves the next system down rather than into it.
#include "display/page_layout.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "display/bounds_draw_context.h"
#include "display/music_fonts.h"
#include "display/score_layout.h"
#include "display/score_view_state.h"
#include "display/staff_colors.h"
#include "notation/score.h"

namespace ql {

namespace {

// The margin on every side, in tenths of a millimetre.
constexpr int kMarginTenthsMm = 150;
// Where a bar number stands above its staff: four and a half spaces above the middle line.
constexpr int kBarNumberPosition = -9;
// The clear space between the marks of two systems, in staff spaces.
constexpr int kSystemGap = 4;

int FromTenthsMm(int tenths) {
  return (tenths * TPageSetup::kPageDpi + 127) / 254;
}

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

// A header line as the page shows it: one line, control characters as spaces, the spaces
// around it gone.
std::string HeaderText(const char* stored, std::size_t size) {
  std::string text(stored, strnlen(stored, size));
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The height a line of text in the painter's font takes on the page.
int LineHeight(const TMusicFonts& painter, int font) {
  return std::abs(painter.TextFonts[font].Height) * 13 / 10 + 1;
}

struct THeaderLines {
  std::string Title;
  std::string Author;
  std::string Copyright1;
  std::string Copyright2;
};

THeaderLines HeaderLinesOf(const TMusicScore& score) {
  return {HeaderText(score.Title, sizeof score.Title),
          HeaderText(score.Author, sizeof score.Author),
          HeaderText(score.Copyright1, sizeof score.Copyright1),
          HeaderText(score.Copyright2, sizeof score.Copyright2)};
}

// Where page 1's systems may start and must end.
int FirstPageTop(const TMusicFonts& painter, const TPageSetup& setup, const THeaderLines& lines) {
  int y = setup.Margin;
  if (!lines.Title.empty()) y += LineHeight(painter, kFontPageTitle);
  if (!lines.Author.empty()) y += LineHeight(painter, kFontPageText);
  return y + (y > setup.Margin ? 2 * painter.Space : 0);
}

int FirstPageBottom(const TMusicFonts& painter, const TPageSetup& setup,
                    const THeaderLines& lines) {
  int y = setup.Height - setup.Margin;
  for (const std::string* line : {&lines.Copyright1, &lines.Copyright2})
    if (!line->empty()) y -= LineHeight(painter, kFontPageSmallText);
  return y;
}

// The system drawn with its left edge at x and its origin at y: the line, and above it the
// number of its first bar.
void DrawSystem(TScoreViewState& view, const TSystemSpan& span, int x, int y, int width,
                TDrawContext& draw) {
  const int lineX = view.XOffset;
  view.XOffset += x;
  view.YOffset = y;
  view.Paint(draw, TClip{x, x + width});
  view.XOffset = lineX;
  if (!span.ShowsFirstBar || view.ShownStaffCount() == 0) return;
  TMusicFonts& painter = *view.Painter;
  const int style =
      view.Score->MeasureNumberStyle != 0 ? view.Score->MeasureNumberStyle : kBarNumberPlain;
  painter.BeginDrawing(draw);
  const TStaffDrawInfo& top = view.DrawInfo->Shown(0);
  painter.StaffOrigin = y + top.StaffY;
  painter.SelectColor(top.StaffColorIndex());
  const int half = painter.BarNumberWidth(style, span.FirstBar) / 2;
  painter.DrawBarNumber(x + view.DrawInfo->CourtesyStavesX + half, kBarNumberPosition, style,
                        span.FirstBar);
  painter.EndDrawing();
}

void DrawText(TDrawContext& draw, const TFontDesc& font, int x, int y, const std::string& text) {
  if (text.empty()) return;
  draw.SelectFont(font);
  draw.SetTextColor(Rgb(0, 0, 0));
  draw.SetTextAlign(TTextAlign::LeftTop);
  draw.TextOut(x, y, text);
}

}  // namespace

std::optional<TPageSetup> PageSetupFor(std::string_view paper, bool landscape) {
  const std::string name = Lowered(paper);
  TPageSetup setup;
  if (name == "a4") {
    setup.Width = FromTenthsMm(2100);
    setup.Height = FromTenthsMm(2970);
  } else if (name == "letter") {
    setup.Width = 85 * TPageSetup::kPageDpi / 10;
    setup.Height = 11 * TPageSetup::kPageDpi;
  } else {
    return std::nullopt;
  }
  if (landscape) std::swap(setup.Width, setup.Height);
  setup.Margin = FromTenthsMm(kMarginTenthsMm);
  return setup;
}

namespace {

// The box a system's marks cover, from its origin at the left of the text width.
TRect MeasureSystem(TScoreViewState& view, const TSystemSpan& span, int width,
                    TDrawContext& measure, const TInkTrimmer& trim) {
  ShowSystem(view, span, width);
  const TSystemPaint paint = [&](TDrawContext& draw) { DrawSystem(view, span, 0, 0, width, draw); };
  TBoundsDrawContext bounds(measure, false);
  paint(bounds);
  TRect ink = bounds.Take();
  // The measure's box may fall short of a glyph's far edge by a little; the trimmer looks a
  // little beyond it.
  const int slack = 2 * view.Painter->Space;
  if (trim && ink.Bottom > ink.Top)
    ink = trim({ink.Left - slack, ink.Top - slack, ink.Right + slack, ink.Bottom + slack}, paint);
  if (ink.Bottom <= ink.Top) ink = TRect{0, 0, width, view.DrawInfo->TotalHeight};
  return ink;
}

// The systems measured and stacked from firstTop down, onto a new page whenever one does not
// fit above the page's bottom (firstBottom on page 1); paged false keeps them on one page.
TPagedScore StackSystems(TScoreViewState& view, const TPageSetup& setup, int firstTop,
                         int firstBottom, bool paged, TDrawContext& measure,
                         const TInkTrimmer& trim) {
  TPagedScore pages;
  pages.Setup = setup;
  const int width = setup.TextWidth();
  UseOwnSpace(view);
  const int ownSpace = view.Painter->Space;
  int page = 0;
  int y = firstTop;
  std::vector<TSystemSpan> spans = BreakIntoSystems(view, width);
  // Staffs stacked taller than a page are drawn smaller throughout, so that a system fits on
  // one and holds as many bars as its width allows at that size.
  if (paged && !spans.empty()) {
    const int room = firstBottom - firstTop;
    const TRect first = MeasureSystem(view, spans.front(), width, measure, trim);
    if (first.Bottom - first.Top > room) {
      const long long fitting =
          static_cast<long long>(ownSpace) * room / std::max(1, first.Bottom - first.Top);
      spans = BreakIntoSystems(
          view, width, std::max<int>(TMusicFonts::kMinSpace, static_cast<int>(fitting) & ~1));
    }
  }
  for (TSystemSpan span : spans) {
    TRect ink = MeasureSystem(view, span, width, measure, trim);
    // A system still taller than its page is drawn smaller, as a bar too wide for it is.
    const int room =
        pages.Systems.empty() ? firstBottom - firstTop : setup.Height - 2 * setup.Margin;
    while (paged && ink.Bottom - ink.Top > room && span.Space > TMusicFonts::kMinSpace) {
      const int fitting = static_cast<int>(static_cast<long long>(span.Space) * room /
                                           std::max(1, ink.Bottom - ink.Top));
      span.Space = std::max(TMusicFonts::kMinSpace, std::min(span.Space - 2, fitting & ~1));
      ink = MeasureSystem(view, span, width, measure, trim);
    }
    const int bottom = page == 0 ? firstBottom : setup.Height - setup.Margin;
    const bool pageHasSystems = !pages.Systems.empty() && pages.Systems.back().Page == page;
    if (paged && pageHasSystems && y + ink.Bottom - ink.Top > bottom) {
      ++page;
      y = setup.Margin;
    }
    pages.Systems.push_back({span, page, y - ink.Top, ink});
    y += ink.Bottom - ink.Top + kSystemGap * ownSpace;
  }
  UseOwnSpace(view);
  pages.PageCount = page + 1;
  pages.Height = y - kSystemGap * ownSpace + setup.Margin;
  return pages;
}

}  // namespace

TPagedScore LayOutPages(TScoreViewState& view, const TPageSetup& setup, TDrawContext& measure,
                        const TInkTrimmer& trim, int firstNumber) {
  UseOwnSpace(view);
  // Pages that follow others' carry no header lines: those stand once, on page 1.
  const THeaderLines lines = firstNumber == 1 ? HeaderLinesOf(*view.Score) : THeaderLines{};
  TPagedScore pages =
      StackSystems(view, setup, FirstPageTop(*view.Painter, setup, lines),
                   FirstPageBottom(*view.Painter, setup, lines), true, measure, trim);
  pages.FirstNumber = firstNumber;
  return pages;
}

TPagedScore LayOutWrapped(TScoreViewState& view, int width, int margin, TDrawContext& measure,
                          const TInkTrimmer& trim) {
  TPageSetup endless;
  endless.Width = width;
  endless.Margin = margin;
  endless.Height = 0;
  return StackSystems(view, endless, margin, 0, false, measure, trim);
}

void PaintPlacedSystem(TScoreViewState& view, const TPagedScore& pages, const TPlacedSystem& placed,
                       int dy, TDrawContext& draw) {
  ShowSystem(view, placed.Span, pages.Setup.TextWidth());
  DrawSystem(view, placed.Span, pages.Setup.Margin, placed.Y + dy, pages.Setup.TextWidth(), draw);
}

void ShowPlacedSystem(TScoreViewState& view, const TPagedScore& pages,
                      const TPlacedSystem& placed) {
  ShowSystem(view, placed.Span, pages.Setup.TextWidth());
  view.XOffset += pages.Setup.Margin;
  view.YOffset = placed.Y;
}

void PaintPage(TScoreViewState& view, const TPagedScore& pages, int page, TDrawContext& draw) {
  UseOwnSpace(view);
  const TPageSetup& setup = pages.Setup;
  const TMusicFonts& painter = *view.Painter;
  const THeaderLines lines = HeaderLinesOf(*view.Score);
  const auto width = [&](int font, const std::string& text) {
    return view.Painter->TextWidth(font, text);
  };
  const auto centred = [&](int font, int y, const std::string& text) {
    DrawText(draw, painter.TextFonts[font], (setup.Width - width(font, text)) / 2, y, text);
  };
  const bool first = page == 0 && pages.FirstNumber == 1;
  if (first) {
    int y = setup.Margin;
    if (!lines.Title.empty()) {
      centred(kFontPageTitle, y, lines.Title);
      y += LineHeight(painter, kFontPageTitle);
    }
    const int right = setup.Width - setup.Margin;
    DrawText(draw, painter.TextFonts[kFontPageText], right - width(kFontPageText, lines.Author), y,
             lines.Author);
    int bottom = setup.Height - setup.Margin;
    for (const std::string* line : {&lines.Copyright2, &lines.Copyright1}) {
      if (line->empty()) continue;
      bottom -= LineHeight(painter, kFontPageSmallText);
      centred(kFontPageSmallText, bottom, *line);
    }
  } else {
    centred(kFontPageSmallText, setup.Margin / 3, lines.Title);
  }
  const std::string number = std::to_string(pages.FirstNumber + page);
  centred(kFontPageSmallText, setup.Height - setup.Margin * 2 / 3, number);

  for (const TPlacedSystem& placed : pages.Systems) {
    if (placed.Page != page) continue;
    ShowSystem(view, placed.Span, setup.TextWidth());
    DrawSystem(view, placed.Span, setup.Margin, placed.Y, setup.TextWidth(), draw);
  }
  UseOwnSpace(view);
}

}  // namespace ql
