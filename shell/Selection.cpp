// Selection and navigation: what a tree node makes current, the pages it
// shows, going to nodes and back, stepping through presets, dropping splits.
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeView>

#include "DocText.h"
#include "MainWindow.h"

namespace zanit {

void TCorvatForm::OnTreeClicked(const QModelIndex& index) {
  if (inSelect_) return;
  inSelect_ = true;
  browsing_ = false;
  TSf2Riff* doc = docs_[activeTab_].get();
  TDocTreeModel* m = models_[activeTab_];
  const TTreeData* d = m->NodeData(index);
  Action("actLinkNode")->setEnabled(false);
  findChild<QAction*>("tmGoto")->setEnabled(false);
  statusPanels_[0]->clear();
  statusPanels_[1]->clear();
  if (!doc || !d) {
    inSelect_ = false;
    return;
  }
  auto press = [this](const char* n) { Action(n)->setChecked(true); };
  switch (d->iType) {
    case TNodeType::nSamples: case TNodeType::nInstruments: case TNodeType::nPresets:
      pages_->setCurrentIndex(0);
      break;
    case TNodeType::nSample: {
      press("actNavSamples");
      sel_.CurrentSample = d->SD;
      const RSampleData& s = *d->SD;
      sampleLabel_->setText(QString("<b>%1</b><br>Length: %2 points<br>Rate: %3 Hz<br>Loop: %4 - %5<br>Root key: %6 (%7)<br>Correction: %8 cents")
                                .arg(FromDoc(s.SName).toHtmlEscaped()).arg(s.NumSamples).arg(s.SampleRate)
                                .arg(s.Startloop).arg(s.Endloop).arg(s.OriginalKey)
                                .arg(FromDoc(NoteName(s.OriginalKey))).arg(s.Correction));
      pages_->setCurrentIndex(3);
      break;
    }
    case TNodeType::nInstrument:
    case TNodeType::nSplit: {
      press("actNavInstruments");
      sel_.CurrentInstrument = d->Inst;
      if (d->iType == TNodeType::nSplit) {
        sel_.CurrentSample = d->SLIndex > 0 ? d->SD : nullptr;
        if (d->SLIndex > 0) {
          Action("actLinkNode")->setEnabled(true);
          findChild<QAction*>("tmGoto")->setEnabled(true);
        }
        trees_[activeTab_]->setToolTip(d->SLIndex == 0 ? "Ready to edit the global node" : "Double-click to go to sample");
      } else {
        statusPanels_[0]->setText(QString("Number of instrument generators = %1").arg(GetNumIGENS(d->Inst)));
      }
      usedBy_->clear();
      for (auto& p : doc->AllPresets)
        for (int l = 1; l < p->numLayers(); ++l)
          if (p->Layers[l].Instrument == d->Inst) {
            usedBy_->addItem(FromDoc(PresetNodeText(*p)));
            break;
          }
      instLabel_->setText(QString::number(usedBy_->count()));
      pages_->setCurrentIndex(2);
      break;
    }
    case TNodeType::nPreset:
    case TNodeType::nLayer: {
      press("actNavPresets");
      RPresetData* pd = d->Prst;
      sel_.CurrentPreset = pd;
      sel_.CurrentSample = nullptr;
      if (d->iType == TNodeType::nPreset) {
        bool plays = false;
        for (auto& L : pd->Layers) plays = plays || (L.Instrument && L.Instrument == sel_.CurrentInstrument);
        if (!plays) sel_.CurrentInstrument = pd->numLayers() > 1 ? pd->Layers[1].Instrument : nullptr;
        const int pos = [&] {
          for (size_t i = 0; i < doc->AllPresets.size(); ++i)
            if (doc->AllPresets[i].get() == pd) return static_cast<int>(i);
          return 0;
        }();
        statusPanels_[0]->setText(QString("Number of preset generators = %1").arg(doc->GetNumPGENS(pos)));
      } else {
        sel_.CurrentInstrument = d->SLIndex == 0 ? nullptr : d->Inst;
        if (d->SLIndex > 0) {
          Action("actLinkNode")->setEnabled(true);
          findChild<QAction*>("tmGoto")->setEnabled(true);
        }
        trees_[activeTab_]->setToolTip(d->SLIndex == 0 ? "Ready to edit the global node" : "Double-click to go to instrument");
      }
      presetLabel_->setText(QString::fromStdString(doc->FileName) + " - " + FromDoc(PresetNodeText(*pd)));
      presetVolume_->setText(QString("%1dB").arg(pd->PresetVolume));
      {
        const QModelIndex pi = models_[activeTab_]->IndexOfPreset(pd);
        QSignalBlocker b(presetScroll_);
        presetScroll_->setRange(0, std::max(0, models_[activeTab_]->rowCount(models_[activeTab_]->RootIndex(TNodeType::nPresets)) - 1));
        if (pi.isValid()) presetScroll_->setValue(pi.row());
      }
      pages_->setCurrentIndex(1);
      break;
    }
    default:
      break;
  }
  UpdateNodeCommands();
  ShowZoneViews();
  FreeSamples();
  inSelect_ = false;
}

void TCorvatForm::FocusNode(const QModelIndex& index) {
  if (!index.isValid()) return;
  QTreeView* tv = trees_[activeTab_];
  {
    QSignalBlocker b(tv->selectionModel());
    tv->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  }
  tv->scrollTo(index);
  tv->expand(index);
  browsing_ = false;
  OnTreeClicked(index);
}

void TCorvatForm::AddNavHistory() {
  const QModelIndex cur = trees_[activeTab_]->currentIndex();
  if (!cur.isValid()) return;
  history_[activeTab_].emplace_back(cur);
  Action("actPrevNode")->setEnabled(true);
  findChild<QAction*>("tmGoBack")->setEnabled(true);
}

void TCorvatForm::GoBack() {
  auto& h = history_[activeTab_];
  while (!h.empty()) {
    QPersistentModelIndex idx = h.back();
    h.pop_back();
    if (idx.isValid()) {
      FocusNode(idx);
      break;
    }
  }
  Action("actPrevNode")->setEnabled(!h.empty());
  findChild<QAction*>("tmGoBack")->setEnabled(!h.empty());
}

void TCorvatForm::GotoLink() {
  const TTreeData* d = models_[activeTab_]->NodeData(trees_[activeTab_]->currentIndex());
  if (!d) return;
  if (d->iType == TNodeType::nSplit && d->SLIndex > 0 && d->SD) {
    AddNavHistory();
    const QModelIndex i = models_[activeTab_]->IndexOfSample(d->SD);
    if (i.isValid()) FocusNode(i);
  } else if (d->iType == TNodeType::nLayer && d->SLIndex > 0 && d->Inst) {
    AddNavHistory();
    const QModelIndex i = models_[activeTab_]->IndexOfInstrument(d->Inst);
    if (i.isValid()) FocusNode(i);
  }
}

void TCorvatForm::GotoPreset(int bank, int preset) {
  if (browsing_ || !docs_[activeTab_]) return;
  TDocTreeModel* m = models_[activeTab_];
  const QModelIndex root = m->RootIndex(TNodeType::nPresets);
  const TTreeData* cur = m->NodeData(trees_[activeTab_]->currentIndex());
  if (cur && cur->iType == TNodeType::nPreset && cur->Prst->Bank == bank && cur->Prst->Preset == preset) return;
  for (int r = 0; r < m->rowCount(root); ++r) {
    const QModelIndex i = m->index(r, 0, root);
    const TTreeData* d = m->NodeData(i);
    if (d->Prst->Bank == bank && d->Prst->Preset == preset) {
      AddNavHistory();
      FocusNode(i);
      return;
    }
  }
}

void TCorvatForm::GotoInstrument(RInstData* id, bool back) {
  if (browsing_) return;
  const QModelIndex i = models_[activeTab_]->IndexOfInstrument(id);
  if (!i.isValid()) return;
  if (back && i != trees_[activeTab_]->currentIndex()) AddNavHistory();
  FocusNode(i);
}

void TCorvatForm::GotoSample(RSampleData* sd, bool back) {
  const QModelIndex i = models_[activeTab_]->IndexOfSample(sd);
  if (!i.isValid()) return;
  if (back && i != trees_[activeTab_]->currentIndex()) AddNavHistory();
  FocusNode(i);
}

void TCorvatForm::GotoInstruSplit(int split) {
  const TTreeData* d = models_[activeTab_]->NodeData(trees_[activeTab_]->currentIndex());
  if (!d || !d->Inst || (d->iType != TNodeType::nInstrument && d->iType != TNodeType::nSplit)) return;
  const QModelIndex i = models_[activeTab_]->IndexOfSplit(d->Inst, split);
  if (i.isValid() && i != trees_[activeTab_]->currentIndex()) FocusNode(i);
}

void TCorvatForm::GotoPresetLayer(int layer) {
  const TTreeData* d = models_[activeTab_]->NodeData(trees_[activeTab_]->currentIndex());
  if (!d || !d->Prst) return;
  const QModelIndex i = models_[activeTab_]->IndexOfLayer(d->Prst, layer);
  if (i.isValid() && i != trees_[activeTab_]->currentIndex()) FocusNode(i);
}

void TCorvatForm::PreviousPreset() { StepPreset(-1); }
void TCorvatForm::NextPreset() { StepPreset(+1); }

// Focuses the preset node before (-1) or after (+1) the current preset's;
// no wrap-around: the first stays first, the last does nothing.
void TCorvatForm::StepPreset(int step) {
  TDocTreeModel* m = models_[activeTab_];
  const QModelIndex root = m->RootIndex(TNodeType::nPresets);
  const int n = m->rowCount(root);
  if (n == 0) return;
  if (!sel_.CurrentPreset) {
    FocusNode(m->index(0, 0, root));
    return;
  }
  if (sel_.CurrentPreset->Sf2 != docs_[activeTab_].get()) return;
  for (int r = 0; r < n; ++r)
    if (m->NodeData(m->index(r, 0, root))->Prst == sel_.CurrentPreset) {
      const int to = std::max(0, r + step);
      if (to < n) FocusNode(m->index(to, 0, root));
      return;
    }
}

bool TCorvatForm::DropSplit(RInstData* id, int from, int to) {
  if (!id || from <= 0 || to <= 0 || from == to || from >= id->numSplits() || to >= id->numSplits()) return false;
  // The engine may be reading this instrument's zones.
  const TPlaybackHold hold(*this);
  RInstGenList moved = std::move(id->SplitIGENs[from]);
  id->SplitIGENs.erase(id->SplitIGENs.begin() + from);
  id->SplitIGENs.insert(id->SplitIGENs.begin() + to, std::move(moved));
  id->IChanged = true;
  id->Sf2->FChanged = true;
  changedWithoutUndo_[activeTab_] = true;
  RebuildTree();
  const QModelIndex i = models_[activeTab_]->IndexOfSplit(id, to);
  trees_[activeTab_]->expand(models_[activeTab_]->IndexOfInstrument(id));
  FocusNode(i);
  Sf2HasChanged();
  return true;
}

uint64_t TCorvatForm::ChangeMark(const TSf2Riff* doc) { return doc->Generation * 1000003u + doc->UndoStates.size(); }

void TCorvatForm::FreeSamples() {
  TSf2Riff* doc = GetCurrSf2();
  // While an engine plays, a note may need what was just loaded for it:
  // reading it again would happen with the engine locked.
  if (!doc || (engine_ && engine_->EngineRunning())) return;
  for (auto& up : doc->AllSamples) {
    RSampleData* sd = up.get();
    if (sd == sel_.CurrentSample || !sd->WaveLoaded() || sd->wChanged || sd->Changed) continue;
    bool used = false;
    if (sel_.CurrentInstrument)
      for (auto& z : sel_.CurrentInstrument->SplitIGENs) used = used || z.Sample == sd;
    // Voices that play it keep their own reference to the data.
    if (!used) doc->ReleaseWave(sd);
  }
}

}  // namespace zanit
