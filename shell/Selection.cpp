// Selection and navigation: what a tree node makes current, the pages it
// shows, going to nodes and back, stepping through presets, dropping splits,
// and the tree rebuild that keeps the current node.
#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeView>

#include "CorvatForm.h"
#include "DocText.h"
#include "SampleEditForm.h"

namespace zanit {

namespace {

// What a tree node stands for, to find it again after a rebuild.
struct TNodeKey {
  TNodeType Type = TNodeType::nNone;
  const void* Element = nullptr;
  int Zone = -1;
};
// Remembers an element by its address, since its row may shift in a rebuild. Splits and layers
// have no address here: they are kept as owner plus zone number, so after a reorder the key finds
// whichever zone now has that number. A null node gives the nNone key.
TNodeKey KeyOf(const TTreeData* d) {
  TNodeKey k;
  if (!d) return k;
  k.Type = d->iType;
  switch (d->iType) {
    case TNodeType::nSample: k.Element = d->SD; break;
    case TNodeType::nInstrument: k.Element = d->Inst; break;
    case TNodeType::nSplit: k.Element = d->Inst; k.Zone = d->SLIndex; break;
    case TNodeType::nPreset: k.Element = d->Prst; break;
    case TNodeType::nLayer: k.Element = d->Prst; k.Zone = d->SLIndex; break;
    default: break;
  }
  return k;
}
// The reverse of KeyOf: each cast must name the type that KeyOf stored for the same node type.
// Keys without a match give an invalid index, which the callers test for.
QModelIndex Find(const TDocTreeModel* m, const TNodeKey& k) {
  switch (k.Type) {
    case TNodeType::nSamples: case TNodeType::nInstruments: case TNodeType::nPresets: return m->RootIndex(k.Type);
    case TNodeType::nSample: return m->IndexOfSample(static_cast<const RSampleData*>(k.Element));
    case TNodeType::nInstrument: return m->IndexOfInstrument(static_cast<const RInstData*>(k.Element));
    case TNodeType::nSplit: return m->IndexOfSplit(static_cast<const RInstData*>(k.Element), k.Zone);
    case TNodeType::nPreset: return m->IndexOfPreset(static_cast<const RPresetData*>(k.Element));
    case TNodeType::nLayer: return m->IndexOfLayer(static_cast<const RPresetData*>(k.Element), k.Zone);
    default: return {};
  }
}
}  // namespace

// A negative tab means the active one. The current node and the open branches are noted as keys
// before Rebuild and looked up again after it, because indexes and node data taken earlier cannot
// be relied on across it.
void TCorvatForm::RebuildTree(int tab) {
  if (tab < 0) tab = activeTab_;
  QTreeView* tv = tabs_[tab].Tree;
  TDocTreeModel* m = tabs_[tab].Model;
  // Keep the current node and the open branches where they still exist.
  const TNodeKey cur = KeyOf(m->NodeData(tv->currentIndex()));
  std::vector<TNodeKey> open;
  for (TNodeType root : {TNodeType::nSamples, TNodeType::nInstruments, TNodeType::nPresets}) {
    const QModelIndex r = m->RootIndex(root);
    // A closed root is skipped with all below it, so branches left open inside it come back
    // closed.
    if (!tv->isExpanded(r)) continue;
    open.push_back({root, nullptr, -1});
    for (int row = 0; row < m->rowCount(r); ++row) {
      const QModelIndex i = m->index(row, 0, r);
      if (tv->isExpanded(i)) open.push_back(KeyOf(m->NodeData(i)));
    }
  }
  m->Rebuild();
  for (const TNodeKey& k : open) {
    const QModelIndex i = Find(m, k);
    if (i.isValid()) tv->expand(i);
  }
  const QModelIndex i = Find(m, cur);
  if (i.isValid()) {
    // Putting the current node back is not a user's choice: with signals blocked it starts no
    // selection handling, and sel_ and the visible page stay as they are.
    QSignalBlocker b(tv->selectionModel());
    tv->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
  }
  // History entries point into the old tree.
  tabs_[tab].History.clear();
  // What follows are window-wide commands, which reflect the active tab alone. The history has
  // just been emptied, so there is nothing to go back to.
  if (tab != activeTab_) return;
  Action("actPrevNode")->setEnabled(false);
  findChild<QAction*>("tmGoBack")->setEnabled(false);
  EnableCommands(tabs_[tab].Doc != nullptr);
}

// Makes a node the current one: sets sel_ for its type, fills and shows the matching page, then
// refreshes commands and zone views. inSelect_ blocks re-entry through signals that these changes
// raise, so every return after it is set must clear it again.
void TCorvatForm::OnTreeClicked(const QModelIndex& index) {
  if (inSelect_) return;
  inSelect_ = true;
  browsing_ = false;
  TSf2Riff* doc = CurTab().Doc.get();
  TDocTreeModel* m = CurTab().Model;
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
    // The three root nodes show page 0 and leave sel_ as it was.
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
      sampleEdit_->ShowSampleData(d->SD);
      break;
    }
    case TNodeType::nInstrument:
    case TNodeType::nSplit: {
      press("actNavInstruments");
      sel_.CurrentInstrument = d->Inst;
      if (d->iType == TNodeType::nSplit) {
        // Split 0 is the global one and stands for no sample. An instrument node does not come
        // here and keeps the current sample.
        sel_.CurrentSample = d->SLIndex > 0 ? d->SD : nullptr;
        if (d->SLIndex > 0) {
          sampleEdit_->SetSplit(d->Inst, d->SLIndex);
          Action("actLinkNode")->setEnabled(true);
          findChild<QAction*>("tmGoto")->setEnabled(true);
        }
        CurTab().Tree->setToolTip(d->SLIndex == 0 ? "Ready to edit the global node" : "Double-click to go to sample");
      } else {
        statusPanels_[0]->setText(QString("Number of instrument generators = %1").arg(GetNumIGENS(d->Inst)));
      }
      usedBy_->clear();
      // Lists each preset once: the inner loop starts past the global layer 0 and breaks at the
      // first match. A preset that uses the instrument in layers 1 and 3 gives one row.
      for (auto& p : doc->AllPresets)
        for (int l = 1; l < p->numLayers(); ++l)
          if (p->Layers[l].Instrument == d->Inst) {
          {
            auto* item = new QListWidgetItem(FromDoc(PresetNodeText(*p)), usedBy_);
            item->setData(Qt::UserRole, QPoint(p->Bank, p->Preset));
            // The preset itself: another may have the same bank and number.
            item->setData(Qt::UserRole + 1, QVariant::fromValue(reinterpret_cast<quintptr>(p.get())));
          }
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
        // An instrument that this preset plays stays current; otherwise the one of layer 1 takes
        // its place, or none if there is only the global layer. With layers playing A and B, a
        // current B stays B, while a current C becomes A.
        bool plays = false;
        for (auto& L : pd->Layers) plays = plays || (L.Instrument && L.Instrument == sel_.CurrentInstrument);
        if (!plays) sel_.CurrentInstrument = pd->numLayers() > 1 ? pd->Layers[1].Instrument : nullptr;
        // GetNumPGENS takes a position in AllPresets, not a preset, hence the search.
        const int pos = [&] {
          for (size_t i = 0; i < doc->AllPresets.size(); ++i)
            if (doc->AllPresets[i].get() == pd) return static_cast<int>(i);
          return 0;
        }();
        statusPanels_[0]->setText(QString("Number of preset generators = %1").arg(doc->GetNumPGENS(pos)));
      } else {
        // A layer makes no instrument current ("Link node" goes to it).
        sel_.CurrentInstrument = nullptr;
        if (d->SLIndex > 0) {
          Action("actLinkNode")->setEnabled(true);
          findChild<QAction*>("tmGoto")->setEnabled(true);
        }
        CurTab().Tree->setToolTip(d->SLIndex == 0 ? "Ready to edit the global node" : "Double-click to go to instrument");
      }
      presetLabel_->setText(QString::fromStdString(doc->FileName) + " - " + FromDoc(PresetNodeText(*pd)));
      {
        const QModelIndex pi = CurTab().Model->IndexOfPreset(pd);
        // The scroll bar follows the tree here, so its signals are blocked to keep this from
        // counting as a scroll by the user. The range ends at the last row: 0 to 127 for 128
        // presets, 0 to 0 for none.
        QSignalBlocker b(presetScroll_);
        presetScroll_->setRange(0, std::max(0, CurTab().Model->rowCount(CurTab().Model->RootIndex(TNodeType::nPresets)) - 1));
        if (pi.isValid()) presetScroll_->setValue(pi.row());
      }
      pages_->setCurrentIndex(1);
      break;
    }
    default:
      break;
  }
  UpdateNodeCommands();
  // Comes after sel_ and the page are set, because it reads both. inSelect_ is still up, so a call
  // back into this method returns at once.
  ShowZoneViews();
  FreeSamples();
  inSelect_ = false;
}

// Goes to a node as a click would; the go-to methods end here. The selection model's signals are
// blocked while the index is set, and OnTreeClicked is then called directly, so the node is
// handled once and not a second time through a signal. History is left to the callers.
void TCorvatForm::FocusNode(const QModelIndex& index) {
  if (!index.isValid()) return;
  QTreeView* tv = CurTab().Tree;
  {
    QSignalBlocker b(tv->selectionModel());
    tv->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  }
  tv->scrollTo(index);
  tv->expand(index);
  browsing_ = false;
  OnTreeClicked(index);
}

// Records where the tree stands now, so it must be called before the current node changes. A
// persistent index follows its row when rows move and becomes invalid when the row goes; GoBack
// relies on that.
void TCorvatForm::AddNavHistory() {
  const QModelIndex cur = CurTab().Tree->currentIndex();
  if (!cur.isValid()) return;
  CurTab().History.emplace_back(cur);
  Action("actPrevNode")->setEnabled(true);
  findChild<QAction*>("tmGoBack")->setEnabled(true);
}

void TCorvatForm::GoBack() {
  auto& h = CurTab().History;
  // Entries whose node is gone are dropped on the way. With A, B and a dead entry on top, the dead
  // one is removed, B is taken off and focused, and A remains, so the commands stay enabled.
  // FocusNode adds no entry, so going back does not lengthen the history.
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

// Leads from a split to its sample or from a layer to its instrument. The global zone 0 and zones
// without a target lead nowhere.
void TCorvatForm::GotoLink() {
  const TTreeData* d = CurTab().Model->NodeData(CurTab().Tree->currentIndex());
  if (!d) return;
  if (d->iType == TNodeType::nSplit && d->SLIndex > 0 && d->SD) {
    AddNavHistory();
    const QModelIndex i = CurTab().Model->IndexOfSample(d->SD);
    if (i.isValid()) FocusNode(i);
  } else if (d->iType == TNodeType::nLayer && d->SLIndex > 0 && d->Inst) {
    AddNavHistory();
    const QModelIndex i = CurTab().Model->IndexOfInstrument(d->Inst);
    if (i.isValid()) FocusNode(i);
  }
}

// Goes to the first preset in tree order with this bank and number; if there is none, neither the
// node nor the history changes. Presets may share both numbers, and the overload that takes the
// preset itself tells them apart.
void TCorvatForm::GotoPreset(int bank, int preset) {
  if (browsing_ || !CurTab().Doc) return;
  TDocTreeModel* m = CurTab().Model;
  const QModelIndex root = m->RootIndex(TNodeType::nPresets);
  const TTreeData* cur = m->NodeData(CurTab().Tree->currentIndex());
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

void TCorvatForm::GotoPreset(const RPresetData* pd) {
  if (browsing_ || !CurTab().Doc || !pd) return;
  const QModelIndex i = CurTab().Model->IndexOfPreset(pd);
  if (!i.isValid() || i == CurTab().Tree->currentIndex()) return;
  AddNavHistory();
  FocusNode(i);
}

// `back` asks for a history entry, which is made only when the target differs from the current
// node. A target that is already current is still focused again, which refreshes its page.
void TCorvatForm::GotoInstrument(RInstData* id, bool back) {
  if (browsing_) return;
  const QModelIndex i = CurTab().Model->IndexOfInstrument(id);
  if (!i.isValid()) return;
  if (back && i != CurTab().Tree->currentIndex()) AddNavHistory();
  FocusNode(i);
}

// Unlike GotoInstrument this also works while browsing_ is set; FocusNode then clears it.
void TCorvatForm::GotoSample(RSampleData* sd, bool back) {
  const QModelIndex i = CurTab().Model->IndexOfSample(sd);
  if (!i.isValid()) return;
  if (back && i != CurTab().Tree->currentIndex()) AddNavHistory();
  FocusNode(i);
}

// Works from an instrument node or one of its splits. The type is tested as well as Inst because a
// layer node carries an instrument too. Moving between splits adds no history.
void TCorvatForm::GotoInstruSplit(int split) {
  const TTreeData* d = CurTab().Model->NodeData(CurTab().Tree->currentIndex());
  if (!d || !d->Inst || (d->iType != TNodeType::nInstrument && d->iType != TNodeType::nSplit)) return;
  const QModelIndex i = CurTab().Model->IndexOfSplit(d->Inst, split);
  if (i.isValid() && i != CurTab().Tree->currentIndex()) FocusNode(i);
}

// The same for the layers of the current node's preset, again without history.
void TCorvatForm::GotoPresetLayer(int layer) {
  const TTreeData* d = CurTab().Model->NodeData(CurTab().Tree->currentIndex());
  if (!d || !d->Prst) return;
  const QModelIndex i = CurTab().Model->IndexOfLayer(d->Prst, layer);
  if (i.isValid() && i != CurTab().Tree->currentIndex()) FocusNode(i);
}

// Both leave the keyboard in focus, so that the PC keys play the preset.
void TCorvatForm::PreviousPreset() {
  StepPreset(-1);
  // The step may have done nothing, with another page still in front; the focus then stays where
  // it is.
  if (pages_->currentIndex() == 1) layersKeyboard_->setFocus();
}
void TCorvatForm::NextPreset() {
  StepPreset(+1);
  if (pages_->currentIndex() == 1) layersKeyboard_->setFocus();
}

namespace {
// Starts past the global layer 0 and skips layers without an instrument. Null comes back for a
// null preset or when no layer has one.
RInstData* FirstInstrumentOf(const RPresetData* p) {
  if (!p) return nullptr;
  for (int l = 1; l < p->numLayers(); ++l)
    if (RInstData* id = p->Layers[static_cast<size_t>(l)].Instrument) return id;
  return nullptr;
}
}  // namespace

// Looks for a sample in steps: the current one, then that of a split of the current instrument,
// which may first be taken from the current preset. With no instrument, or one that has only its
// global split, it goes to the first sample in the tree, or to the samples root if there are none.
void TCorvatForm::NavigateSamples() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (!doc) return;
  browsing_ = false;
  ValidateSelection();
  RSampleData* sd = sel_.CurrentSample;
  if (!sd) {
    if (!sel_.CurrentInstrument && sel_.CurrentPreset) sel_.CurrentInstrument = FirstInstrumentOf(sel_.CurrentPreset);
    RInstData* id = sel_.CurrentInstrument;
    if (!id || id->numSplits() < 2) {
      TDocTreeModel* m = CurTab().Model;
      const QModelIndex r = m->RootIndex(TNodeType::nSamples);
      CurTab().Tree->expand(r);
      FocusNode(m->rowCount(r) ? m->index(0, 0, r) : r);
      return;
    }
    // The sample of the split the grid is on (split 1 from the global row).
    if (splitsForm_->Instrument() != id) splitsForm_->SplitsUpdate(id, -1);
    // Clamps the grid's row to a real split: with 4 splits, numbered 0 to 3, row 0 gives split 1
    // and row 5 would give min(5, 3) = 3. At least 2 splits are certain here, so the index cannot
    // fall back to the global split.
    const int k = splitsForm_->Instrument() == id ? std::max(1, splitsForm_->Xsplit()) : 1;
    sd = id->SplitIGENs[static_cast<size_t>(std::min(k, id->numSplits() - 1))].Sample;
    // A split without a sample leaves the current node as it is.
    if (!sd) return;
  }
  GotoSample(sd, true);
  Action("actNavSamples")->setChecked(true);
}

void TCorvatForm::NavigateInstruments() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (!doc) return;
  browsing_ = false;
  ValidateSelection();
  if (!sel_.CurrentInstrument && sel_.CurrentPreset) sel_.CurrentInstrument = FirstInstrumentOf(sel_.CurrentPreset);
  if (RInstData* id = sel_.CurrentInstrument) {
    // The grid's row is read before GotoInstrument, because showing the instrument node can move
    // the grid.
    const int split = splitsForm_->Instrument() == id ? splitsForm_->Xsplit() : 0;
    // Only this first move can add to the history. Going on to the split adds nothing, so a single
    // step back leads past the instrument node to where the user came from.
    GotoInstrument(id, true);
    if (split > 0) GotoInstruSplit(split);
  } else {
    TDocTreeModel* m = CurTab().Model;
    const QModelIndex r = m->RootIndex(TNodeType::nInstruments);
    FocusNode(m->rowCount(r) ? m->index(0, 0, r) : r);
  }
  Action("actNavInstruments")->setChecked(true);
}

void TCorvatForm::NavigatePresets() {
  TSf2Riff* doc = CurTab().Doc.get();
  if (!doc) return;
  browsing_ = false;
  ValidateSelection();
  // Without a current preset, the first one that plays the current instrument in a layer past the
  // global one is taken. The inner loop stops by its condition, the outer one by the break.
  if (!sel_.CurrentPreset && sel_.CurrentInstrument)
    for (auto& p : doc->AllPresets) {
      for (int l = 1; l < p->numLayers() && !sel_.CurrentPreset; ++l)
        if (p->Layers[static_cast<size_t>(l)].Instrument == sel_.CurrentInstrument) sel_.CurrentPreset = p.get();
      if (sel_.CurrentPreset) break;
    }
  TDocTreeModel* m = CurTab().Model;
  if (RPresetData* p = sel_.CurrentPreset) {
    const QModelIndex i = m->IndexOfPreset(p);
    if (i.isValid() && i != CurTab().Tree->currentIndex()) {
      AddNavHistory();
      FocusNode(i);
    } else if (i.isValid()) {
      // The tree is already on this preset, so no history is added, but its page and views are
      // shown again in case another page is in front.
      OnTreeClicked(i);
    }
  } else {
    const QModelIndex r = m->RootIndex(TNodeType::nPresets);
    const TTreeData* d = m->NodeData(CurTab().Tree->currentIndex());
    const bool inPresets = d && (d->iType == TNodeType::nPreset || d->iType == TNodeType::nLayer);
    // With no preset to go to, a node already inside the presets branch stays current; otherwise
    // it is the first preset, or the root when the list is empty.
    FocusNode(inPresets ? CurTab().Tree->currentIndex() : m->rowCount(r) ? m->index(0, 0, r) : r);
  }
  Action("actNavPresets")->setChecked(true);
}

// Focuses the preset node before (-1) or after (+1) the current preset's;
// no wrap-around: the first stays first, the last does nothing.
void TCorvatForm::StepPreset(int step) {
  TDocTreeModel* m = CurTab().Model;
  const QModelIndex root = m->RootIndex(TNodeType::nPresets);
  const int n = m->rowCount(root);
  if (n == 0) return;
  // Without a current preset both directions lead to the first one.
  if (!sel_.CurrentPreset) {
    FocusNode(m->index(0, 0, root));
    return;
  }
  // The rows searched below belong to the active tab, so a preset of another document is not
  // looked for.
  if (sel_.CurrentPreset->Sf2 != CurTab().Doc.get()) return;
  for (int r = 0; r < n; ++r)
    if (m->NodeData(m->index(r, 0, root))->Prst == sel_.CurrentPreset) {
      // With 10 presets, a step of -1 from row 0 gives max(0, -1) = 0 and focuses the first again,
      // while +1 from row 9 gives 10, which is not below n, and nothing happens.
      const int to = std::max(0, r + step);
      if (to < n) FocusNode(m->index(to, 0, root));
      return;
    }
}

// Both positions must be existing splits past 0, so the global split keeps its place at the front.
// A refused move returns false before anything is changed.
bool TCorvatForm::DropSplit(RInstData* id, int from, int to) {
  if (!id || from <= 0 || to <= 0 || from == to || from >= id->numSplits() || to >= id->numSplits()) return false;
  // The engine may be reading this instrument's zones.
  const TPlaybackHold hold(*this);
  RInstGenList moved = std::move(id->SplitIGENs[from]);
  id->SplitIGENs.erase(id->SplitIGENs.begin() + from);
  // `to` is the final position, counted after the removal. In 0 1 2 3 4, moving 1 to 3 gives 0 2 3
  // 1 4, and moving 3 to 1 gives 0 3 1 2 4. As `to` was below the old count, it is at most the end
  // of the shortened list.
  id->SplitIGENs.insert(id->SplitIGENs.begin() + to, std::move(moved));
  id->IChanged = true;
  id->Sf2->FChanged = true;
  CurTab().ChangedWithoutUndo = true;
  RebuildTree();
  // RebuildTree restores a current split by its number, which may now belong to a neighbour, so
  // the moved split is looked up at its new position and focused.
  const QModelIndex i = CurTab().Model->IndexOfSplit(id, to);
  CurTab().Tree->expand(CurTab().Model->IndexOfInstrument(id));
  FocusNode(i);
  Sf2HasChanged();
  return true;
}

}  // namespace zanit
