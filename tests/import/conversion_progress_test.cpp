#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import_test_support.h"
#include "recording_ui.h"
#include "session/midi_file_score.h"

namespace ql::test {
namespace {

// What the long task's dialog was told, in order.
class TProgressUi : public TRecordingUi {
 public:
  void SetLongTaskText(const std::string& text) override {
    if (Percents.empty()) TextBeforeBar = text;
  }
  void SetLongTaskProgress(int percent) override { Percents.push_back(percent); }

  std::string TextBeforeBar;
  std::vector<int> Percents;
};

// The readable notation spends most of its time reading the parts before it makes any
// staff: the bar moves through that reading, a step a part, instead of standing at 0%
// until the staffs are made.
TEST(ConversionProgress, TheReadableReadingMovesTheBar) {
  std::vector<SmfBytes> tracks;
  for (int t = 0; t < 8; ++t) {
    std::vector<TPlayedNote> notes;
    for (int n = 0; n < 40; ++n) notes.push_back({0, 60 + n % 7, 96});
    tracks.push_back(Melody(notes, t).bytes());
  }
  const auto data = ParseSmf(WriteSmf(1, 192, tracks));
  for (const TMidiNotation notation : {TMidiNotation::Exact, TMidiNotation::Readable}) {
    SCOPED_TRACE(MidiNotationName(notation));
    TProgressUi ui;
    ASSERT_TRUE(ConvertMidiFileScore(*data, "song.mid", {notation}));
    EXPECT_EQ(ui.TextBeforeBar, "Converting MIDI data to notation");
    ASSERT_FALSE(ui.Percents.empty());
    for (std::size_t i = 1; i < ui.Percents.size(); ++i)
      EXPECT_LE(ui.Percents[i - 1], ui.Percents[i]) << "step " << i;
    EXPECT_EQ(ui.Percents.back(), 100);
    if (notation == TMidiNotation::Readable) {
      // Five percent once the parts are collected, then one step for each of the eight.
      std::vector<int> reading(ui.Percents.begin(), ui.Percents.begin() + 10);
      EXPECT_EQ(reading, (std::vector<int>{5, 5, 14, 23, 33, 42, 51, 61, 70, 80}));
    }
  }
}

// A receiver of its own, which cancels at a given poll; the front end counts what it is told.
class TRecordingReceiver : public TLongTaskReceiver {
 public:
  explicit TRecordingReceiver(int pollsBeforeCancel = -1) : PollsLeft(pollsBeforeCancel) {}
  void SetText(const std::string& text) override { Texts.push_back(text); }
  void SetPercent(int percent) override { Percents.push_back(percent); }
  bool Cancelled() override {
    return PollsLeft >= 0 && PollsLeft-- == 0 ? (Cancel = true) : Cancel;
  }

  int PollsLeft;
  bool Cancel = false;
  std::vector<std::string> Texts;
  std::vector<int> Percents;
};

class TLongTaskCountingUi : public TRecordingUi {
 public:
  void BeginLongTask(const std::string&) override { ++Calls; }
  void SetLongTaskText(const std::string&) override { ++Calls; }
  void SetLongTaskProgress(int) override { ++Calls; }
  bool LongTaskCancelled() override { return ++Calls, false; }

  int Calls = 0;
};

// The conversion reports to the receiver it is given, and the front end's long task is not
// shown; a cancel there ends the conversion with no score.
TEST(ConversionProgress, AGivenReceiverIsToldInsteadOfTheFrontEnd) {
  std::vector<SmfBytes> tracks;
  for (int t = 0; t < 3; ++t)
    tracks.push_back(Melody({{0, 60 + t, 192}, {0, 62 + t, 192}}, t).bytes());
  const auto data = ParseSmf(WriteSmf(1, 192, tracks));
  for (const TMidiNotation notation : {TMidiNotation::Exact, TMidiNotation::Readable}) {
    SCOPED_TRACE(MidiNotationName(notation));
    TLongTaskCountingUi ui;
    TRecordingReceiver receiver;
    ASSERT_TRUE(ConvertMidiFileScore(*data, "song.mid", {notation}, nullptr, &receiver));
    EXPECT_EQ(ui.Calls, 0);
    ASSERT_FALSE(receiver.Texts.empty());
    EXPECT_EQ(receiver.Texts.front(), "Converting MIDI data to notation");
    ASSERT_FALSE(receiver.Percents.empty());
    EXPECT_EQ(receiver.Percents.back(), 100);

    TRecordingReceiver cancelling(0);
    EXPECT_EQ(ConvertMidiFileScore(*data, "song.mid", {notation}, nullptr, &cancelling), nullptr);
    EXPECT_EQ(ui.Calls, 0);
  }
}

}  // namespace
}  // namespace ql::test
