#pragma once
// How zanit-cli talks to the user: messages go to stderr, questions are
// answered from the command's flags.
#include <string>
#include <vector>

#include "UserIO.h"

namespace zanit::cli {

class TCliUserIO : public IUserIO {
 public:
  // The answer given to every question that offers it (else the first of
  // Yes, Ok, No, Cancel that is offered). Questions are not printed: each
  // command reports what its answers did.
  TAnswer Preferred = TAnswer::Yes;
  bool Quiet = false;
  std::vector<std::string> Errors;  // every error shown

  void Error(const std::string& text) override;
  void Warning(const std::string& text) override;
  void Information(const std::string& text) override;
  TAnswer Ask(const std::string& text, unsigned buttons) override;
  // No flag answers these: the command refuses.
  TAnswer AskRisky(const std::string& text, unsigned buttons) override;
  void ProgressStart(const std::string&, const std::string&, int) override {}
  bool ProgressStep(int, const std::string&) override { return false; }
  void ProgressEnd() override {}
};

// Installs a TCliUserIO for the lifetime of the object.
class TCliUserIOScope {
 public:
  TCliUserIOScope() { prev_ = SetUserIO(&io); }
  ~TCliUserIOScope() { SetUserIO(prev_); }
  TCliUserIO io;

 private:
  IUserIO* prev_;
};

}  // namespace zanit::cli
