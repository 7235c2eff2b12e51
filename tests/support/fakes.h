// Test doubles for the log and the message dialog. Each installs itself for its lifetime.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/uLogger.h"
#include "common/uMsg.h"

// Collects log lines in memory. The destructor puts back the logger found at construction, so
// nested instances must be destroyed in reverse order.
class FakeLog final : public TLogger {
 public:
  FakeLog() : previous_(MainLog) { MainLog = this; }
  ~FakeLog() override { MainLog = previous_; }
  void Add(const std::string& Text, TMessageLevel Level) override { lines.emplace_back(Text, Level); }
  // Drops the time, so both overloads leave the same text and level pair in lines.
  void Add(const std::string& Text, TMessageLevel Level, TDateTime) override { Add(Text, Level); }

  std::vector<std::pair<std::string, TMessageLevel>> lines;

 private:
  TLogger* previous_;
};

// Answers at once from preset values and keeps the arguments of each call for later checks. Both
// kinds of dialog share one list in call order; a custom one has empty buttons, a plain one empty
// captions.
class FakeDialog final : public TMsgDlgHandler {
 public:
  struct Shown {
    std::string text;
    TArgs args;
    TMessageLevel level;
    TDlgButtons buttons;
    std::vector<std::string> captions;
    int timeToClose = 0;
    bool retry = false;
  };

  FakeDialog() : previous_(SetMsgDlgHandler(this)) {}
  ~FakeDialog() override { SetMsgDlgHandler(previous_); }

  TDlgBtn MsgDlg(const std::string& Text, const TArgs& Args, TMessageLevel Level,
                 TDlgButtons Buttons) override {
    shown.push_back({Text, Args, Level, Buttons, {}, 0, false});
    return answer;
  }
  int MsgDlgCustom(const std::string& Text, const TArgs& Args, int TimeToClose,
                   const std::vector<std::string>& Captions, TMessageLevel Level, bool Retry) override {
    shown.push_back({Text, Args, Level, {}, Captions, TimeToClose, Retry});
    return customAnswer;
  }

  std::vector<Shown> shown;
  // Unless a test sets another answer, questions count as cancelled.
  TDlgBtn answer = mbCancel;
  int customAnswer = -1;

 private:
  TMsgDlgHandler* previous_;
};
