// The zone editors on the Preset and Instrument pages: the layers grid with
// the preset volume panel, the splits grid with the split editor, and the
// commands that reach them from the menus. The editors change documents
// through the core's zone operations; the window only passes selections,
// keeps the tree and the keyboards in step and reports the change.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <bitset>

#include "AssignAudioForm.h"
#include "ChangeParamAllForm.h"
#include "CorvatForm.h"
#include "ReplaceSamplesForm.h"
#include "SampleEditForm.h"
#include "Sf2Edit.h"
#include "UserIO.h"

namespace zanit {

// Creates the three zone forms and connects their signals to the window. presetVolume_ and the
// action actChangeForAll are used here directly, so both must exist before the call.
// ShowZoneEditors and ForgetDocumentPages use the forms without a null check and so rely on this
// having run.
void TCorvatForm::BuildZoneEditors() {
  splitsForm_ = new TSplitsForm;
  layersForm_ = new TLayersForm;
  // Hidden while browsing, its place stays: the views below keep theirs.
  QSizePolicy keep = layersForm_->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  layersForm_->setSizePolicy(keep);
  igenEdit_ = new TIgenEditForm;
  igenEdit_->SetMiddleCIsC3(MiddleCIsC3());
  // Key regions and the sample editor's link dialog come with their own
  // commands; until then their entries are not offered.
  splitsForm_->MoreMenu()->actions().front()->setVisible(false);
  igenEdit_->btnReassignLink->setVisible(false);
  igenEdit_->cbShowWave->setVisible(false);

  splitsHost_.Splits = splitsForm_;
  splitsHost_.SelectZone = [this](int split) { GotoInstruSplit(split); };

  auto status = [this](const QString& t) { statusPanels_[0]->setText(t); };
  // Shared by several connections below, which copy it. It captures nothing but the window
  // pointer, so the copies stay usable after this function returns. Held notes are restarted after
  // the change has been reported.
  auto changed = [this] {
    DocumentChanged();
    RetriggerHeldNotes();
  };

  connect(splitsForm_, &TSplitsForm::splitSelected, this, [this](int n) { GotoInstruSplit(n); });
  connect(splitsForm_, &TSplitsForm::regionChanged, this,
          [this](int lo, int hi, int root) { splitsKeyboard_->DrawRegion(lo, hi, root); });
  connect(splitsForm_, &TSplitsForm::velocityChanged, this, [this](int v) { splitsKeyboard_->kVelocity = v; });
  connect(splitsForm_, &TSplitsForm::documentChanged, this, changed);
  connect(splitsForm_, &TSplitsForm::statusText, this, status);
  connect(splitsForm_, &TSplitsForm::splitsReordered, this, [this] { RebuildTree(); });
  connect(splitsForm_, &TSplitsForm::stopPlaybackRequested, this, [this] { StopPlayback(); });
  connect(splitsForm_, &TSplitsForm::keepNotesPlayingOff, this, [this] {
    StopPlayback();
    splitsKeyboard_->DrawRegion(0, 0, 0);
  });
  // Without a running engine the controller value is dropped here; it is not kept for a later
  // start.
  connect(splitsForm_, &TSplitsForm::controllerChanged, this, [this](int cc, int value) {
    if (engine_ && engine_->EngineRunning()) engine_->ApplyController(0, cc, value);
  });
  connect(splitsForm_, &TSplitsForm::gotoSampleRequested, this, [this](RSampleData* sd) { GotoSample(sd, true); });
  connect(splitsForm_, &TSplitsForm::showWaveRequested, this, [this](RSampleData* sd) { GotoSample(sd, true); });
  connect(splitsForm_, &TSplitsForm::copyPasteSplitRequested, this, &TCorvatForm::CopyPasteSplit);
  connect(splitsForm_, &TSplitsForm::replaceSamplesRequested, this, &TCorvatForm::ReplaceSamples);

  // An edit in the split editor does not pass through the grid, so the grid is updated for the
  // edited split first and the change is reported after that.
  connect(igenEdit_, &TIgenEditForm::documentChanged, this, [this, changed] {
    splitsForm_->SplitsUpdate(splitsForm_->Instrument(), igenEdit_->splitnr());
    changed();
  });
  connect(igenEdit_, &TIgenEditForm::splitRequested, this, [this](int n) { GotoInstruSplit(n); });
  connect(igenEdit_, &TIgenEditForm::regionChanged, this,
          [this](int lo, int hi, int root) { splitsKeyboard_->DrawRegion(lo, hi, root); });
  connect(igenEdit_, &TIgenEditForm::chooseSampleRequested, this, [this](RSampleData* current) {
    TAssignAudioForm dlg(this);
    dlg.Fill(GetCurrSf2(), current);
    dlg.ShowFindLink();
    // Accepting the dialog with the sample it was opened on counts as no change: playback goes on
    // and the tree is left as it is.
    if (prompts_->ExecDialog(dlg) == QDialog::Accepted && dlg.ChoseAnother()) {
      StopPlayback();
      igenEdit_->SampleChosen(dlg.Chosen());
      RebuildTree();
    }
  });

  connect(layersForm_, &TLayersForm::layerSelected, this, [this](int n) { GotoPresetLayer(n); });
  connect(layersForm_, &TLayersForm::regionChanged, this,
          [this](int lo, int hi, int root) { layersKeyboard_->DrawRegion(lo, hi, root); });
  connect(layersForm_, &TLayersForm::velocityChanged, this, [this](int v) { layersKeyboard_->kVelocity = v; });
  connect(layersForm_, &TLayersForm::documentChanged, this, changed);
  connect(layersForm_, &TLayersForm::statusText, this, status);
  connect(layersForm_, &TLayersForm::gotoInstrumentRequested, this, [this](RInstData* id) {
    // An instrument that is not in the current tab's tree gives an invalid index, and neither
    // history nor focus is touched. The history entry is made before the focus moves away from the
    // present node.
    const QModelIndex i = CurTab().Model->IndexOfInstrument(id);
    if (!i.isValid()) return;
    AddNavHistory();
    FocusNode(i);
  });
  connect(layersForm_, &TLayersForm::editModulatorsRequested, this, &TCorvatForm::EditLayerModulators);

  connect(presetVolume_, &TfPresetVolume::statusText, this, status);
  // Ctrl+wheel: one step up whichever way the wheel turns, ten down with Shift.
  layersHost_.VolumeWheel = [this](bool shift) {
    presetVolume_->SetPosition(presetVolume_->Bar()->value() + (shift ? -10 : 1));
  };
  connect(presetVolume_, &TfPresetVolume::documentChanged, this, [this, changed] {
    layersForm_->LayersUpdate(sel_.CurrentPreset, -1);
    changed();
  });

  // Every change of the document (an edit elsewhere, undo, a new tab) shows
  // again in the grids and the split editor.
  connect(&events_, &TDocumentEvents::DocumentChanged, this, [this] {
    // While inSelect_ is set the refresh is skipped, so a document change signalled during that
    // time does not update the editors from here.
    if (!inSelect_) ShowZoneEditors();
  });

  Action("actChangeForAll")->setEnabled(true);
  connect(Action("actChangeForAll"), &QAction::triggered, this, &TCorvatForm::ChangeParamForAll);
  // This action may be missing and is then left unconnected, whereas actChangeForAll above is used
  // without a check.
  QAction* autosort = findChild<QAction*>("tmAutosort");
  if (autosort) connect(autosort, &QAction::triggered, this, &TCorvatForm::AutosortSplits);
}

// Brings the layers grid, volume panel, splits grid and split editor in line with the tree node
// and the current selection. Without a document the preset and instrument become null, which is
// passed on to the forms.
void TCorvatForm::ShowZoneEditors() {
  TSf2Riff* doc = GetCurrSf2();
  const TTreeData* d = doc ? CurTab().Model->NodeData(CurTab().Tree->currentIndex()) : nullptr;
  const int zone = d && (d->iType == TNodeType::nLayer || d->iType == TNodeType::nSplit) ? d->SLIndex : -1;
  // The remembered preset and instrument are used only if the current document still contains
  // them; after a tab change or a deletion they may belong elsewhere.
  RPresetData* pd = IsPresetOf(doc, sel_.CurrentPreset) ? sel_.CurrentPreset : nullptr;
  RInstData* id = doc && sel_.CurrentInstrument && doc->IndexOfInst(sel_.CurrentInstrument) >= 0
                      ? sel_.CurrentInstrument
                      : nullptr;
  const bool layer = d && d->iType == TNodeType::nLayer && d->Prst == pd;
  // A layer node of this preset selects its own zone. Otherwise a preset new to the form starts at
  // 1, and one already shown gets -1. So layer node 3 gives 3, another preset's node gives 1, and
  // a refresh of the same preset gives -1.
  layersForm_->LayersUpdate(pd, layer ? zone : (pd && layersForm_->Preset() != pd ? 1 : -1));
  // A browsed preset is looked at, not edited: its layers are not shown.
  layersForm_->setVisible(!browsing_);
  presetVolume_->SetPreset(pd);
  const bool split = d && d->iType == TNodeType::nSplit && d->Inst == id;
  // The same choice for splits, but the starting index is limited by the count: five splits give
  // 1, a single split gives 0 and none gives -1.
  const int shown = split ? zone : (id && splitsForm_->Instrument() != id ? std::min(1, id->numSplits() - 1) : -1);
  splitsForm_->SplitsUpdate(id, shown);
  igenEdit_->SetInstrument(id);
  igenEdit_->SetMiddleCIsC3(MiddleCIsC3());
  // Xsplit is read after SplitsUpdate, so it reflects the instrument just set; a negative value
  // becomes 0.
  if (id) igenEdit_->UpdateParameters(std::max(0, splitsForm_->Xsplit()));
  if (QAction* autosort = findChild<QAction*>("tmAutosort")) autosort->setEnabled(id != nullptr);
}

// Clears the pages that show items of `doc`, or of any document when `doc` is null. With a
// document given, the shown items are asked for their owner, so this must run while those items
// still exist.
void TCorvatForm::ForgetDocumentPages(const TSf2Riff* doc) {
  for (TKeyRangeView* v : {presetKeyRanges_, splitsKeyRanges_}) {
    if (doc) v->ForgetDocument(doc);
    else v->Clear();
  }
  const auto shows = [doc](const auto* item) { return item && (!doc || item->Sf2 == doc); };
  // The volume panel has no test of its own: it is cleared together with the layers grid, as
  // ShowZoneEditors sets both to the same preset.
  if (!doc || shows(layersForm_->Preset())) {
    layersForm_->LayersUpdate(nullptr, -1);
    presetVolume_->SetPreset(nullptr);
  }
  if (shows(splitsForm_->Instrument())) splitsForm_->SplitsUpdate(nullptr, -1);
  if (shows(igenEdit_->Instrument())) igenEdit_->SetInstrument(nullptr);
  sampleEdit_->ForgetDocument(doc);
}

void TCorvatForm::CopyPasteSplit() {
  const TTreeData* d = CurTab().Model->NodeData(CurTab().Tree->currentIndex());
  // Needs a split node with an index above 0; entry 0 of an instrument is not copied.
  if (!d || d->iType != TNodeType::nSplit || d->SLIndex <= 0 || !d->Inst) return;
  StopPlayback();
  RInstData* id = d->Inst;
  // The undo state is taken before the instrument changes; if that is refused, nothing is pasted.
  if (!AddUndoState(id->Sf2, UndoEditInstr, {nullptr, id, nullptr})) return;
  PasteSplit(id, id, d->SLIndex);
  RebuildTree();
  // Selects the last split after the paste: with five splits now in the instrument, index 4.
  GotoInstruSplit(id->numSplits() - 1);
  DocumentChanged();
}

void TCorvatForm::ReplaceSamples() {
  RInstData* id = splitsForm_->Instrument();
  if (!id) return;
  TFormReplaceSamples dlg(this);
  dlg.Fill(id);
  // The dialog's result is not looked at. The number of undo states before and after tells whether
  // anything was replaced: 3 and then 4 rebuilds the tree, 3 and still 3 leaves everything alone.
  const size_t undos = id->Sf2->UndoStates.size();
  StopPlayback();
  prompts_->ExecDialog(dlg);
  if (id->Sf2->UndoStates.size() == undos) return;
  RebuildTree();
  DocumentChanged();
}

void TCorvatForm::EditLayerModulators(int layer) {
  RPresetData* pd = layersForm_->Preset();
  if (!pd || layer < 0) return;
  // The form is created once and kept, and its signal is connected only then; connecting at each
  // opening would report one edit several times. The handler asks layersForm_ for the preset when
  // it runs, so it also fits later openings with another preset.
  if (!editLayer_) {
    editLayer_ = new TEditLayerForm(this);
    connect(editLayer_, &TEditLayerForm::documentChanged, this, [this] {
      layersForm_->LayersUpdate(layersForm_->Preset(), -1);
      DocumentChanged();
      RetriggerHeldNotes();
    });
  }
  editLayer_->ShowData(pd, layer);
  prompts_->ExecDialog(*editLayer_);
}

void TCorvatForm::ChangeParamForAll() {
  TSf2Riff* doc = GetCurrSf2();
  const TTreeData* d = doc ? CurTab().Model->NodeData(CurTab().Tree->currentIndex()) : nullptr;
  // The selected node only decides whether the dialog opens; the dialog itself is given the whole
  // document.
  if (!d || (d->iType != TNodeType::nInstrument && d->iType != TNodeType::nSplit && d->iType != TNodeType::nInstruments)) {
    UserIO().Information("You must select an Instrument or the tree branch of Instruments");
    return;
  }
  StopPlayback();
  TChangeParamAllForm dlg(this);
  dlg.SetDocument(doc);
  // Runs whenever the dialog signals a change, possibly while it is still open, so the node
  // pointer `d` is not used from here on.
  connect(&dlg, &TChangeParamAllForm::instrumentsChanged, this, [this] {
    RebuildTree();
    DocumentChanged();
  });
  prompts_->ExecDialog(dlg);
}

void TCorvatForm::AutosortSplits() {
  if (!splitsForm_->Instrument()) return;
  splitsForm_->AutosortSplits();
}

// Restarts the notes held on either keyboard, so that a changed parameter is heard without
// pressing the key again. A key 60 held at velocity 100 gets KeyOff(60) and then PlayOneNote(60,
// 100).
void TCorvatForm::RetriggerHeldNotes() {
  if (!engine_ || !engine_->EngineRunning()) return;
  for (TKeyboardForm* kb : {layersKeyboard_, splitsKeyboard_}) {
    std::bitset<128> held = kb->PCKeys;
    // The pressed live note is added to the held PC keys. The limit matters because bitset::set
    // throws for a position of 128 or more.
    if (kb->KeyPressed && kb->LiveNote < 128) held.set(kb->LiveNote);
    for (int k = 0; k < 128; ++k) {
      if (!held[static_cast<size_t>(k)]) continue;
      // The velocity is fetched before KeyOff, while the note is still down. Zero means there is
      // nothing to restart for this key.
      const int vel = engine_->DownVelocity(k);
      if (vel == 0) continue;
      engine_->KeyOff(k);
      engine_->PlayOneNote(k, vel);
    }
  }
}

}  // namespace zanit
