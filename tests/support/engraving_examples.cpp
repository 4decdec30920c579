#include "engraving_examples.h"

#include <initializer_list>
#include <utility>

#include "example_records.h"

namespace ql::test {

namespace {

using namespace examples;

// --- A piano etude on a grand staff.

TExampleSong PianoEtude() {
  TSongSpec song;
  song.Revision = kRev;
  song.Fonts = EditorFonts();
  song.Title = "Little Etude";
  song.Author = "Quillor Player examples";
  song.Comments =
      "A grand staff: beams with partial beams, triplets, chords with seconds and "
      "split stems, ties across bar lines, slurs, grace notes and pedal marks.";
  song.MeasureNumberStyle = 3;  // boxed
  song.ShowStaffNames = 1;

  const int sharps = Letters({kLetterF, kLetterC});
  TStaffSpec right;
  right.Name = "Right hand";
  right.Group = "Piano";
  right.StaffStyle = kUpperGrand;
  right.BoundaryTop = -18;  // room for the tempo mark and the bar numbers
  right.BoundaryBottom = 10;
  right.Items = {
      Clef(0),
      Key(sharps),
      Time(3, 2),
      TempoRecord(
          kRev,
          {.Head = {.Position = -15, .PreserveWidth = false}, .Tempo = 96, .Text = "Allegretto"}),
      Dynamic(4),
      // Bar 1: a dotted eighth and a sixteenth (a partial beam), eighth-sixteenth-sixteenth,
      // four sixteenths.
      TN(-2, kEighth).With(kFileDotted).Beam(kFirst).Stem(kUp),
      TN(-1, kSixteenth).Beam(kEnd).Stem(kUp),
      TN(0, kEighth).Beam(kFirst),
      TN(1, kSixteenth).Beam(kMiddle),
      TN(2, kSixteenth).Beam(kEnd),
      TN(1, kSixteenth).Beam(kFirst),
      TN(0, kSixteenth).Beam(kMiddle).Acc(kNatural),
      TN(-1, kSixteenth).Beam(kMiddle),
      TN(-3, kSixteenth).Beam(kEnd),
      Bar(),
      // Bar 2: a beamed triplet, a chord with a second, a note tied over the bar line.
      TN(-4, kEighth).Beam(kFirst).Triplet(kFirst),
      TN(-3, kEighth).Beam(kMiddle).Triplet(kMiddle),
      TN(-2, kEighth).Beam(kEnd).Triplet(kEnd),
      TC({{-1, kSharp}, {-2, kNone}, {1, kNone}}).With(kFileAccent),
      TN(-5).With(kFileTieOut),
      Bar(),
      // Bar 3: the tied note, a slur over three eighths, a staccato quarter.
      TN(-5, kEighth).Beam(kFirst),
      TN(-3, kEighth).Beam(kEnd).With(kFileSlurOut),
      TN(-2, kEighth).Beam(kFirst).With(kFileSlurOut),
      TN(0, kEighth).Beam(kEnd),
      DynamicVarianceRecord(kRev, {.Head = AtNextNote(9), .Kind = 1}),
      TN(2).With(kFileStaccato),
      Bar(),
      // Bar 4: a high half note with its stem down, a quarter rest.
      TN(-7, kHalf).Acc(kNatural),
      Rest(kQuarter),
      Bar(),
      // Bar 5: a triplet of quarters under a bracket, an eighth rest and an eighth.
      TN(-1).Triplet(kFirst),
      TN(-2).Triplet(kMiddle).Acc(kSharp),
      TN(-3).Triplet(kEnd),
      Rest(kEighth),
      TN(-4, kEighth),
      Bar(),
      // Bar 6: a grace note, then a dotted half under a fermata.
      TN(-3, kEighth).With(kFileGrace),
      TempoVarianceRecord(kRev, {.Head = Above(-10), .Kind = 1}),
      TN(-2, kHalf).With(kFileDotted | kFileTenuto),
  };

  TStaffSpec left;
  left.Name = "Left hand";
  left.Group = "Piano";
  left.StaffStyle = kLowerGrand;
  left.BoundaryTop = -10;
  left.Channel = 0;
  left.Items = {
      Clef(1),
      Key(sharps),
      Time(3, 2),
      Pedal(true),
      // Bar 1: a dotted half chord of D major.
      TC({{0, kNone}, {-2, kNone}, {-4, kNone}}, kHalf).With(kFileDotted),
      Bar(),
      // Bar 2: a rest with a chord over it, then two quarters with low stems up.
      RestWithChord(kQuarter, TN(-6)),
      TN(4),
      TN(6).Acc(kSharp),
      Bar(),
      // Bar 3: a chord with a split stem.
      TC({{6, kNone}, {-1, kNone}}, kHalf).With(kFileDotted).Split(),
      Bar(),
      // Bar 4: eighths beamed in pairs, with a second in a chord.
      TC({{2, kNone}, {1, kNone}}, kEighth).Beam(kFirst),
      TN(0, kEighth).Beam(kEnd),
      TN(-1, kEighth).Beam(kFirst),
      TN(-2, kEighth).Beam(kEnd),
      TN(1, kEighth).Beam(kFirst).Acc(kFlat),
      TN(3, kEighth).Beam(kEnd),
      Pedal(false),
      Bar(),
      // Bar 5: a half and a quarter, the half tied into bar 6.
      TN(2, kHalf),
      TN(0).With(kFileTieOut),
      Bar(),
      TN(0, kHalf).With(kFileDotted),
  };
  song.Staffs = {right, left};
  return {"little-etude.qlc", song};
}

// --- A choir with layered voices and lyrics, and a string trio under an orchestral bracket.

TExampleSong EveningCanon() {
  TSongSpec song;
  song.Revision = kRev;
  song.Fonts = EditorFonts();
  song.Title = "Evening Canon";
  song.Author = "Quillor Player examples";
  song.Comments =
      "Two layered choir voices with lyrics; a string trio with an orchestral "
      "bracket; bar numbers in circles.";
  song.MeasureNumberStyle = 2;  // circled
  song.MeasureStart = 1;
  song.OptionB = 1;  // layering
  song.ShowStaffNames = 1;

  TStaffSpec soprano;
  soprano.Name = "Soprano";
  soprano.Group = "Choir";
  soprano.Layered = 1;
  soprano.BoundaryTop = -16;  // room for the marks above the upper voice
  soprano.Program = 53;
  soprano.HasLyrics = 1;
  soprano.LyricsRecord = Lyrics({{1, "Now"},
                                 {32, "the"},
                                 {32, "eve"},
                                 {45, "ning"},
                                 {32, "falls"},
                                 {32, "so"},
                                 {32, "gent"},
                                 {45, "ly"},
                                 {32, "on"},
                                 {32, "hills"}});
  soprano.Items = {
      Clef(0),
      Key(0, Letters({kLetterB})),
      Time(4, 2, 1),  // common time
      PerformanceStyleRecord(kRev, {.Head = Above(-14), .StyleIndex = 3}),
      DynamicLevelRecord(kRev, {.Head = AtNextNote(-11), .Level = 3}),
      TN(-2).Stem(kUp),
      TN(-1, kEighth).Stem(kUp).Beam(kFirst),
      TN(-2, kEighth).Stem(kUp).Beam(kEnd),
      TN(-3).Stem(kUp),
      TN(-4).Stem(kUp).With(kFileSlurOut),
      Bar(),
      TN(-3, kHalf).Stem(kUp),
      TN(-2).Stem(kUp),
      TN(-1).Stem(kUp),
      Bar(),
      TN(0).Stem(kUp),
      TN(1).Stem(kUp),
      TN(-1, kHalf).Stem(kUp).With(kFileTieOut),
      Bar(),
      TN(-1, kHalf).Stem(kUp),
      TN(-2, kHalf).Stem(kUp),
  };
  TStaffSpec alto;
  alto.Name = "Alto";
  alto.Group = "Choir";
  alto.Channel = 1;
  alto.Program = 53;
  alto.Items = {
      Clef(0),
      Key(0, Letters({kLetterB})),
      Time(4, 2, 1),
      TN(2, kHalf).Stem(kDown),
      TN(1).Stem(kDown),
      TN(2).Stem(kDown),
      Bar(),
      TN(3).Stem(kDown),
      TN(2).Stem(kDown),
      TN(1, kHalf).Stem(kDown),
      Bar(),
      TN(0, kWhole),
      Bar(),
      TN(1, kHalf).Stem(kDown),
      TN(3, kHalf).Stem(kDown).Acc(kNatural),
  };

  const auto strings = [](const char* name, int clef, int octave, int channel, int base) {
    TStaffSpec staff;
    staff.Name = name;
    staff.Group = "Strings";
    staff.StaffStyle = kOrchestral;
    staff.Channel = channel;
    staff.Program = 41 + channel - 2;
    staff.Items = {Clef(clef, octave), Key(0, Letters({kLetterB})), Time(2, 1, 2)};  // cut time
    for (int bar = 0; bar < 4; ++bar) {
      staff.Items.push_back(TN(base - bar, kHalf));
      staff.Items.push_back(TN(base - bar + 2, kQuarter));
      staff.Items.push_back(TN(base - bar + 1, kEighth).Beam(kFirst));
      staff.Items.push_back(TN(base - bar, kEighth).Beam(kEnd));
      if (bar < 3) staff.Items.push_back(Bar());
    }
    return staff;
  };
  // The patch change and the controller play but do not print: their own default keeps
  // them off the page, as an editor leaves them.
  TStaffSpec violin = strings("Violin", 0, 0, 2, -1);
  violin.Items.insert(violin.Items.begin() + 3,
                      PatchRecord(kRev, {.Head = {.Position = -10}, .Program = 41}));
  TStaffSpec viola = strings("Viola", 2, 0, 3, 1);
  TStaffSpec cello = strings("Cello", 1, 0, 4, 0);
  cello.Items.insert(cello.Items.begin() + 3,
                     GenericControlRecord(kRev, {.Head = {.Position = 10}}));
  song.Staffs = {soprano, alto, violin, viola, cello};
  return {"evening-canon.qlc", song};
}

// --- Every bar-line style, endings, flow directions and signature changes on one staff.

TExampleSong RepeatsAndSigns() {
  TSongSpec song;
  song.Revision = kRev;
  song.Fonts = EditorFonts();
  song.Title = "Repeats and Signs";
  song.Author = "Quillor Player examples";
  song.Comments =
      "Every bar-line style, numbered endings, segno and coda, and changes of "
      "clef, key and time.";
  song.MeasureNumberStyle = 1;  // plain

  TStaffSpec staff;
  staff.Name = "Flute";
  staff.Program = 74;
  staff.EndingBar = 0;
  staff.BoundaryTop = -16;  // room for the flow directions, endings and bar numbers
  const auto quarters = [&](int from, int count) {
    for (int i = 0; i < count; ++i) staff.Items.push_back(TN(from - i));
  };
  staff.Items = {Clef(0), Key(Letters({kLetterF, kLetterC, kLetterG})), Time(4, 2)};
  quarters(0, 4);
  staff.Items.push_back(Bar(1));  // double
  quarters(1, 4);
  staff.Items.push_back(Bar(6));  // master repeat open
  staff.Items.push_back(FlowDirectionRecord(kRev, {.Head = Above(-10), .FlowType = 1}));  // segno
  quarters(-1, 4);
  staff.Items.push_back(Bar(4));  // local repeat open
  quarters(2, 4);
  staff.Items.push_back(Bar(5, 2));  // local repeat close, twice
  staff.Items.push_back(Bar(4));     // drawn as the repeat dots alone
  quarters(0, 4);
  staff.Items.push_back(Bar(5, 3));
  staff.Items.push_back(SpecialEndingRecord(kRev, {.Endings = 1}));
  quarters(-2, 4);
  staff.Items.push_back(Bar(7));  // master repeat close
  staff.Items.push_back(SpecialEndingRecord(kRev, {.Endings = 2}));
  quarters(1, 2);
  staff.Items.push_back(FlowDirectionRecord(kRev, {.Head = Above(-10), .FlowType = 3}));  // to coda
  quarters(-1, 2);
  staff.Items.push_back(Bar(3));                       // section close
  staff.Items.push_back(Bar(2));                       // section open after it: a double bar
  staff.Items.push_back(Clef(2));                      // alto clef
  staff.Items.push_back(Key(0, Letters({kLetterB})));  // naturals, then the flat
  staff.Items.push_back(Time(6, 3));
  for (int i = 0; i < 2; ++i) {
    staff.Items.push_back(TN(0, kEighth).Beam(kFirst));
    staff.Items.push_back(TN(-1, kEighth).Beam(kMiddle));
    staff.Items.push_back(TN(-2, kEighth).Beam(kEnd));
  }
  staff.Items.push_back(FlowDirectionRecord(kRev, {.Head = Above(-10), .FlowType = 2}));  // fine
  staff.Items.push_back(Bar(0));
  staff.Items.push_back(Clef(3));  // tenor clef
  staff.Items.push_back(TN(1, kHalf).With(kFileDotted));
  staff.Items.push_back(FlowDirectionRecord(kRev, {.Head = Above(-10), .FlowType = 8}));
  staff.Items.push_back(Bar(3));
  staff.Items.push_back(FlowDirectionRecord(kRev, {.Head = Above(-7), .FlowType = 0}));  // coda
  staff.Items.push_back(Clef(0, 2));  // treble, an octave down
  staff.Items.push_back(Time(4, 2, 2));
  staff.Items.push_back(TN(0, kWhole));
  staff.Items.push_back(Bar(0));
  for (int d = kHalf; d <= k32nd; ++d) staff.Items.push_back(Rest(d));
  staff.Items.push_back(Rest(k32nd));
  staff.Items.push_back(
      TextExpressionRecord(kRev, {.Head = AtNextNote(-10), .FontIndex = 1, .Text = "a tempo"}));
  staff.Items.push_back(TN(-1, kEighth));
  staff.Items.push_back(Rest(kQuarter));
  song.Staffs = {staff};
  return {"repeats-and-signs.qlc", song};
}

}  // namespace

std::vector<TExampleSong> EngravingExamples() {
  return {PianoEtude(), EveningCanon(), RepeatsAndSigns()};
}

}  // namespace ql::test
