#pragma once
// The one channel through which the document core talks to the user:
// errors, warnings, information, questions and progress. The GUI answers
// with dialogs, zanit-cli from its flags, tests with a scripted fake.
#include <string>

namespace zanit {

enum class TAnswer { Ok, Yes, No, Cancel, YesToAll, NoToAll, Ignore };

// Which buttons a question offers (bit set).
enum TButtons : unsigned {
  btnOk = 1u << 0,
  btnYes = 1u << 1,
  btnNo = 1u << 2,
  btnCancel = 1u << 3,
  btnYesToAll = 1u << 4,
  btnNoToAll = 1u << 5,
  btnIgnore = 1u << 6,
};

class IUserIO {
 public:
  virtual ~IUserIO() = default;
  virtual void Error(const std::string& text) = 0;
  virtual void Warning(const std::string& text) = 0;
  virtual void Information(const std::string& text) = 0;
  // A confirmation with the given buttons; returns the button chosen.
  virtual TAnswer Ask(const std::string& text, unsigned buttons) = 0;
  // A confirmation under a caption of its own (e.g. "Save SoundFont?");
  // without an override the caption is not shown.
  virtual TAnswer AskCaptioned(const std::string& caption, const std::string& text, unsigned buttons) {
    (void)caption;
    return Ask(text, buttons);
  }
  // A question with a check box under it (e.g. "Keep root and tuning data");
  // `checked` holds its state before and after. Without an override the box
  // is not shown and stays as it was.
  virtual TAnswer AskWithCheck(const std::string& text, unsigned buttons, const std::string& checkText,
                               bool& checked) {
    (void)checkText;
    (void)checked;
    return Ask(text, buttons);
  }
  // A question whose Yes risks wrong data (such as reading samples from a
  // file that changed since). Without an override it is an ordinary
  // question; an interface that answers by itself says No.
  virtual TAnswer AskRisky(const std::string& text, unsigned buttons) { return Ask(text, buttons); }
  // Progress of long work. ProgressStep returns true when the user asks to abort.
  virtual void ProgressStart(const std::string& caption, const std::string& label, int max) = 0;
  virtual bool ProgressStep(int position, const std::string& label) = 0;
  virtual void ProgressEnd() = 0;
};

// Prints to stderr and answers every question with its first offered
// affirmative (Yes, else Ok). Used when nobody installed anything else.
class TStderrUserIO : public IUserIO {
 public:
  void Error(const std::string& text) override;
  void Warning(const std::string& text) override;
  void Information(const std::string& text) override;
  TAnswer Ask(const std::string& text, unsigned buttons) override;
  TAnswer AskRisky(const std::string& text, unsigned buttons) override;
  void ProgressStart(const std::string&, const std::string&, int) override {}
  bool ProgressStep(int, const std::string&) override { return false; }
  void ProgressEnd() override {}
};

// The program-wide user interface. Set once at start-up (or by a test);
// never null.
IUserIO& UserIO();
// Installs `io` (null restores the stderr default). Returns the previous one.
IUserIO* SetUserIO(IUserIO* io);

// While one lives, UserIO() on this thread only traces (questions are
// answered Cancel): for work that must never wait for the user, such as a
// note being started while the engine is locked.
class TQuietUserIO {
 public:
  TQuietUserIO();
  ~TQuietUserIO();
  TQuietUserIO(const TQuietUserIO&) = delete;
  TQuietUserIO& operator=(const TQuietUserIO&) = delete;
};

// Keeps the first error, warning or question it is given and answers every
// question Cancel: for work on a thread that must not talk to the user.
class TFirstMessageUserIO final : public IUserIO {
 public:
  std::string First;
  void Error(const std::string& text) override { Keep(text); }
  void Warning(const std::string& text) override { Keep(text); }
  void Information(const std::string&) override {}
  TAnswer Ask(const std::string& text, unsigned) override {
    Keep(text);
    return TAnswer::Cancel;
  }
  void ProgressStart(const std::string&, const std::string&, int) override {}
  bool ProgressStep(int, const std::string&) override { return false; }
  void ProgressEnd() override {}

 private:
  void Keep(const std::string& text) {
    if (First.empty()) First = text;
  }
};

// While one lives, UserIO() on this thread is `io`: a worker that opens a
// file collects the reader's messages for the GUI thread to show later.
class TThreadUserIO {
 public:
  explicit TThreadUserIO(IUserIO& io);
  ~TThreadUserIO();
  TThreadUserIO(const TThreadUserIO&) = delete;
  TThreadUserIO& operator=(const TThreadUserIO&) = delete;

 private:
  IUserIO* previous_;
};

}  // namespace zanit
