#pragma once

#include <QToolBar>

class QAction;
class QSlider;
class QSpinBox;

namespace ql {

class TQLPlayerClient;

// The practice tool bar: the tempo (a slider and a spin box, in percent), the transposition,
// the metronome, the count-in and the loop with its bars. Glue over the client's practice
// settings: every change goes to the client, which plays it at once.
class TPracticeBar : public QToolBar {
 public:
  TPracticeBar(TQLPlayerClient& client, QAction* metronome, QAction* countIn, QAction* loop,
               QWidget* parent);

  // The open song's settings and bars shown again.
  void Refresh();
  // The loop's on/off and its range as the bar shows them go to the client.
  void Apply();

  QSlider* TempoSlider() const { return Tempo; }
  QSpinBox* TempoBox() const { return TempoSpin; }
  QSpinBox* TransposeBox() const { return Transpose; }
  QSpinBox* LoopFromBox() const { return From; }
  QSpinBox* LoopToBox() const { return To; }

 private:
  TQLPlayerClient& Client;
  QAction* Metronome;
  QAction* CountIn;
  QAction* Loop;
  QSlider* Tempo;
  QSpinBox* TempoSpin;
  QSpinBox* Transpose;
  QSpinBox* From;
  QSpinBox* To;
  bool Refreshing = false;
};

}  // namespace ql
