#pragma once

#include <QByteArray>

#include <memory>
#include <string>
#include <vector>

#include "display/page_layout.h"
#include "display/score_view_state.h"
#include "display/staff_colors.h"

class QPrinter;

namespace ql {

class TMusicScore;

// A song laid out on paper as the window prints it and exports it: the groups of its views,
// one after the other, their staffs named, in pages of the paper given, numbered on through
// all of them.
class TPrintedSong {
 public:
  TPrintedSong(TMusicScore& score, const std::vector<std::string>& groups, const TPageSetup& setup);

  int PageCount() const;
  // On the printer's own paper (A4 unless it is Letter), turned as the printer is; false when
  // the printer cannot be painted on.
  bool Print(QPrinter& printer);
  // The pages as a PDF document; empty when it cannot be made.
  QByteArray Pdf();

 private:
  // One group's view and its pages.
  struct TPart {
    TPart(TMusicScore& score, const TStaffColorHandles& colors, const std::string& group);
    TScoreViewState View;
    TPagedScore Pages;
  };

  void LayOut(const TPageSetup& setup);
  void PaintPage(int page, TDrawContext& draw);

  TStaffColorHandles Colors;
  TPageSetup Setup;
  std::vector<std::unique_ptr<TPart>> Parts;
};

// The paper a printer has, as the page layout knows it.
TPageSetup PaperOf(const QPrinter& printer);

}  // namespace ql
