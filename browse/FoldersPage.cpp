/*
 * Lists SoundFont folders, their files and their presets in one tree, and opens the file behind a
 * clicked node as the browse document. Files are listed at once, while presets come from
 * TBankScanner: a Ready signal passes through OnSummary into arrived_, and FillArrived adds the
 * nodes in short turns. Click leads through OpenBrowse, where opening_ names the file now wanted,
 * so that a late result for another file is dropped. files_ points at items the model owns, so
 * code that deletes file nodes must also renew files_.
 */
#include "FoldersPage.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QTimer>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <filesystem>

#include "BankScanner.h"
#include "FitColumn.h"
#include "BrowseHost.h"
#include "ConfigStore.h"
#include "DocText.h"
#include "FileLists.h"
#include "GuiPrompts.h"
#include "Sf2Model.h"
#include "UserIO.h"

namespace zanit {

namespace {
bool IsFolder(const std::string& f) {
  std::error_code ec;
  return std::filesystem::is_directory(f, ec);
}
}  // namespace

TFoldersPage::TFoldersPage(IBrowseHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName("FoldersPage");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  tree_ = MakeBrowseTree(this, "FoldersTree");
  model_ = new QStandardItemModel(this);
  tree_->setModel(model_);
  l->addWidget(tree_);
  connect(tree_, &QTreeView::clicked, this, &TFoldersPage::Click);
  connect(tree_, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
    Click(i);
    OpenInFreeTab();
  });
  // Keyboard moves in the tree click the node they reach.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& cur) {
    // Without the focus check, setting the current node from code, as Rebuild does, would count as
    // a click and switch to browsing. A mouse press in the focused tree can come here before
    // `clicked` does; the checks in OpenBrowse keep the file from being requested twice.
    if (tree_->hasFocus()) Click(cur);
  });
  connect(&TBankScanner::Instance(), &TBankScanner::Ready, this,
          [this](const QString& path) { OnSummary(path.toStdString()); });
  // The one list of favourites: the open and save dialogs change it too.
  subscription_ = TFavouriteFolders::Shared(kSection).Subscribe([this] {
    if (built_) Rebuild();
  });
}

// The subscribed function holds `this`, so it must not outlive the page.
TFoldersPage::~TFoldersPage() { TFavouriteFolders::Shared(kSection).Unsubscribe(subscription_); }

void TFoldersPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  BuildFolderTree();
}

void TFoldersPage::BuildFolderTree() {
  if (built_) return;
  built_ = true;
  Rebuild();
}

void TFoldersPage::Rebuild() {
  // Kept as a path, since the nodes are about to be deleted. A focused file or preset gives its
  // file's path, which matches no folder node, so only a folder gets the focus back.
  const std::string focused = [&] {
    const QModelIndex cur = tree_->currentIndex();
    return cur.isValid() ? model_->itemFromIndex(cur)->data(PathRole).toString().toStdString() : std::string();
  }();
  tree_->setUpdatesEnabled(false);
  model_->clear();
  // Clearing the model deleted the items files_ points at. Waiting summaries can go as well:
  // AddFolderNode asks the scanner's cache for each file again.
  files_.clear();
  arrived_.clear();
  auto& favourites = TFavouriteFolders::Shared(kSection);
  std::vector<std::string> folders = favourites.Folders();
  // Remembered for DocumentsChanged, which must not touch a tree built from favourites.
  fromFavourites_ = !folders.empty();
  // Without favourites, the folders of the open documents (shown only; the
  // settings stay as they are until a folder is added).
  if (folders.empty()) folders = FoldersOfDocuments(host_.TabFiles());
  for (const std::string& f : folders)
    if (IsFolder(f)) AddFolderNode(f);
  tree_->setUpdatesEnabled(true);
  if (!focused.empty())
    if (QModelIndex i = FolderNodeOf(focused); i.isValid()) tree_->setCurrentIndex(i);
}

void TFoldersPage::AddFolderNode(const std::string& folder) {
  if (!IsFolder(folder)) return;
  auto* node = new QStandardItem(QString::fromStdString(folder));
  node->setData(static_cast<int>(TFolderLevel::Folder), LevelRole);
  node->setData(QString::fromStdString(folder), PathRole);
  node->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
  auto& scanner = TBankScanner::Instance();
  const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
  for (const std::string& name : ListSf2Files(folder)) {
    const std::string path = BrowseFilePath(folder, name);
    auto* file = new QStandardItem(QString::fromStdString(name));
    file->setData(static_cast<int>(TFolderLevel::File), LevelRole);
    file->setData(QString::fromStdString(path), PathRole);
    file->setIcon(fileIcon);
    node->appendRow(file);
    files_[path].push_back(file);
    // Listed now; the presets follow from the worker.
    if (scanner.Cached(path)) FillPresets(file);
    else scanner.Request(path);
  }
  model_->appendRow(node);
}

void TFoldersPage::FillPresets(QStandardItem* file) {
  // Presets are added once: a second summary for the same file changes nothing, and later
  // differences are left to SyncPresets.
  if (file->rowCount() > 0) return;
  const auto s = TBankScanner::Instance().Cached(file->data(PathRole).toString().toStdString());
  if (!s || !s->Ok || s->Presets.empty()) return;
  QList<QStandardItem*> rows;
  rows.reserve(static_cast<int>(s->Presets.size()));
  for (const TBankPresetLine& p : s->Presets) rows.append(PresetNode(file, p));
  file->appendRows(rows);
}

// The caller must append the node, which hands it to the model. The path is copied from the file
// node so that NodePath works on presets too.
QStandardItem* TFoldersPage::PresetNode(QStandardItem* file, const TBankPresetLine& p) const {
  auto* n = new QStandardItem(style()->standardIcon(QStyle::SP_MediaVolume), FromDoc(p.Text));
  n->setData(static_cast<int>(TFolderLevel::Preset), LevelRole);
  n->setData(file->data(PathRole), PathRole);
  n->setData(p.Bank, BankRole);
  n->setData(p.Preset, PresetRole);
  return n;
}

void TFoldersPage::SyncPresets(const std::string& path, const TSf2Riff& doc) {
  const auto it = files_.find(path);
  if (it == files_.end()) return;
  TPresetNameList names;
  doc.GetPresetNames(names, false, false);
  std::vector<TBankPresetLine> lines;
  lines.reserve(names.size());
  for (auto& [text, pd] : names) lines.push_back({text, pd ? pd->Bank : 0, pd ? pd->Preset : 0});
  SortPresetLines(lines);
  for (QStandardItem* file : it->second) {
    // Not listed yet: the summary fills it.
    if (file->rowCount() == 0) continue;
    // Row by row, so a node keeps its place (and stays the one clicked)
    // while it takes what the file now holds under its row.
    const int keep = std::min(file->rowCount(), static_cast<int>(lines.size()));
    for (int r = 0; r < keep; ++r) {
      QStandardItem* n = file->child(r);
      const TBankPresetLine& p = lines[static_cast<size_t>(r)];
      if (n->data(BankRole).toInt() == p.Bank && n->data(PresetRole).toInt() == p.Preset &&
          n->text() == FromDoc(p.Text))
        continue;
      n->setText(FromDoc(p.Text));
      n->setData(p.Bank, BankRole);
      n->setData(p.Preset, PresetRole);
    }
    if (file->rowCount() > keep) file->removeRows(keep, file->rowCount() - keep);
    QList<QStandardItem*> rows;
    for (size_t r = static_cast<size_t>(keep); r < lines.size(); ++r) rows.append(PresetNode(file, lines[r]));
    if (!rows.isEmpty()) file->appendRows(rows);
  }
}

void TFoldersPage::OnSummary(const std::string& path) {
  if (files_.find(path) == files_.end()) return;
  arrived_.push_back(path);
  if (!fillQueued_) {
    fillQueued_ = true;
    QTimer::singleShot(0, this, &TFoldersPage::FillArrived);
  }
}

void TFoldersPage::FillArrived() {
  fillQueued_ = false;
  // About half a frame's work, then the other events get their turn.
  QElapsedTimer t;
  t.start();
  size_t done = 0;
  while (done < arrived_.size() && t.elapsed() < 8) {
    // Looked up again because RemoveFolder may have taken the file out of files_ since the summary
    // arrived.
    const auto it = files_.find(arrived_[done++]);
    if (it != files_.end())
      for (QStandardItem* f : it->second) FillPresets(f);
  }
  // If 100 paths wait and 30 are done when the 8 ms are over, the first 30 are erased and the
  // other 70 wait for the next zero timer.
  arrived_.erase(arrived_.begin(), arrived_.begin() + static_cast<long>(done));
  if (!arrived_.empty()) {
    fillQueued_ = true;
    QTimer::singleShot(0, this, &TFoldersPage::FillArrived);
  }
}

void TFoldersPage::DocumentsChanged() {
  if (!built_ || fromFavourites_) return;
  // Filtered by IsFolder just as in Rebuild: a folder missing on disk would otherwise make the two
  // lists differ and rebuild the tree at each call.
  std::vector<std::string> want;
  for (const std::string& f : FoldersOfDocuments(host_.TabFiles()))
    if (IsFolder(f)) want.push_back(f);
  if (want != ShownFolders()) Rebuild();
}

std::vector<std::string> TFoldersPage::ShownFolders() const {
  std::vector<std::string> r;
  for (int i = 0; i < model_->rowCount(); ++i) r.push_back(model_->item(i)->data(PathRole).toString().toStdString());
  return r;
}

TFolderLevel TFoldersPage::FocusedLevel() const {
  const QModelIndex cur = tree_->currentIndex();
  return cur.isValid() ? static_cast<TFolderLevel>(cur.data(LevelRole).toInt()) : TFolderLevel::None;
}

std::string TFoldersPage::NodePath(const QModelIndex& index) const {
  return index.isValid() ? index.data(PathRole).toString().toStdString() : std::string();
}

QModelIndex TFoldersPage::FolderNodeOf(const std::string& folder) const {
  for (int i = 0; i < model_->rowCount(); ++i)
    if (SamePath(model_->item(i)->data(PathRole).toString().toStdString(), folder)) return model_->index(i, 0);
  return {};
}

void TFoldersPage::Focus(const QModelIndex& index) {
  tree_->setCurrentIndex(index);
  tree_->scrollTo(index);
  tree_->expand(index);
}

void TFoldersPage::AddFolder() {
  host_.BrowseStopPlayback();
  BuildFolderTree();
  std::string folder;
  const QModelIndex cur = tree_->currentIndex();
  if (cur.isValid() && FocusedLevel() == TFolderLevel::Folder) folder = NodePath(cur);
  else if (model_->rowCount() > 0) folder = model_->item(0)->data(PathRole).toString().toStdString();
  if (!host_.BrowsePrompts().ChooseFolder("Add folder to Favorites:", folder) || folder.empty()) return;
  folder = NormalFolder(folder);
  // Listed already (file names differ by case on Linux: compared exactly).
  auto& favourites = TFavouriteFolders::Shared(kSection);
  if (favourites.Contains(folder)) {
    if (QModelIndex i = FolderNodeOf(folder); i.isValid()) Focus(i);
    return;
  }
  ConfigStore cs;
  // The list tells every view, this one too.
  if (!favourites.Add(cs, folder)) {
    UserIO().Error("The name of this folder cannot be kept in the list:\n" + folder);
    return;
  }
  // Add has already run Rebuild through the subscription, so the new node can be found here. With
  // the first favourite, the folders of the open documents give way to the favourites.
  if (QModelIndex i = FolderNodeOf(folder); i.isValid()) Focus(i);
}

void TFoldersPage::RemoveFolder() {
  host_.BrowseStopPlayback();
  const QModelIndex cur = tree_->currentIndex();
  if (FocusedLevel() != TFolderLevel::Folder) return;
  const std::string folder = NodePath(cur);
  // An open still on its way is given up, or its result would become the browse document after the
  // folder was removed. The current document is freed whichever folder it came from.
  opening_.clear();
  host_.SetBrowseDocument(nullptr);
  auto& favourites = TFavouriteFolders::Shared(kSection);
  if (favourites.Contains(folder)) {
    ConfigStore cs;
    favourites.Remove(cs, folder);  // rebuilds this tree
  } else {
    // A folder of an open document (no favourites): shown only.
    model_->removeRow(cur.row());
    // Removing the row deleted the folder's file items, so files_ is filled again from the nodes
    // that remain.
    files_.clear();
    for (int i = 0; i < model_->rowCount(); ++i)
      for (int j = 0; j < model_->item(i)->rowCount(); ++j) {
        QStandardItem* f = model_->item(i)->child(j);
        files_[f->data(PathRole).toString().toStdString()].push_back(f);
      }
  }
}

void TFoldersPage::OpenBrowse(const std::string& path, std::function<void()> then) {
  TSf2Riff* doc = host_.BrowseDocument();
  if (doc && SamePath(doc->FileName, path)) {
    // Gives up another open still on its way. With A open, a click on B and then on A again clears
    // opening_, and B is dropped when it arrives.
    opening_.clear();
    if (then) then();
    return;
  }
  if (opening_ == path) return;  // on its way
  opening_ = path;
  // The page may be gone when the result comes, so the callback checks `self` before using it.
  QPointer<TFoldersPage> self(this);
  TBankScanner::Instance().OpenDocument(path, [self, path, then](std::unique_ptr<TSf2Riff> d, const std::string& err) {
    if (!self || self->opening_ != path) return;  // another file was asked for meanwhile
    // Cleared before the result is looked at, so a file that failed can be asked for again.
    self->opening_.clear();
    if (!d) {
      UserIO().Error(err.empty() ? "Cannot open file!\n" + path : err);
      return;
    }
    self->SyncPresets(path, *d);
    self->host_.SetBrowseDocument(std::move(d));
    self->host_.ShowBrowseFileInfo();
    if (then) then();
  });
}

void TFoldersPage::Click(const QModelIndex& index) {
  host_.BrowseStopPlayback();
  host_.SetBrowsing();
  if (!index.isValid()) {
    emit Clicked(TFolderLevel::None);
    return;
  }
  const auto level = static_cast<TFolderLevel>(index.data(LevelRole).toInt());
  emit Clicked(level);
  const std::string path = NodePath(index);
  switch (level) {
    case TFolderLevel::Folder:
    case TFolderLevel::None:
      host_.ShowBrowseFileInfo();
      break;
    case TFolderLevel::File: {
      TSf2Riff* doc = host_.BrowseDocument();
      if (doc && SamePath(doc->FileName, path)) break;  // open already: not read again
      // The summary first, before the files still waiting.
      if (model_->itemFromIndex(index)->rowCount() == 0) TBankScanner::Instance().Request(path, true);
      OpenBrowse(path, {});
      break;
    }
    case TFolderLevel::Preset: {
      // While the file opens, the tree may be rebuilt or SyncPresets may remove this row; a
      // persistent index then turns invalid. The preset is shown only if its node still exists and
      // is still the current one.
      const QPersistentModelIndex keep(index);
      // A preset of another file than the browse document opens that file first.
      OpenBrowse(path, [this, keep] {
        if (keep.isValid() && tree_->currentIndex() == keep) ShowPresetOf(keep);
      });
      break;
    }
  }
}

void TFoldersPage::ShowPresetOf(const QModelIndex& index) {
  TSf2Riff* doc = host_.BrowseDocument();
  if (!doc) return;
  RPresetData* pd = nullptr;
  doc->GetRPresetData(static_cast<uint16_t>(index.data(BankRole).toInt()),
                      static_cast<uint16_t>(index.data(PresetRole).toInt()), false, false, pd);
  const QString label = QString::fromStdString(doc->FileName) + " - " + index.data(Qt::DisplayRole).toString();
  // Count and index are those of the node among its file's presets: the third of 128 gives 128 and
  // 2.
  host_.ShowBrowsePreset(pd, label, model_->rowCount(index.parent()), index.row(), false);
  emit Opened();
}

bool TFoldersPage::SelectSibling(int row) {
  const QModelIndex cur = tree_->currentIndex();
  if (FocusedLevel() != TFolderLevel::Preset) return false;
  const QModelIndex to = cur.sibling(row, 0);
  if (!to.isValid()) return false;
  tree_->setCurrentIndex(to);
  // Clicked explicitly: the currentChanged connection does so only while the tree has the focus.
  Click(to);
  return true;
}

void TFoldersPage::CopyPreset() {
  const QModelIndex cur = tree_->currentIndex();
  if (FocusedLevel() != TFolderLevel::Preset) return;
  TSf2Riff* doc = host_.BrowseDocument();
  // Only a preset of the browse document (another file's node is stale).
  if (!doc || !SamePath(doc->FileName, NodePath(cur))) return;
  RPresetData* pd = nullptr;
  if (doc->GetRPresetData(static_cast<uint16_t>(cur.data(BankRole).toInt()),
                          static_cast<uint16_t>(cur.data(PresetRole).toInt()), false, false, pd) &&
      pd)
    host_.CopyBrowsePreset(pd);
}

void TFoldersPage::OpenInEditor() {
  TSf2Riff* doc = host_.BrowseDocument();
  if (!doc) return;
  host_.BrowseStopPlayback();
  // A copy, so the path does not depend on the document living through OpenInTab.
  const std::string path = doc->FileName;
  host_.OpenInTab(host_.ActiveTab(), path);
}

void TFoldersPage::OpenInFreeTab() {
  // The focused file (its browse document may still be on its way).
  if (FocusedLevel() != TFolderLevel::File) return;
  const std::string path = NodePath(tree_->currentIndex());
  const auto files = host_.TabFiles();
  // The first empty tab wins: with the files "a.sf2", "", "b.sf2", "" the loop stops with tab 1.
  // If none is empty, tab stays -1 and the user is asked before the first tab is used.
  int tab = -1;
  for (int t = 0; t < static_cast<int>(files.size()) && tab < 0; ++t)
    if (files[t].empty()) tab = t;
  if (tab < 0) {
    if (UserIO().Ask("There is no empty tab available for the SoundFont.\nYou can also open a file by dragging it to "
                     "ANY of the first four tabs at the top!\nNow, do you want to open the file into the first tab?",
                     btnYes | btnCancel) != TAnswer::Yes)
      return;
    tab = 0;
  }
  host_.BrowseStopPlayback();
  host_.OpenInTab(tab, path);
}

}  // namespace zanit
