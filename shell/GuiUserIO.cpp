#include "GuiUserIO.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>

#include "TextCodec.h"

namespace zanit {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

bool OnGuiThread() { return QThread::currentThread() == qApp->thread(); }

// Runs `fn` on the GUI thread and waits for it (messages from workers).
template <class F>
void OnGui(F fn) {
  if (OnGuiThread()) fn();
  else QMetaObject::invokeMethod(qApp, fn, Qt::BlockingQueuedConnection);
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

TAnswer TGuiUserIO::AskWithCheck(const std::string& text, unsigned buttons, const std::string& checkText,
                                 bool& checked) {
  TAnswer answer = TAnswer::Cancel;
  OnGui([&] {
    QMessageBox box(QMessageBox::Question, "Zanit", Q(text), QMessageBox::NoButton, QApplication::activeWindow());
    QCheckBox* check = nullptr;
    if (!checkText.empty()) {
      check = new QCheckBox(Q(checkText), &box);
      check->setChecked(checked);
      box.setCheckBox(check);
    }
    struct B { unsigned bit; TAnswer a; QMessageBox::StandardButton std; const char* text; };
    const B all[] = {{btnYes, TAnswer::Yes, QMessageBox::Yes, nullptr},
                     {btnYesToAll, TAnswer::YesToAll, QMessageBox::YesToAll, "Yes to All"},
                     {btnNo, TAnswer::No, QMessageBox::No, nullptr},
                     {btnNoToAll, TAnswer::NoToAll, QMessageBox::NoToAll, "No to All"},
                     {btnOk, TAnswer::Ok, QMessageBox::Ok, nullptr},
                     {btnCancel, TAnswer::Cancel, QMessageBox::Cancel, nullptr}};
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
    delete progress_;
    progress_ = new QProgressDialog(Q(label), "Abort", 0, max, QApplication::activeWindow());
    progress_->setWindowTitle(Q(caption));
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setMinimumDuration(0);
    progress_->setValue(0);
  });
}

bool TGuiUserIO::ProgressStep(int position, const std::string& label) {
  bool abort = false;
  OnGui([&] {
    if (!progress_) return;
    if (!label.empty()) progress_->setLabelText(Q(label));
    progress_->setValue(position);
    QApplication::processEvents();
    abort = progress_->wasCanceled();
  });
  return abort;
}

void TGuiUserIO::ProgressEnd() {
  OnGui([&] {
    delete progress_;
    progress_ = nullptr;
  });
}

}  // namespace zanit
