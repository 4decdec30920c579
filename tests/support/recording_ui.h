/*
 * Lets a test run code that talks to the user without any window: the object installs itself as
 * the UI, stores each message and answers from AnswerYes.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/ui_services.h"

namespace ql::test {

// Remembers what the program showed, and answers questions as told; installed for the
// life of the object.
class TRecordingUi : public TUiServices {
 public:
  struct Message {
    std::string Text;
    std::string Caption;
    TMessageKind Kind;
  };

  explicit TRecordingUi(bool answerYes = true) : AnswerYes(answerYes) { InstallUi(this); }
  // Leaves no UI installed rather than the previous one, so the lifetimes of two recorders should
  // not overlap.
  ~TRecordingUi() override { InstallUi(nullptr); }

  // The depth falls back when the wait ends, while the starts only grow and still show afterwards
  // that a wait took place.
  void BeginWaitCursor() override { ++WaitCursorDepth, ++WaitCursorStarts; }
  void EndWaitCursor() override { --WaitCursorDepth; }
  bool ShowMessage(const std::string& text, const std::string& caption,
                   TMessageKind kind) override {
    Messages.push_back({text, caption, kind});
    return kind == TMessageKind::Question && AnswerYes;
  }
  void BeginLongTask(const std::string&) override {}
  void SetLongTaskText(const std::string&) override {}
  void SetLongTaskProgress(int) override {}
  bool LongTaskCancelled() override { return false; }
  void EndLongTask() override {}

  bool AnswerYes;
  int WaitCursorDepth = 0;
  int WaitCursorStarts = 0;
  std::vector<Message> Messages;
};

}  // namespace ql::test
