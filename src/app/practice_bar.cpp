/*
 * Builds the practice tool bar and keeps it in step with the client's practice settings in both
 * directions. A change to a control runs Apply, which copies the client's settings, overwrites the
 * fields shown here and hands them back. Refresh goes the other way and fills the controls from
 * the client, with their signals blocked so that nothing is written back. The three actions come
 * from the caller, so toggling them elsewhere reaches Apply too.
 */
#include "app/practice_bar.h"

#include <QAction>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include "app/player_client.h"

namespace ql {

namespace {

QSpinBox* SpinBox(QWidget* parent, const char* name, int low, int high, const QString& tip) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(QString::fromUtf8(name));
  box->setRange(low, high);
  box->setToolTip(tip);
  box->setStatusTip(tip);
  return box;
}

}  // namespace

TPracticeBar::TPracticeBar(TQLPlayerClient& client, QAction* metronome, QAction* countIn,
                           QAction* loop, QWidget* parent)
    : QToolBar(QStringLiteral("Practice"), parent),
      Client(client),
      Metronome(metronome),
      CountIn(countIn),
      Loop(loop) {
  setObjectName(QStringLiteral("Practice"));
  addWidget(new QLabel(QStringLiteral(" Tempo "), this));
  Tempo = new QSlider(Qt::Horizontal, this);
  Tempo->setObjectName(QStringLiteral("TempoSlider"));
  Tempo->setRange(kTempoPercentMin, kTempoPercentMax);
  Tempo->setValue(100);
  Tempo->setMaximumWidth(140);
  Tempo->setToolTip(QStringLiteral("The tempo, in percent of the song's"));
  Tempo->setStatusTip(Tempo->toolTip());
  addWidget(Tempo);
  TempoSpin = SpinBox(this, "TempoBox", kTempoPercentMin, kTempoPercentMax, Tempo->toolTip());
  TempoSpin->setSuffix(QStringLiteral(" %"));
  TempoSpin->setValue(100);
  addWidget(TempoSpin);
  addSeparator();
  addWidget(new QLabel(QStringLiteral(" Transpose "), this));
  Transpose = SpinBox(this, "TransposeBox", -kTransposeMax, kTransposeMax,
                      QStringLiteral("Semitones up or down; drums stay as they are"));
  addWidget(Transpose);
  addSeparator();
  addAction(Metronome);
  addAction(CountIn);
  addAction(Loop);
  addWidget(new QLabel(QStringLiteral(" bars "), this));
  // Both loop boxes hold just bar 1 until Refresh gives them the song's range.
  From = SpinBox(this, "LoopFromBox", 1, 1, QStringLiteral("The loop's first bar"));
  addWidget(From);
  addWidget(new QLabel(QStringLiteral(" to "), this));
  To = SpinBox(this, "LoopToBox", 1, 1, QStringLiteral("The loop's last bar"));
  addWidget(To);

  // The slider and the box set each other. This ends by itself, because setValue emits nothing
  // when the value stays the same. Only the box calls Apply, so moving the slider to 80 applies
  // once, through the box.
  connect(Tempo, &QSlider::valueChanged, TempoSpin, &QSpinBox::setValue);
  connect(TempoSpin, &QSpinBox::valueChanged, Tempo, &QSlider::setValue);
  connect(TempoSpin, &QSpinBox::valueChanged, this, [this] { Apply(); });
  connect(Transpose, &QSpinBox::valueChanged, this, [this] { Apply(); });
  // The ends push each other so that the range never runs backwards: From set to 9 while To is 5
  // moves To to 9. That change runs To's own handler, so Apply is called there and again here,
  // both times with 9 to 9.
  connect(From, &QSpinBox::valueChanged, this, [this](int bar) {
    if (To->value() < bar) To->setValue(bar);
    Apply();
  });
  connect(To, &QSpinBox::valueChanged, this, [this](int bar) {
    if (From->value() > bar) From->setValue(bar);
    Apply();
  });
  for (QAction* action : {Metronome, CountIn, Loop})
    connect(action, &QAction::toggled, this, [this] { Apply(); });
}

void TPracticeBar::Refresh() {
  Refreshing = true;
  const TPracticeSource& song = Client.PracticeSong();
  const TPracticeSettings& settings = Client.PracticeSettings();
  // Blocked before the ranges change, since setRange can clamp a value and emit valueChanged, and
  // From and To would then push each other. The slider and the box no longer follow each other
  // either, so both are set below.
  const QSignalBlocker tempo(Tempo), tempoSpin(TempoSpin), transpose(Transpose), from(From), to(To);
  Tempo->setValue(settings.TempoPercent);
  TempoSpin->setValue(settings.TempoPercent);
  Transpose->setValue(settings.Transpose);
  // The ranges come before the values: setValue clamps to the current range, so bar 5 would turn
  // into 1 in a box still ranging from 1 to 1.
  From->setRange(song.Bars.FirstBar(), song.Bars.LastBar());
  To->setRange(song.Bars.FirstBar(), song.Bars.LastBar());
  From->setValue(settings.FromBar.value_or(song.Bars.FirstBar()));
  To->setValue(settings.ToBar.value_or(song.Bars.LastBar()));
  const QSignalBlocker metronome(Metronome), countIn(CountIn), loop(Loop);
  Metronome->setChecked(settings.Metronome);
  CountIn->setChecked(settings.CountIn);
  Loop->setChecked(settings.Passes == 0);
  Refreshing = false;
}

void TPracticeBar::Apply() {
  if (Refreshing) return;
  // Starts from the client's current settings so that fields without a control here keep their
  // values.
  TPracticeSettings settings = Client.PracticeSettings();
  settings.TempoPercent = TempoSpin->value();
  settings.Transpose = Transpose->value();
  settings.Metronome = Metronome->isChecked();
  settings.CountIn = CountIn->isChecked();
  // The loop plays its bars again and again; without it the bars are where Play starts.
  settings.Passes = Loop->isChecked() ? 0 : 1;
  const TBarMap& bars = Client.PracticeSong().Bars;
  // In a song of bars 1 to 32, looping 5 to 8 stores 5 and 8. Looping 1 to 32 stores neither, and
  // Refresh shows unset ends as the song's first and last bars.
  const bool whole = From->value() == bars.FirstBar() && To->value() == bars.LastBar();
  settings.FromBar = Loop->isChecked() && !whole ? std::optional<int>(From->value()) : std::nullopt;
  settings.ToBar = Loop->isChecked() && !whole ? std::optional<int>(To->value()) : std::nullopt;
  Client.SetPracticeSettings(settings);
}

}  // namespace ql
