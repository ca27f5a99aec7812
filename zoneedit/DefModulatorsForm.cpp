/*
 * Shows the default modulators and hands the chosen one to the split editor's modulator panel,
 * with its own amount or with 0. Row numbers of the list double as indexes into
 * kDefaultModulators, so both must keep the same order. Select decides whether the chosen
 * modulator can still be added, and AddCopy passes it on to the panel.
 */
#include "DefModulatorsForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ModulatorPanel.h"
#include "ModulatorText.h"
#include "UserIO.h"

namespace zanit {

namespace {
bool gIgnoreV201Warning = false;  // for the rest of the run
}

void TfDefModulators::ResetWarning() { gIgnoreV201Warning = false; }

TfDefModulators::TfDefModulators(TModulatorPanel* panel, QWidget* parent) : QDialog(parent), panel_(panel) {
  setWindowTitle("Default modulators");
  auto* note = new QLabel(
      "NOTE: Default modulators are NEVER stored in a SoundFont by default. The synthesizer engine is responsible for "
      "creating and implementing them during playback. Thus, you cannot DELETE a default modulator, you can only "
      "NULLIFY it by creating an instance of it with the Amount set to zero.",
      this);
  note->setWordWrap(true);
  list_ = new QListWidget(this);
  for (const auto& d : kDefaultModulators) list_->addItem(QString::fromLatin1(d.Text));
  list_->setMinimumWidth(760);
  btnCopy_ = new QPushButton("Add Copy", this);
  btnNull_ = new QPushButton("Add NULL Copy", this);
  auto* close = new QPushButton("Close", this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnCopy_);
  buttons->addWidget(btnNull_);
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* v = new QVBoxLayout(this);
  v->addWidget(note);
  v->addWidget(list_, 1);
  v->addLayout(buttons);
  list_->setCurrentRow(0);
  connect(list_, &QListWidget::currentRowChanged, this, [this] { Select(); });
  connect(btnCopy_, &QPushButton::clicked, this, [this] { AddCopy(false); });
  connect(btnNull_, &QPushButton::clicked, this, [this] { AddCopy(true); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // The first row was chosen before the signal was connected, so the button states have to be
  // worked out by a direct call.
  Select();
}

void TfDefModulators::Select() {
  const int row = list_->currentRow();
  IModulatorList* zone = panel_->List();
  // The row is tested before it serves as an index, and the zone before it is searched. Find gives
  // a negative number when the zone has no such modulator, and then a copy can be added.
  const bool free = row >= 0 && zone && zone->Valid() && zone->Find(kDefaultModulators[row].Rec) < 0;
  btnCopy_->setEnabled(free);
  btnNull_->setEnabled(free);
}

void TfDefModulators::AddCopy(bool null) {
  const int row = list_->currentRow();
  if (row < 0) return;
  if (row == 1 && !gIgnoreV201Warning) {
    const TAnswer a = UserIO().Ask(
        "This modulator is badly designed in Harmex format Version 2.01!\nThe use of velocity as a secondary "
        "switch is not recommended and not used in Harmex.\n\nThe recommendeation is that you NULLIFY the default and "
        "create your own without any secondary controller!\n\nIn Harmex format Version 2.04 this has been "
        "removed. (Press [Ignore] to hide this message for the rest of the session.)",
        btnOk | btnIgnore);
    // Ignore silences later warnings; the copy is still added below.
    if (a == TAnswer::Ignore) gIgnoreV201Warning = true;
  }
  const TModRec& r = kDefaultModulators[row].Rec;
  panel_->AddCopy(r, null ? 0 : r.Amount);
  // Both stay off until another row is chosen, when Select looks at the zone again.
  btnCopy_->setEnabled(false);
  btnNull_->setEnabled(false);
}

}  // namespace zanit
