/*
 * Asks for a generator and a value and applies them across the whole document through
 * ChangeParamForAllInstruments. SetDocument has to come first, because Apply does nothing while
 * the document is null. Listeners hear of the work through instrumentsChanged, sent when the
 * result reports a change.
 */
#include "ChangeParamAllForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "Sf2Generators.h"
#include "ZoneTools.h"

namespace zanit {

TChangeParamAllForm::TChangeParamAllForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle("ChangeParamAllForm");
  cbParameter_ = new QComboBox(this);
  // The generator number travels as the item's data, so Apply does not depend on the order of the
  // rows.
  for (int g : kChangeAllGens) cbParameter_->addItem(QString::fromLatin1(GenTable[g].Label), g);
  cbParameter_->setCurrentIndex(0);
  seValue_ = new QSpinBox(this);
  seValue_->setRange(-12000, 12000);
  cbErase_ = new QCheckBox("Erase", this);
  auto* apply = new QPushButton("Apply", this);
  auto* close = new QPushButton("Close", this);
  auto* form = new QFormLayout;
  form->addRow("Parameter", cbParameter_);
  form->addRow("Value", seValue_);
  form->addRow(QString(), cbErase_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(apply);
  buttons->addWidget(close);
  auto* v = new QVBoxLayout(this);
  v->addLayout(form);
  v->addLayout(buttons);
  // Erase locks the value field; Apply still passes the value along with the erase flag.
  connect(cbErase_, &QCheckBox::toggled, seValue_, [this](bool on) { seValue_->setEnabled(!on); });
  connect(apply, &QPushButton::clicked, this, &TChangeParamAllForm::Apply);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void TChangeParamAllForm::Apply() {
  if (!doc_) return;
  const TZoneEditResult r = ChangeParamForAllInstruments(doc_, cbParameter_->currentData().toInt(),
                                                         cbErase_->isChecked(), seValue_->value());
  if (r.Changed()) emit instrumentsChanged();
}

}  // namespace zanit
