#pragma once
// A user interface for tests: records every text it is shown and answers
// questions from a script (then from a default).
#include <deque>
#include <string>
#include <vector>

#include "UserIO.h"

namespace zanit::test {

struct TShown {
  std::string Kind;  // "error", "warning", "information", "ask"
  std::string Text;
};

class TScriptedUserIO : public IUserIO {
 public:
  std::vector<TShown> Shown;
  std::deque<TAnswer> Answers;         // consumed by Ask, first to last
  TAnswer DefaultAnswer = TAnswer::Yes;
  int AbortAtStep = -1;                // ProgressStep returns true from this call on
  int Steps = 0;

  void Error(const std::string& t) override { Shown.push_back({"error", t}); }
  void Warning(const std::string& t) override { Shown.push_back({"warning", t}); }
  void Information(const std::string& t) override { Shown.push_back({"information", t}); }
  TAnswer Ask(const std::string& t, unsigned) override {
    Shown.push_back({"ask", t});
    if (Answers.empty()) return DefaultAnswer;
    TAnswer a = Answers.front();
    Answers.pop_front();
    return a;
  }
  // The caption of the last AskCaptioned.
  std::string LastCaption;
  TAnswer AskCaptioned(const std::string& c, const std::string& t, unsigned b) override {
    LastCaption = c;
    return Ask(t, b);
  }
  // State the check box of AskWithCheck is given (then the question is answered as Ask).
  bool CheckAnswer = false;
  TAnswer AskWithCheck(const std::string& t, unsigned b, const std::string&, bool& checked) override {
    checked = CheckAnswer;
    return Ask(t, b);
  }
  void ProgressStart(const std::string&, const std::string&, int) override {}
  bool ProgressStep(int, const std::string&) override { return AbortAtStep >= 0 && Steps++ >= AbortAtStep; }
  void ProgressEnd() override {}

  // Texts of one kind, in order.
  std::vector<std::string> Of(const std::string& kind) const {
    std::vector<std::string> r;
    for (auto& s : Shown)
      if (s.Kind == kind) r.push_back(s.Text);
    return r;
  }
  bool Saw(const std::string& kind, const std::string& text) const {
    for (auto& s : Shown)
      if (s.Kind == kind && s.Text == text) return true;
    return false;
  }
};

// Installs a scripted user interface for a scope.
class TUserIOScope {
 public:
  TUserIOScope() { prev_ = SetUserIO(&io); }
  ~TUserIOScope() { SetUserIO(prev_); }
  TScriptedUserIO io;

 private:
  IUserIO* prev_;
};

}  // namespace zanit::test
