// The main window's side of browsing: the browse slot the pages fill, the
// file history ("Sf2Pool") with its drop-down on "&Open File" and the
// position it restores, and files dropped on the document list.
#include "BrowseCommands.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QPushButton>
#include <filesystem>

#include "BrowsePager.h"
#include "BrowseRules.h"
#include "ConfigStore.h"
#include "CorvatForm.h"
#include "FoldersPage.h"
#include "PresetVolumeForm.h"
#include "UserIO.h"

namespace zanit {

namespace {
bool IsFile(const std::string& f) {
  // With an error code a missing or unreadable path gives false instead of throwing; the history
  // is read with this test.
  std::error_code ec;
  return std::filesystem::is_regular_file(f, ec);
}
}  // namespace

// ---------------------------------------------------------------- host

void TBrowseCommands::BrowseStopPlayback() { w_.StopPlayback(); }

// Switches the window from the active tab to the browse document. It may be called again while
// browsing: the tab's selection is kept on the first call alone, because from then on sel_ belongs
// to the browse document.
void TBrowseCommands::SetBrowsing() {
  // The tab keeps its selection for when browsing ends.
  if (!w_.browsing_) w_.CurTab().Selection = w_.sel_;
  w_.browsing_ = true;
  w_.EnableCommands(false);
  // Has to follow EnableCommands, which sets the visibility of these pages from the tab's own
  // document and could show them again.
  w_.pages_->setTabVisible(2, false);
  w_.pages_->setTabVisible(3, false);
  w_.saveInfo_->setEnabled(false);
  w_.presetVolume_->setEnabled(false);
  for (auto n : {"actCopy", "actCopyButton", "tmCopy"})
    if (QAction* a = w_.findChild<QAction*>(n)) a->setEnabled(false);
}

TSf2Riff* TBrowseCommands::BrowseDocument() const { return w_.tabs_[TCorvatForm::kBrowseSlot].Doc.get(); }

// Replaces the browse document, or empties the slot when doc is null. Playback stops first because
// the engine reads the documents, and pages and selection release the old document before the
// assignment below frees it.
void TBrowseCommands::SetBrowseDocument(std::unique_ptr<TSf2Riff> doc) {
  w_.StopPlayback();
  TDocTab& slot = w_.tabs_[TCorvatForm::kBrowseSlot];
  if (TSf2Riff* old = slot.Doc.get()) {
    w_.ForgetDocumentPages(old);
    // The selection lets go of the old browse document before it is freed.
    auto& s = w_.sel_;
    if ((s.CurrentPreset && old->PresetDataExists(s.CurrentPreset)) ||
        (s.CurrentInstrument && old->IndexOfInst(s.CurrentInstrument) >= 0) ||
        (s.CurrentSample && old->IndexOfSample(s.CurrentSample) >= 0))
      s = {};
    if (w_.browsing_) w_.ShowZoneViews();
  }
  slot.Doc = std::move(doc);
  // A new number for each document, so that a copied item's DocSerial cannot match a later
  // document in the same slot; an empty slot has 0.
  slot.Serial = slot.Doc ? ++w_.nextSerial_ : 0;
  if (w_.browsing_) emit w_.events_.DocumentChanged();
}

// ShowFileInfo takes the browse document only while browsing_ is set, so SetBrowsing has to come
// before this.
void TBrowseCommands::ShowBrowseFileInfo() {
  w_.ShowFileInfo();
  w_.pages_->setTabVisible(1, false);
  w_.pages_->setCurrentIndex(0);
}

void TBrowseCommands::ShowBrowsePreset(RPresetData* pd, const QString& label, int count, int index, bool cached) {
  TSf2Riff* doc = BrowseDocument();
  w_.sel_.CurrentPreset = pd;
  // The instrument is taken from Layers[1], which exists only when numLayers() is above 1;
  // otherwise none is selected.
  w_.sel_.CurrentInstrument = pd && pd->numLayers() > 1 ? pd->Layers[1].Instrument : nullptr;
  w_.sel_.CurrentSample = nullptr;
  w_.presetLabel_->setText(label);
  {
    // Setting range and value would emit valueChanged, and with the focus on the bar its handler
    // would ask the pager for a preset while this one is being shown.
    QSignalBlocker b(w_.presetScroll_);
    // Twelve presets give the range 0 to 11; a count of 0 gives 0 to 0 instead of a negative end.
    w_.presetScroll_->setRange(0, std::max(0, count - 1));
    w_.presetScroll_->setValue(index);
  }
  w_.statusPanels_[0]->clear();
  if (pd && doc) w_.statusPanels_[0]->setText(QString("Number of preset generators = %1").arg(doc->GetNumPGENSOf(pd->Bank, pd->Preset)));
  // Copying a browsed preset into a document; nothing else edits it.
  for (auto n : {"actCopy", "actCopyButton", "tmCopy"})
    if (QAction* a = w_.findChild<QAction*>(n)) a->setEnabled(!cached && pd);
  w_.pages_->setTabVisible(1, true);
  w_.pages_->setCurrentIndex(1);
  w_.ShowZoneViews();
  w_.ShowZoneEditors();
  w_.FreeSamples();
}

// Adds the preset to the copy list after checking that it still belongs to the browse document.
// Nothing is copied yet: the item holds the pointer together with serial, bank, number and name.
void TBrowseCommands::CopyBrowsePreset(RPresetData* pd) {
  TSf2Riff* doc = BrowseDocument();
  if (!doc || !pd || !doc->PresetDataExists(pd)) return;
  TCopyItem it;
  it.Data.iType = TNodeType::nPreset;
  it.Data.Prst = pd;
  it.Data.SLIndex = -1;
  it.Data.Name = doc->FileName;
  it.Name = doc->FileName;
  it.DocSerial = w_.tabs_[TCorvatForm::kBrowseSlot].Serial;
  it.Bank = pd->Bank;
  it.Preset = pd->Preset;
  it.ElementName = pd->PresetName;
  w_.copyList_.push_back(std::move(it));
  w_.EnablePaste();
}

// One entry for each tab, empty for a tab without a document, so that the index is the tab number.
std::vector<std::string> TBrowseCommands::TabFiles() const {
  std::vector<std::string> r;
  for (int t = 0; t < TCorvatForm::kTabs; ++t) r.push_back(w_.tabs_[t].Doc ? w_.tabs_[t].Doc->FileName : std::string());
  return r;
}

int TBrowseCommands::ActiveTab() const { return w_.activeTab_; }

// Opens a file in the named tab after offering to save what is there. A cancelled question returns
// false with the old document still open, though its tab is now the selected one.
bool TBrowseCommands::OpenInTab(int tab, const std::string& path) {
  if (tab < 0 || tab >= TCorvatForm::kTabs) return false;
  w_.SelectTab(tab);
  w_.StopPlayback();
  if (!w_.CloseCommand(tab) || w_.tabs_[tab].Doc) return false;
  // forceNew: the tab was asked for, even when another tab has the file.
  return w_.OpenSoundFont(path, tab, true, false);
}

IGuiPrompts& TBrowseCommands::BrowsePrompts() { return *w_.prompts_; }

QWidget* TBrowseCommands::DialogParent() { return &w_; }

// ---------------------------------------------------------------- window side

QWidget* TCorvatForm::CreateBrowsePager(QWidget* parent) {
  // Comes first: the pager takes a reference to this object, and ReadSf2Pool reads the history
  // that lives in it.
  browse_ = std::make_unique<TBrowseCommands>(*this);
  // The settings are read again for this window (a restart in one process).
  TFavouriteFolders::Shared(TFoldersPage::kSection).Load(ConfigStore());
  browsePager_ = new TBrowsePager(*browse_, parent);
  browsePager_->setMinimumHeight(150);
  ReadSf2Pool();
  connect(&events_, &TDocumentEvents::DocumentChanged, browsePager_->Folders(), &TFoldersPage::DocumentsChanged);
  // Files dropped on the rows of the document list open there.
  docList_->setAcceptDrops(true);
  docList_->viewport()->setAcceptDrops(true);
  // Drag and drop events arrive at the viewport, focus events at the list itself, so both get the
  // filter.
  docList_->viewport()->installEventFilter(this);
  // Back from browsing: a document tree or the document list in use again.
  docList_->installEventFilter(this);
  for (int t = 0; t < kTabs; ++t) tabs_[t].Tree->installEventFilter(this);
  return browsePager_;
}

const TSf2History& TCorvatForm::Sf2History() const { return browse_->History; }

void TCorvatForm::ReadSf2Pool() { browse_->History.Read(ConfigStore(), IsFile); }

// Records where each named document was left, for one tab or, with a negative number, for all of
// them. It needs the documents and tree positions, so CloseTab calls it before clearing anything.
void TCorvatForm::StoreHistory(int tab) {
  if (!browse_) return;
  bool any = false;
  // Tab 2 runs the loop once, for 2; tab -1 runs it from 0 to kTabs - 1.
  for (int t = tab < 0 ? 0 : tab; t <= (tab < 0 ? kTabs - 1 : tab); ++t) {
    TSf2Riff* doc = tabs_[t].Doc.get();
    // A document without a file of its own could not be found again by path, so it gets no entry.
    if (!doc || doc->FileName.empty() || doc->newFile) continue;
    // Each tab's own selection, checked against its document, so no entry
    // takes the numbers of another tab's elements.
    TCurrentSelection s = t == activeTab_ && !browsing_ ? sel_ : tabs_[t].Selection;
    if (s.CurrentPreset && !doc->PresetDataExists(s.CurrentPreset)) s.CurrentPreset = nullptr;
    if (s.CurrentInstrument && doc->IndexOfInst(s.CurrentInstrument) < 0) s.CurrentInstrument = nullptr;
    if (s.CurrentSample && doc->IndexOfSample(s.CurrentSample) < 0) s.CurrentSample = nullptr;
    const TTreeData* d = tabs_[t].Model->NodeData(tabs_[t].Tree->currentIndex());
    const int layer = d && d->iType == TNodeType::nLayer ? d->SLIndex : 0;
    const int split = d && d->iType == TNodeType::nSplit ? d->SLIndex : 0;
    // -1 stands for no preset, instrument or sample, as 0 is a valid number for each of them.
    // Layer, split and node kind use 0 instead.
    const THistoryEntry e = MakeHistoryEntry(
        doc->FileName, s.CurrentPreset ? s.CurrentPreset->Bank : -1, s.CurrentPreset ? s.CurrentPreset->Preset : -1,
        layer, s.CurrentInstrument ? doc->IndexOfInst(s.CurrentInstrument) : -1, split,
        s.CurrentSample ? doc->IndexOfSample(s.CurrentSample) : -1, d ? static_cast<int>(d->iType) : 0);
    browse_->History.Update(e);
    any = true;
  }
  // The settings are written once after the loop, and not at all when no tab had anything to
  // record.
  if (any) {
    ConfigStore cs;
    browse_->History.Write(cs);
  }
}

// Brings back the position stored for the tab's file. The stored numbers may no longer fit the
// file, so each is looked up in the document, and whatever is not found is passed over. Without a
// usable entry it goes to preset 0:0, unless a preset is already selected.
void TCorvatForm::RestoreHistoryPosition(int tab) {
  TSf2Riff* doc = tabs_[tab].Doc.get();
  const THistoryEntry* e = doc && browse_ ? browse_->History.Find(doc->FileName) : nullptr;
  THistoryPosition pos;
  if (!e || !HistoryPosition(*e, pos)) {
    if (!sel_.CurrentPreset) GotoPreset(0, 0);
    return;
  }
  RPresetData* pd = nullptr;
  if (pos.HasPreset) doc->GetRPresetData(static_cast<uint16_t>(pos.Bank), static_cast<uint16_t>(pos.Preset), false, false, pd);
  RInstData* id = pos.HasInstrument ? doc->GetRInstData(static_cast<uint32_t>(pos.Instrument)) : nullptr;
  // The file may have fewer samples than when the entry was stored, so the index is checked
  // against the current list.
  RSampleData* sd = pos.HasSample && pos.Sample < static_cast<int>(doc->AllSamples.size())
                        ? doc->AllSamples[pos.Sample].get()
                        : nullptr;
  // All elements found enter the selection, not just the one whose node gets the focus below.
  if (pd) sel_.CurrentPreset = pd;
  if (id) sel_.CurrentInstrument = id;
  if (sd) sel_.CurrentSample = sd;
  switch (static_cast<TNodeType>(pos.NodeKind)) {
    case TNodeType::nSample:
      if (sd) return GotoSample(sd, false);
      break;
    case TNodeType::nInstrument:
      if (id) return GotoInstrument(id, false);
      break;
    case TNodeType::nPreset:
      if (pd) return GotoPreset(pd->Bank, pd->Preset);
      break;
    case TNodeType::nSplit:
      if (id) {
        // The instrument goes first, because the split number counts within it; the layer case
        // below does the same with its preset.
        GotoInstrument(id, false);
        GotoInstruSplit(pos.Split);
        return;
      }
      break;
    case TNodeType::nLayer:
      if (pd) {
        GotoPreset(pd->Bank, pd->Preset);
        GotoPresetLayer(pos.Layer);
        return;
      }
      break;
    default:
      if (sel_.CurrentPreset) return GotoPreset(sel_.CurrentPreset->Bank, sel_.CurrentPreset->Preset);
      break;
  }
  // Reached when the element for the stored node kind was not found.
  GotoPreset(0, 0);
}

void TCorvatForm::BuildHistoryMenu() {
  historyMenu_ = new QMenu(this);
  historyMenu_->setObjectName("HistoryMenu");
  connect(historyMenu_, &QMenu::aboutToShow, this, [this] {
    // The menu is filled anew each time it opens, so it shows the history as it is at that moment.
    historyMenu_->clear();
    const auto& entries = browse_->History.Entries();
    if (entries.empty()) {
      historyMenu_->addAction("The history is empty")->setObjectName("hmEmpty");
      return;
    }
    auto* clear = historyMenu_->addAction("Clear the history");
    clear->setObjectName("hmClear");
    connect(clear, &QAction::triggered, this, [this] {
      ConfigStore cs;
      browse_->History.Clear(cs);
    });
    historyMenu_->addSeparator();
    for (const THistoryEntry& e : entries) {
      // The path as it is: "&" is doubled so no letter becomes an accelerator.
      auto* a = historyMenu_->addAction(QString::fromStdString(MenuCaption(e.Path)));
      // The handler needs its own copy: closing the tab updates the history, which may move or
      // drop the entry e refers to.
      const std::string path = e.Path;
      connect(a, &QAction::triggered, this, [this, path] {
        if (CurTab().Doc && !CloseCommand(activeTab_)) return;
        if (activeTab_ == 0) lastSf2File_ = path;
        // CloseCommand has already asked about changes, so OpenSoundFont is told not to ask again.
        if (!CurTab().Doc) OpenSoundFont(path, activeTab_, false, false);
      });
    }
  });
  QAction* open = Action("btnOpenFile");
  open->setMenu(historyMenu_);
  // The main part of the button still opens the file dialog; the arrow beside it drops down the
  // history.
  for (auto* tb : findChildren<QToolBar*>())
    if (auto* b = qobject_cast<QToolButton*>(tb->widgetForAction(open))) b->setPopupMode(QToolButton::MenuButtonPopup);
}

void TCorvatForm::BrowseScrollTo(int row) {
  if (!browsePager_->SelectSibling(row)) UserIO().Error("SoundFont or Preset not found");
  // The bar's handler ignores changes without the focus, so it is given back for the next step.
  presetScroll_->setFocus();
}

// Of several dropped files the first is opened; the others are ignored.
bool TCorvatForm::DropFilesOnTab(int tab, const QStringList& files) {
  if (tab < 0 || tab >= kTabs || files.isEmpty()) return false;
  return browse_->OpenInTab(tab, files.first().toStdString());
}

// Handles two things: focus coming back from browsing, and files dragged onto the document list.
// True means the event is used up; focus events return false so that the widget still gets them.
bool TCorvatForm::BrowseEventFilter(QObject* obj, QEvent* ev) {
  if (ev->type() == QEvent::FocusIn && browsing_ && obj != docList_->viewport()) {
    for (int t = 0; t < kTabs; ++t)
      if (obj == tabs_[t].Tree || obj == docList_) {
        // The tab change: the tab's selection, pages and commands again.
        SelectTab(activeTab_);
        break;
      }
    return false;
  }
  if (!docList_ || obj != docList_->viewport()) return false;
  auto localFiles = [](const QMimeData* md) {
    QStringList r;
    if (md && md->hasUrls())
      for (const QUrl& u : md->urls())
        if (u.isLocalFile()) r << u.toLocalFile();
    return r;
  };
  switch (ev->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // Qt's drag-enter and drag-move events derive from QDropEvent, so one cast serves both
      // cases. The row is -1 where the list has no item.
      auto* de = static_cast<QDropEvent*>(ev);
      const int row = docList_->indexAt(de->position().toPoint()).row();
      if (!localFiles(de->mimeData()).isEmpty() && row >= 0 && row < kTabs) {
        de->acceptProposedAction();
      } else if (ev->type() == QEvent::DragMove) {
        de->ignore();
      } else {
        // Entering between rows: accepted, the move decides.
        de->acceptProposedAction();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* de = static_cast<QDropEvent*>(ev);
      const int row = docList_->indexAt(de->position().toPoint()).row();
      const QStringList files = localFiles(de->mimeData());
      // Used up without being accepted, so the drag source is not told of a drop.
      if (files.isEmpty() || row < 0 || row >= kTabs) return true;
      de->acceptProposedAction();
      // After the drag has ended: opening may ask questions.
      QMetaObject::invokeMethod(this, [this, row, files] { DropFilesOnTab(row, files); }, Qt::QueuedConnection);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace zanit
