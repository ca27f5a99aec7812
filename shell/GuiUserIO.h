#pragma once
// The core's messages and questions as modal dialogs. Calls from other
// threads are carried to the GUI thread.
#include "UserIO.h"



namespace zanit {

class TSavingFileForm;

class TGuiUserIO : public IUserIO {
 public:
  void Error(const std::string& text) override;
  void Warning(const std::string& text) override;
  void Information(const std::string& text) override;
  TAnswer Ask(const std::string& text, unsigned buttons) override;
  TAnswer AskCaptioned(const std::string& caption, const std::string& text, unsigned buttons) override;
  TAnswer AskWithCheck(const std::string& text, unsigned buttons, const std::string& checkText,
                       bool& checked) override;
  void ProgressStart(const std::string& caption, const std::string& label, int max) override;
  bool ProgressStep(int position, const std::string& label) override;
  void ProgressEnd() override;

 private:
  TSavingFileForm* progress_ = nullptr;
  std::string caption_;  // of the question being asked, when it has one
};

}  // namespace zanit
