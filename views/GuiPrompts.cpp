/*
 * Asks the user for files, a save target, a folder or a line of text through Qt dialogs. The three
 * file prompts use Qt's own dialog instead of the platform's and run it through ExecDialog. Where
 * a string is passed by reference it is both the starting value and the result, and a cancel
 * leaves it unchanged; ChooseFiles answers a cancel with an empty list.
 */
#include "GuiPrompts.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>

namespace zanit {

int TDialogPrompts::ExecDialog(QDialog& dlg) { return dlg.exec(); }

QStringList TDialogPrompts::ChooseFiles(const QString& caption, const QString& folder, const QString& filter,
                                        bool many) {
  QFileDialog dlg(parent_, caption, folder, filter);
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setFileMode(many ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  if (ExecDialog(dlg) != QDialog::Accepted) return {};
  return dlg.selectedFiles();
}

bool TDialogPrompts::ChooseSaveTarget(const QString& caption, const QString& filter, const QString& suffix,
                                      std::string& name) {
  QFileDialog dlg(parent_, caption, QString::fromStdString(name), filter);
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  // Added only when the typed name has no suffix: with "sf2", "bank" becomes "bank.sf2".
  dlg.setDefaultSuffix(suffix);
  if (ExecDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  name = dlg.selectedFiles().first().toStdString();
  return true;
}

bool TDialogPrompts::ChooseFolder(const QString& caption, std::string& folder) {
  QFileDialog dlg(parent_, caption, QString::fromStdString(folder));
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setFileMode(QFileDialog::Directory);
  // Qt honours this option only in the Directory mode set above.
  dlg.setOption(QFileDialog::ShowDirsOnly);
  if (ExecDialog(dlg) != QDialog::Accepted) return false;
  // A folder selected in the list, else the one the dialog shows.
  const QStringList chosen = dlg.selectedFiles();
  folder = (!chosen.isEmpty() && QFileInfo(chosen.first()).isDir() ? chosen.first() : dlg.directory().absolutePath())
               .toStdString();
  return true;
}

bool TDialogPrompts::AskText(const QString& caption, const QString& label, std::string& text) {
  bool ok = false;
  const QString t =
      QInputDialog::getText(parent_, caption, label, QLineEdit::Normal, QString::fromStdString(text), &ok);
  if (!ok) return false;
  // Blanks alone are accepted and give true with an empty string; "  Bass " becomes "Bass".
  text = t.trimmed().toStdString();
  return true;
}

}  // namespace zanit
