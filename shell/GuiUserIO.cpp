/*
 * Shows messages, questions and a progress window as Qt dialogs, for callers on the GUI thread or
 * on a worker. The dialog work sits in lambdas passed to OnGui, which returns only once they have
 * run, so they may capture the caller's locals by reference and write results into them. Both
 * plain and captioned questions end in AskWithCheck; the caption reaches it through the member
 * caption_. The progress window lives from ProgressStart to ProgressEnd, and the steps between
 * them report whether an abort was requested.
 */
#include "GuiUserIO.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include "FileDialogs.h"
#include "TextCodec.h"

namespace zanit {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

bool OnGuiThread() { return QThread::currentThread() == qApp->thread(); }

// A message shown while a command has set the busy cursor gets the normal
// one while it waits for the user.
class TNormalCursor {
 public:
  // Qt keeps override cursors on a stack. The arrow is pushed only over an existing override, and
  // on_ records that, so the destructor pops exactly that one and the busy cursor comes back.
  TNormalCursor() : on_(QApplication::overrideCursor() != nullptr) {
    if (on_) QApplication::setOverrideCursor(Qt::ArrowCursor);
  }
  ~TNormalCursor() {
    if (on_) QApplication::restoreOverrideCursor();
  }
  TNormalCursor(const TNormalCursor&) = delete;
  TNormalCursor& operator=(const TNormalCursor&) = delete;

 private:
  bool on_;
};

// Runs `fn` on the GUI thread and waits for it (messages from workers).
template <class F>
void OnGui(F fn) {
  auto shown = [&fn] {
    const TNormalCursor cursor;
    fn();
  };
  // A blocking queued call made from the GUI thread to itself would deadlock, hence the direct
  // call. From a worker the call waits for the GUI thread's event loop, so the GUI thread must not
  // be waiting for that worker.
  if (OnGuiThread()) shown();
  else QMetaObject::invokeMethod(qApp, shown, Qt::BlockingQueuedConnection);
}

}  // namespace

void TGuiUserIO::Error(const std::string& text) {
  OnGui([&] { QMessageBox::critical(QApplication::activeWindow(), "Zanit", Q(text)); });
}

void TGuiUserIO::Warning(const std::string& text) {
  OnGui([&] { QMessageBox::warning(QApplication::activeWindow(), "Zanit", Q(text)); });
}

void TGuiUserIO::Information(const std::string& text) {
  OnGui([&] { QMessageBox::information(QApplication::activeWindow(), "Zanit", Q(text)); });
}

TAnswer TGuiUserIO::Ask(const std::string& text, unsigned buttons) {
  bool unused = false;
  return AskWithCheck(text, buttons, std::string(), unused);
}

TAnswer TGuiUserIO::AskCaptioned(const std::string& caption, const std::string& text, unsigned buttons) {
  // AskWithCheck has no parameter for a caption, so it is handed over in the member. Clearing it
  // afterwards gives the next plain question the title "Zanit" again.
  caption_ = caption;
  bool unused = false;
  const TAnswer a = AskWithCheck(text, buttons, std::string(), unused);
  caption_.clear();
  return a;
}

// `checked` goes in as the initial state of the check box and comes back with its final state,
// whichever button closed the dialog, Cancel included. With an empty checkText there is no check
// box and `checked` is left untouched.
TAnswer TGuiUserIO::AskWithCheck(const std::string& text, unsigned buttons, const std::string& checkText,
                                 bool& checked) {
  TAnswer answer = TAnswer::Cancel;
  OnGui([&] {
    if (!checkText.empty() && (buttons & btnYesToAll)) {
      // The choice box of the sample import: Yes, Yes to All, No, Cancel.
      TCustomMsgBox box(QApplication::activeWindow());
      box.SetMessage(Q(text), TCustomMsgBox::mtConfirmation);
      box.cbKeep->setText(Q(checkText));
      box.cbKeep->setChecked(checked);
      box.btnYes->setEnabled(buttons & btnYes);
      box.btnNo->setEnabled(buttons & btnNo);
      box.btnCancel->setEnabled(buttons & btnCancel);
      switch (box.exec()) {
        case TCustomMsgBox::mrYes: answer = TAnswer::Yes; break;
        case TCustomMsgBox::mrYesToAll: answer = TAnswer::YesToAll; break;
        case TCustomMsgBox::mrNo: answer = TAnswer::No; break;
        default: answer = TAnswer::Cancel; break;
      }
      checked = box.cbKeep->isChecked();
      return;
    }
    QMessageBox box(QMessageBox::Question, caption_.empty() ? QString("Zanit") : Q(caption_), Q(text),
                    QMessageBox::NoButton, QApplication::activeWindow());
    QCheckBox* check = nullptr;
    if (!checkText.empty()) {
      check = new QCheckBox(Q(checkText), &box);
      check->setChecked(checked);
      box.setCheckBox(check);
    }
    // Each row ties an answer bit to its button. The first loop adds the buttons whose bit is set,
    // and the same rows turn the clicked button back into an answer. With btnYes | btnNo only Yes
    // and No are added. A null text keeps Qt's own label.
    struct B { unsigned bit; TAnswer a; QMessageBox::StandardButton std; const char* text; };
    const B all[] = {{btnYes, TAnswer::Yes, QMessageBox::Yes, nullptr},
                     {btnYesToAll, TAnswer::YesToAll, QMessageBox::YesToAll, "Yes to All"},
                     {btnNo, TAnswer::No, QMessageBox::No, nullptr},
                     {btnNoToAll, TAnswer::NoToAll, QMessageBox::NoToAll, "No to All"},
                     {btnOk, TAnswer::Ok, QMessageBox::Ok, nullptr},
                     {btnCancel, TAnswer::Cancel, QMessageBox::Cancel, nullptr},
                     {btnIgnore, TAnswer::Ignore, QMessageBox::Ignore, nullptr}};
    for (auto& b : all)
      if (buttons & b.bit) {
        QPushButton* pb = box.addButton(b.std);
        if (b.text) pb->setText(b.text);
      }
    box.exec();
    for (auto& b : all)
      if (box.clickedButton() == box.button(b.std)) answer = b.a;
    if (check) checked = check->isChecked();
  });
  return answer;
}

void TGuiUserIO::ProgressStart(const std::string& caption, const std::string& label, int max) {
  OnGui([&] {
    // A start without a preceding end replaces the old window; deleting null does nothing.
    delete progress_;
    progress_ = new TSavingFileForm(QApplication::activeWindow());
    progress_->Start(Q(caption), Q(label), max);
    // Lets the new window paint before the caller goes on with its work.
    QApplication::processEvents();
  });
}

bool TGuiUserIO::ProgressStep(int position, const std::string& label) {
  bool abort = false;
  OnGui([&] {
    // Without a started progress the step does nothing and reports no abort.
    if (!progress_) return;
    progress_->Step(position, Q(label));
    // Keeps the window painted and the Abort button alive during long work.
    QApplication::processEvents();
    // Read after the events were processed, so an Abort click handled just now already counts in
    // this step's result.
    abort = progress_->AbortRequested();
  });
  return abort;
}

void TGuiUserIO::ProgressEnd() {
  OnGui([&] {
    delete progress_;
    // ProgressStep takes null as "no progress running".
    progress_ = nullptr;
  });
}

}  // namespace zanit
