/*
 * Builds the widgets shared by the preset picking dialogs and keeps the check marks of several
 * sources behind one list widget. A subclass registers sources with AddSource, lays out the parts
 * it wants and calls ShowPicks to switch the list. The widget holds marks for the shown source
 * alone; the rest live in picks_, so StoreChecks must copy the widget back before the list is
 * refilled or the marks are read. ReuseInstruments and Policy read the radio buttons made by
 * AddChoices, which must have run first.
 */
#include "PresetPickForm.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "DocText.h"

namespace zanit {

TPresetPickForm::TPresetPickForm(QWidget* parent) : QDialog(parent) {
  clbPresets = new QListWidget(this);
  clbPresets->setObjectName("clbPresets");
  clbPresets->setMinimumHeight(260);
}

void TPresetPickForm::AddCheckText(QBoxLayout* lay) {
  lay->addWidget(new QLabel("Check all presets you want to copy and paste into current SoundFont", this));
}

void TPresetPickForm::AddSelectButtons(QBoxLayout* lay) {
  auto* sel = new QHBoxLayout;
  auto* all = new QPushButton("Select all", this);
  auto* none = new QPushButton("Unselect all", this);
  all->setObjectName("btnSelectAll");
  none->setObjectName("btnUnselectAll");
  sel->addWidget(all);
  sel->addWidget(none);
  sel->addStretch();
  lay->addLayout(sel);
  connect(all, &QPushButton::clicked, this, [this] { CheckAll(true); });
  connect(none, &QPushButton::clicked, this, [this] { CheckAll(false); });
}

void TPresetPickForm::AddChoices(QBoxLayout* lay) {
  auto* inst = new QGroupBox("When Instrument already exists....", this);
  inst->setObjectName("rgChooseInstrument");
  auto* il = new QVBoxLayout(inst);
  rbUseExisting = new QRadioButton("Use existing Instrument", inst);
  rbCreateNew = new QRadioButton("Create a new (new name)", inst);
  rbUseExisting->setChecked(true);
  il->addWidget(rbUseExisting);
  il->addWidget(rbCreateNew);
  // Radio buttons exclude each other among children of one parent. The separate group boxes keep
  // this choice independent of the instrument choice.
  auto* bp = new QGroupBox("When Bank:Preset already exists....", this);
  bp->setObjectName("rgChooseBankPreset");
  auto* bl = new QVBoxLayout(bp);
  rbNextPreset = new QRadioButton("Use next free Preset", bp);
  rbNextBank = new QRadioButton("Use next free Bank", bp);
  rbAsk = new QRadioButton("Ask what to do", bp);
  rbNextPreset->setChecked(true);
  for (auto* r : {rbNextPreset, rbNextBank, rbAsk}) bl->addWidget(r);
  auto* groups = new QHBoxLayout;
  groups->addWidget(inst);
  groups->addWidget(bp);
  lay->addLayout(groups);
}

void TPresetPickForm::AddOkCancel(QBoxLayout* lay) {
  auto* box = new QDialogButtonBox(this);
  box->addButton("&OK", QDialogButtonBox::AcceptRole);
  box->addButton("&Cancel", QDialogButtonBox::RejectRole);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(box);
}

bool TPresetPickForm::ReuseInstruments() const { return rbUseExisting->isChecked(); }

TBankPolicy TPresetPickForm::Policy() const {
  // With neither of the other two buttons checked, the result is the next free preset, which is
  // also the initial choice.
  return rbNextBank->isChecked() ? TBankPolicy::NextFreeBank
         : rbAsk->isChecked()    ? TBankPolicy::Ask
                                 : TBankPolicy::NextFreePreset;
}

int TPresetPickForm::AddSource(TPresetNameList lines, bool checkFirst, bool checkSingle) {
  TPickSource s;
  s.AllPresets = std::move(lines);
  // With checkSingle, a source of one preset starts checked, while a source of three starts with
  // no marks unless checkFirst sets the first.
  s.CheckedPresets.assign(s.AllPresets.size(), checkSingle && s.AllPresets.size() == 1);
  if (checkFirst && !s.CheckedPresets.empty()) s.CheckedPresets[0] = true;
  picks_.push_back(std::move(s));
  return static_cast<int>(picks_.size()) - 1;
}

void TPresetPickForm::StoreChecks() {
  // Does nothing while no source is shown, as before the first ShowPicks or after ClearPicks.
  if (shown_ < 0 || shown_ >= SourceCount()) return;
  auto& checks = picks_[static_cast<size_t>(shown_)].CheckedPresets;
  for (int i = 0; i < clbPresets->count() && i < static_cast<int>(checks.size()); ++i)
    checks[static_cast<size_t>(i)] = clbPresets->item(i)->checkState() == Qt::Checked;
}

void TPresetPickForm::ShowPicks(int index) {
  // The marks must be saved while the widget still holds the old source and shown_ still names it.
  // After clear() there would be no rows left to read.
  StoreChecks();
  clbPresets->clear();
  shown_ = index;
  if (index < 0 || index >= SourceCount()) return;
  const TPickSource& s = picks_[static_cast<size_t>(index)];
  for (size_t i = 0; i < s.AllPresets.size(); ++i) {
    auto* it = new QListWidgetItem(FromDoc(s.AllPresets[i].first), clbPresets);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    it->setCheckState(s.CheckedPresets[i] ? Qt::Checked : Qt::Unchecked);
  }
  if (clbPresets->count() > 0) clbPresets->setCurrentRow(0);
}

void TPresetPickForm::CheckAll(bool on) {
  for (int i = 0; i < clbPresets->count(); ++i) clbPresets->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  StoreChecks();
}

// Saves the visible marks first, so clicks made since the last ShowPicks count. Any negative
// source collects from all of them, in the order they were added.
std::vector<RPresetData*> TPresetPickForm::Checked(int source) {
  StoreChecks();
  std::vector<RPresetData*> r;
  for (int k = 0; k < SourceCount(); ++k) {
    if (source >= 0 && k != source) continue;
    const TPickSource& s = picks_[static_cast<size_t>(k)];
    for (size_t i = 0; i < s.AllPresets.size(); ++i)
      if (s.CheckedPresets[i]) r.push_back(s.AllPresets[i].second);
  }
  return r;
}

void TPresetPickForm::ClearPicks() {
  // The visible marks are dropped here, not stored, because their source goes too.
  clbPresets->clear();
  picks_.clear();
  shown_ = -1;
}

}  // namespace zanit
