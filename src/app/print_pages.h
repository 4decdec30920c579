#pragma once

#include <QByteArray>

#include <string>

#include "display/page_layout.h"
#include "display/score_view_state.h"
#include "display/staff_colors.h"

class QPrinter;

namespace ql {

class TMusicScore;

// A song laid out on paper as the window prints it and exports it: one staff group, its staffs
// named, in pages of the paper given.
class TPrintedSong {
 public:
  TPrintedSong(TMusicScore& score, const std::string& group, const TPageSetup& setup);

  int PageCount() const { return Pages.PageCount; }
  // On the printer's own paper (A4 unless it is Letter), turned as the printer is; false when
  // the printer cannot be painted on.
  bool Print(QPrinter& printer);
  // The pages as a PDF document; empty when it cannot be made.
  QByteArray Pdf();

 private:
  void LayOut(const TPageSetup& setup);

  TStaffColorHandles Colors;
  TScoreViewState View;
  TPagedScore Pages;
};

// The paper a printer has, as the page layout knows it.
TPageSetup PaperOf(const QPrinter& printer);

}  // namespace ql
