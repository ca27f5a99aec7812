/*
 * Lets the user view and edit the modulators of one zone, which is reached through the
 * IModulatorList given to SetList. ModRec is the working copy: ShowModulator loads it from the
 * list, the control handlers read the widgets back into it through Changed, and Save hands it to
 * the list. After a load or an edit, RefreshStatus looks for ModRec in the zone and sets ModIx,
 * the status text and the buttons from the result. While code fills the widgets, updating_ is set
 * so that their signals are not taken for user edits.
 */
#include "ModulatorPanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include "ModulCurvesForm.h"
#include "ModulatorText.h"
#include "Sf2Zones.h"
#include "UserIO.h"

namespace zanit {

TModulatorPanel::TModulatorPanel(bool realTimeOnly, QWidget* parent) : QWidget(parent) {
  auto* g = new QGridLayout(this);
  cbModulators = new QListWidget(this);
  cbModulators->setObjectName("cbModulators");
  cbModContoller1 = new QComboBox(this);
  cbModContoller2 = new QComboBox(this);
  for (const auto& it : ModSourceItems()) {
    cbModContoller1->addItem(QString::fromStdString(it.Text));
    cbModContoller2->addItem(QString::fromStdString(it.Text));
  }
  cbGenerator = new QComboBox(this);
  // The generator number goes along as item data: the rows depend on realTimeOnly, so a row number
  // alone does not tell the generator.
  for (const auto& t : ModTargetItems(realTimeOnly)) cbGenerator->addItem(QString::fromStdString(t.Text), t.Gen);
  seModAmount = new QSpinBox(this);
  // The whole range of a stored amount: the pitch wheel default alone
  // carries 12700, and a narrower edit would cut such a modulator's amount
  // when it is copied or any other part of it is updated.
  seModAmount->setRange(-32768, 32767);
  btnCurve1 = new QPushButton(this);
  btnCurve2 = new QPushButton(this);
  for (auto* b : {btnCurve1, btnCurve2}) b->setToolTip("CLick to choose curve type");
  btnAdd = new QPushButton("Add", this);
  btnAdd->setToolTip("Add a new modulator");
  btnUpdate = new QPushButton("Update", this);
  btnUpdate->setToolTip("Update modulator with changes");
  btnDelete = new QPushButton("Delete", this);
  btnDelete->setToolTip("Delete modulator");
  btnDefaultMods = new QPushButton("Show default modulators", this);
  btnDefaultMods->setVisible(!realTimeOnly);
  stModStatus = new QLabel(this);
  stModStatus->setObjectName("stModStatus");
  stNonRealTime = new QLabel("NOTE: NON-REAL-TIME targets may not be supported  by your  synth", this);
  stNonRealTime->setEnabled(false);
  stNonRealTime->setVisible(!realTimeOnly);
  g->addWidget(cbModulators, 0, 0, 1, 4);
  g->addWidget(new QLabel("Source", this), 1, 0);
  g->addWidget(cbModContoller1, 1, 1);
  g->addWidget(btnCurve1, 1, 2);
  g->addWidget(new QLabel("Amount source", this), 2, 0);
  g->addWidget(cbModContoller2, 2, 1);
  g->addWidget(btnCurve2, 2, 2);
  g->addWidget(new QLabel("Target", this), 3, 0);
  g->addWidget(cbGenerator, 3, 1);
  g->addWidget(new QLabel("Amount", this), 4, 0);
  g->addWidget(seModAmount, 4, 1);
  g->addWidget(stNonRealTime, 5, 0, 1, 3);
  g->addWidget(stModStatus, 6, 0, 1, 3);
  auto* buttons = new QHBoxLayout;
  for (auto* b : {btnAdd, btnUpdate, btnDelete, btnDefaultMods}) buttons->addWidget(b);
  g->addLayout(buttons, 7, 0, 1, 4);

  connect(cbModulators, &QListWidget::currentRowChanged, this, [this](int row) {
    // Fill clears and refills the list under updating_, and a cleared list reports row -1; neither
    // is a choice by the user.
    if (updating_ || row < 0) return;
    if (ModIx > 0) {
      AskToSavePending();
      // A save rebuilds the list on the old modulator: the choice stays
      // the highlighted one.
      if (row < cbModulators->count() && cbModulators->currentRow() != row) {
        const bool was = updating_;
        updating_ = true;
        cbModulators->setCurrentRow(row);
        updating_ = was;
      }
    }
    // ModIx moves only after the question above, because Save(false) overwrites the modulator at
    // ModIx, which must still be the old one.
    ModIx = row;
    ShowModulator();
  });
  connect(cbGenerator, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (updating_) return;
    // Target 60 cannot stay selected: the choice moves one row down. That change runs this handler
    // again for the new row, so this call ends here.
    if (cbGenerator->itemData(i).toInt() == 60) {
      cbGenerator->setCurrentIndex(i + 1);
      return;
    }
    stNonRealTime->setEnabled(IsNonRealTimeTarget(cbGenerator->itemData(i).toInt()));
    Changed();
  });
  for (auto* box : {cbModContoller1, cbModContoller2})
    connect(box, &QComboBox::currentIndexChanged, this, [this, box](int i) {
      if (updating_) return;
      // A separator passes the choice on to the next row in the same way. An empty selection gives
      // -1, which must not be used as an index.
      if (i >= 0 && ModSourceItems()[static_cast<size_t>(i)].Separator) {
        box->setCurrentIndex(i + 1);
        return;
      }
      btnUpdate->setEnabled(true);
      Changed();
    });
  // A typed amount counts as a change as well as an arrow click.
  connect(seModAmount, &QSpinBox::valueChanged, this, [this] {
    if (updating_) return;
    btnUpdate->setEnabled(true);
    Changed();
  });
  connect(btnCurve1, &QPushButton::clicked, this, [this] { ChooseCurve(true); });
  connect(btnCurve2, &QPushButton::clicked, this, [this] { ChooseCurve(false); });
  connect(btnAdd, &QPushButton::clicked, this, [this] { Save(true); });
  connect(btnUpdate, &QPushButton::clicked, this, [this] { Save(false); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { Delete(); });
  connect(btnDefaultMods, &QPushButton::clicked, this, [this] { emit defaultModulatorsRequested(); });
  Fill();
}

// ModIx survives the switch, so the new zone opens at the same position if it has one: with ModIx
// 3, a zone of two modulators opens at 0.
void TModulatorPanel::SetList(IModulatorList* list) {
  list_ = list;
  Fill();
}

// ReadControls has to run first, since RefreshStatus searches the zone for what ModRec holds.
void TModulatorPanel::Changed() {
  ModHasChanged = true;
  ReadControls();
  RefreshStatus();
}

void TModulatorPanel::Fill() {
  // The old value is put back rather than false, so a caller that has already set updating_ keeps
  // its guard.
  const bool was = updating_;
  updating_ = true;
  cbModulators->clear();
  btnAdd->setEnabled(false);
  if (!list_ || !list_->Valid() || list_->Count() == 0) {
    ModIx = -1;
    ModRec = {};
    btnUpdate->setEnabled(false);
    btnDelete->setEnabled(false);
    seModAmount->setValue(0);
    cbModContoller1->setCurrentIndex(0);
    cbModContoller2->setCurrentIndex(0);
    cbGenerator->setCurrentIndex(0);
    SetFunctionNames();
    stModStatus->setText("List is empty");
    updating_ = was;
    return;
  }
  if (ModIx < 0 || ModIx >= list_->Count()) ModIx = 0;
  for (int i = 0; i < list_->Count(); ++i) {
    TModRec r;
    list_->Get(i, r);
    cbModulators->addItem(QString::fromStdString(ModListText(r)));
  }
  cbModulators->setCurrentRow(ModIx);
  updating_ = was;
  ShowModulator();
}

void TModulatorPanel::ShowModulator() {
  const bool was = updating_;
  updating_ = true;
  if (!list_ || !list_->Valid() || ModIx < 0 || ModIx >= list_->Count()) {
    cbGenerator->setCurrentIndex(-1);
    seModAmount->setValue(0);
    btnUpdate->setEnabled(false);
    btnCurve1->setText("NONE");
    btnCurve2->setText("NONE");
    updating_ = was;
    return;
  }
  ModRec = {};
  list_->Get(ModIx, ModRec);
  int item = -1;
  // A target the box does not offer leaves item at -1 and the box without a selection.
  // ReadControls then leaves ModRec alone and Save refuses to write it.
  for (int i = 0; i < cbGenerator->count(); ++i)
    if (cbGenerator->itemData(i).toInt() == ModRec.Target) item = i;
  cbGenerator->setCurrentIndex(item);
  cbModContoller1->setCurrentIndex(GetController(ModRec.Source1, ModRec.CCFlag1));
  // Curve types run from 0 to 3. Only the working copy is changed here; the zone keeps its stored
  // value until a save.
  if (ModRec.FuncType1 > 3) ModRec.FuncType1 = 0;
  seModAmount->setValue(ModRec.Amount);
  cbModContoller2->setCurrentIndex(GetController(ModRec.Source2, ModRec.CCFlag2));
  updating_ = was;
  btnUpdate->setEnabled(false);
  btnDelete->setEnabled(true);
  ModHasChanged = false;
  SetFunctionNames();
  RefreshStatus();
}

// Curve type, direction and polarity are not read here: they have no value widget and live in
// ModRec alone, where ChooseCurve sets them.
void TModulatorPanel::ReadControls() {
  if (cbGenerator->currentIndex() < 0) return;
  // The spin box range is exactly that of int16_t, so the cast loses nothing.
  ModRec.Amount = static_cast<int16_t>(seModAmount->value());
  ModRec.Target = static_cast<uint16_t>(cbGenerator->currentData().toInt());
  // A box without a selection shows a stored source it does not list: that
  // source stays as it is.
  int s, cc;
  if (cbModContoller1->currentIndex() >= 0) {
    GetSource(cbModContoller1->currentIndex(), s, cc);
    ModRec.Source1 = static_cast<uint16_t>(s);
    ModRec.CCFlag1 = static_cast<uint8_t>(cc);
  }
  if (cbModContoller2->currentIndex() >= 0) {
    GetSource(cbModContoller2->currentIndex(), s, cc);
    ModRec.Source2 = static_cast<uint16_t>(s);
    ModRec.CCFlag2 = static_cast<uint8_t>(cc);
  }
}

void TModulatorPanel::RefreshStatus() {
  if (!list_ || !list_->Valid()) {
    ModIx = -1;
    return;
  }
  // The controls stand for the modulator they match, else for the one the
  // list shows (not one they matched on the way).
  // A zone may list the same modulator twice: the one shown counts first.
  int found = list_->Find(ModRec);
  const int shown = cbModulators->currentRow();
  // If rows 1 and 4 hold the same modulator, row 4 is highlighted and Find gives 1, found becomes
  // 4. Otherwise Delete would remove row 1 while the user looks at row 4.
  if (found >= 0 && shown != found && shown >= 0 && shown < list_->Count()) {
    TModRec s;
    list_->Get(shown, s);
    sfModList a, b;
    PackMod(s, a);
    PackMod(ModRec, b);
    // The amount is left out of the comparison, as it is in Find: a modulator with only its amount
    // edited still exists, and Update overwrites it.
    if (a.sfModDestOper == b.sfModDestOper && a.sfModSrcOper == b.sfModSrcOper &&
        a.sfModAmtSrcOper == b.sfModAmtSrcOper)
      found = shown;
  }
  // With row 2 highlighted, an edit that matches row 5 sets ModIx to 5; a further edit that
  // matches nothing brings it back to 2.
  ModIx = found >= 0 ? found : shown;
  QString text = found >= 0 ? "Exists. " : "Not in list.";
  if (IsDefaultModulator(ModRec)) text += "Default modulator.";
  stModStatus->setText(text);
  btnUpdate->setEnabled(ModIx >= 0);
  // Add is offered only for a combination the zone lacks. Save refuses target row 0 and an empty
  // selection, so the button follows the same limit.
  btnAdd->setEnabled(found < 0 && cbGenerator->currentIndex() > 0);
  btnDelete->setEnabled(found >= 0);
}

void TModulatorPanel::SetFunctionNames() {
  btnCurve1->setText(QString::fromStdString(GetFuncName(ModRec.FuncType1, ModRec.DirMod1, ModRec.Polar1)));
  btnCurve2->setText(QString::fromStdString(GetFuncName(ModRec.FuncType2, ModRec.DirMod2, ModRec.Polar2)));
}

void TModulatorPanel::ChooseCurve(bool primary) {
  // The references point into ModRec, so assigning the choice below edits the working copy
  // directly.
  uint8_t& type = primary ? ModRec.FuncType1 : ModRec.FuncType2;
  uint8_t& dir = primary ? ModRec.DirMod1 : ModRec.DirMod2;
  uint8_t& pol = primary ? ModRec.Polar1 : ModRec.Polar2;
  TfrmModulCurves chooser(this);
  chooser.T = type;
  chooser.D = dir;
  chooser.P = pol;
  chooser.exec();
  // The return value of exec() is not used; a difference in T, D or P is what counts as a choice.
  if (chooser.T != type || chooser.D != dir || chooser.P != pol) {
    type = static_cast<uint8_t>(chooser.T);
    dir = static_cast<uint8_t>(chooser.D);
    pol = static_cast<uint8_t>(chooser.P);
    SetFunctionNames();
    ModHasChanged = true;
    btnUpdate->setEnabled(ModIx >= 0);
  }
  // The curves are part of what Find compares, so a new one can turn a listed modulator into one
  // that is not in the list, or the reverse.
  RefreshStatus();
}

void TModulatorPanel::AskToSavePending() {
  if (!list_ || !list_->Valid() || !ModHasChanged || ModIx < 0 || ModIx >= list_->Count()) return;
  if (UserIO().Ask("Save changes to current modulator?", btnYes | btnNo | btnCancel) == TAnswer::Yes) Save(false);
  ModHasChanged = false;
}

void TModulatorPanel::AddCopy(const TModRec& r, int amount) {
  ModRec = r;
  // Without the guard, the first box to change would run ReadControls and overwrite ModRec with
  // the old contents of the other controls.
  updating_ = true;
  cbModContoller1->setCurrentIndex(GetController(r.Source1, r.CCFlag1));
  int item = -1;
  for (int i = 0; i < cbGenerator->count(); ++i)
    if (cbGenerator->itemData(i).toInt() == r.Target) item = i;
  cbGenerator->setCurrentIndex(item);
  cbModContoller2->setCurrentIndex(GetController(r.Source2, r.CCFlag2));
  seModAmount->setValue(amount);
  updating_ = false;
  SetFunctionNames();
  // Save reads the controls again, so `amount` replaces r.Amount: a default of 12700 added with
  // amount 0 is stored as 0. The curves come from ModRec as copied above.
  Save(true);
}

void TModulatorPanel::Save(bool add) {
  if (!list_ || !list_->Valid() || cbGenerator->currentIndex() <= 0) return;
  ReadControls();
  int index = add ? -1 : ModIx;
  // index goes in as -1 to add or as the position to overwrite, and comes back as the final
  // position, which Fill then highlights. The early returns below leave the user's edit in the
  // controls.
  const TZoneEditResult r = list_->Save(index, ModRec);
  if (r.Status == TZoneEditStatus::BadTarget) {
    UserIO().Error("Could not save modulator");
    return;
  }
  if (r.Status == TZoneEditStatus::UndoRefused) return;
  ModIx = index;
  ModHasChanged = false;
  Fill();
  if (r.Changed()) emit changed();
}

void TModulatorPanel::Delete() {
  if (!list_ || !list_->Valid() || ModIx < 0) return;
  // The position is kept before ModIx steps back. Deleting row 3 then shows row 2; deleting row 0
  // shows the one that moved up, and Fill sets -1 if none is left.
  const int at = ModIx;
  if (ModIx > 0) --ModIx;
  const TZoneEditResult r = list_->Delete(at);
  Fill();
  if (r.Changed()) emit changed();
}

}  // namespace zanit
