/*
 * Shows the groups of pinned presets kept in the settings as a two-level tree and brings up a
 * pinned preset when its row is selected. BuildPresetCacheTree fills the tree without opening a
 * bank; names the scanner has not cached are requested and set later by OnSummary. Click has the
 * scanner open the bank, hands the document to the host and lets ShowCached display the preset.
 * Adding and removing change both the settings and the tree, and a preset node's KeyRole is its
 * entry's position in the settings, so the two must stay in step.
 */
#include "PresetCachePage.h"

#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <filesystem>

#include "BankScanner.h"
#include "FitColumn.h"
#include "BrowseHost.h"
#include "BrowseRules.h"
#include "ConfigStore.h"
#include "DocText.h"
#include "GuiPrompts.h"
#include "Sf2Model.h"
#include "UserIO.h"

namespace zanit {

namespace {
// With the error_code overload a path that cannot be examined counts as missing instead of
// throwing. Folders and devices count as missing too.
bool FileExists(const std::string& f) {
  std::error_code ec;
  return std::filesystem::is_regular_file(f, ec);
}
}  // namespace

TPresetCachePage::TPresetCachePage(IBrowseHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName("PresetCachePage");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  tree_ = MakeBrowseTree(this, "PresetCacheTree");
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  model_ = new QStandardItemModel(this);
  tree_->setModel(model_);
  l->addWidget(tree_);
  menu_ = new QMenu(this);
  menu_->setObjectName("PresetCacheMenu");
  auto* add = menu_->addAction("Add group");
  add->setObjectName("pmAddGroup");
  connect(add, &QAction::triggered, this, [this] { NewGroup(); });
  auto* rg = menu_->addAction("Remove group");
  rg->setObjectName("pmRemoveGroup");
  connect(rg, &QAction::triggered, this, &TPresetCachePage::RemoveGroup);
  auto* rp = menu_->addAction("Remove preset");
  rp->setObjectName("pmRemovePreset");
  connect(rp, &QAction::triggered, this, &TPresetCachePage::RemoveCachedPreset);
  // The enabled state is worked out each time the menu opens, because it depends on the row that
  // is current then.
  connect(menu_, &QMenu::aboutToShow, this, [this, rg, rp] {
    const QModelIndex cur = tree_->currentIndex();
    rg->setEnabled(cur.isValid() && cur.data(KindRole).toInt() == GroupNode);
    rp->setEnabled(FocusedIsPreset());
  });
  connect(tree_, &QTreeView::customContextMenuRequested, this,
          [this](const QPoint& p) { menu_->popup(tree_->viewport()->mapToGlobal(p)); });
  connect(tree_, &QTreeView::clicked, this, &TPresetCachePage::Click);
  // This connection has to come after setModel, which gives the view a new selection model. The
  // focus test limits it to moves made in the tree itself, such as with the arrow keys; changes
  // made by code while the focus is elsewhere open nothing.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& cur) {
    if (tree_->hasFocus()) Click(cur);
  });
  connect(&TBankScanner::Instance(), &TBankScanner::Ready, this,
          [this](const QString& path) { OnSummary(path.toStdString()); });
}

void TPresetCachePage::BuildPresetCacheTree() {
  // built_ covers settings without groups, where the row count stays 0 and would not show that the
  // tree was already built.
  if (built_ || model_->rowCount() > 0) return;
  built_ = true;
  // Click returns at once while this is set, so a change of the current row during filling neither
  // stops playback nor opens a bank.
  filling_ = true;
  ConfigStore cs;
  const TPresetCacheStore store(cs);
  for (const std::string& g : store.Groups()) {
    QStandardItem* group = AddGroupNode(QString::fromStdString(g));
    const auto values = store.RawEntries(g);
    // j is the position among all stored values, hidden ones included, and becomes the node's key.
    // With four values of which number 1 is hidden, rows 0, 1, 2 carry the keys 0, 2, 3, so a row
    // number must not be used to address an entry.
    for (int j = 0; j < static_cast<int>(values.size()); ++j) {
      TCacheEntry e;
      // A value that is not path "<" ddd:ddd, or whose file is gone, is
      // not shown (it stays stored).
      if (!ParseCacheEntry(values[j], e) || !FileExists(e.Path)) continue;
      AddPresetNode(group, e, j, {});
    }
  }
  filling_ = false;
}

QStandardItem* TPresetCachePage::AddGroupNode(const QString& name) {
  auto* g = new QStandardItem(style()->standardIcon(QStyle::SP_DirOpenIcon), name);
  g->setData(GroupNode, KindRole);
  // The row count before appending is the row the group is about to get.
  g->setData(model_->rowCount(), KeyRole);
  model_->appendRow(g);
  return g;
}

QStandardItem* TPresetCachePage::AddPresetNode(QStandardItem* group, const TCacheEntry& e, int key,
                                               const std::string& presetName) {
  auto* n = new QStandardItem(style()->standardIcon(QStyle::SP_MediaVolume),
                              QString::fromStdString(CachedPresetText(e, "")) + FromDoc(presetName));
  n->setData(PresetNode, KindRole);
  n->setData(key, KeyRole);
  n->setData(QString::fromStdString(e.Path), PathRole);
  n->setData(e.Bank, BankRole);
  n->setData(e.Preset, PresetRole);
  group->appendRow(n);
  // An empty name means the caller does not know it: the scanner's summary supplies it now or,
  // through OnSummary, later.
  if (presetName.empty()) NameFromSummary(n);
  return n;
}

void TPresetCachePage::NameFromSummary(QStandardItem* n) {
  const std::string path = n->data(PathRole).toString().toStdString();
  const auto s = TBankScanner::Instance().Cached(path);
  if (!s) {
    // The node keeps its text without a name until the scanner reports this path and OnSummary
    // comes back here.
    TBankScanner::Instance().Request(path);
    return;
  }
  TCacheEntry e{path, n->data(BankRole).toInt(), n->data(PresetRole).toInt()};
  std::string name;
  for (const TBankPresetLine& p : s->Presets)
    if (p.Bank == e.Bank && p.Preset == e.Preset) {
      name = PresetLineName(p.Text);
      break;
    }
  n->setText(QString::fromStdString(CachedPresetText(e, "")) + FromDoc(name));
  // Set even when the summary has no preset with these numbers, so OnSummary does not go over the
  // node again. A node that got its name from AddEntry lacks the mark and can still be renamed by
  // a later summary.
  n->setData(true, Qt::UserRole + 20);  // named
}

void TPresetCachePage::OnSummary(const std::string& path) {
  const QString p = QString::fromStdString(path);
  bool renamed = false;
  for (int i = 0; i < model_->rowCount(); ++i)
    for (int j = 0; j < model_->item(i)->rowCount(); ++j) {
      QStandardItem* n = model_->item(i)->child(j);
      if (n->data(PathRole).toString() == p && !n->data(Qt::UserRole + 20).toBool()) {
        NameFromSummary(n);
        renamed = true;
      }
    }
  // A longer name widens the column (the tree scrolls sideways).
  if (renamed) FitColumn(tree_);
}

QStringList TPresetCachePage::GroupNames() const {
  QStringList r;
  for (int i = 0; i < model_->rowCount(); ++i) r << model_->item(i)->text();
  return r;
}

QStandardItem* TPresetCachePage::GroupItem(const QString& name) const {
  for (int i = 0; i < model_->rowCount(); ++i)
    if (model_->item(i)->text() == name) return model_->item(i);
  return nullptr;
}

bool TPresetCachePage::HasFocusedNode() const { return tree_->currentIndex().isValid(); }

bool TPresetCachePage::FocusedIsPreset() const {
  const QModelIndex cur = tree_->currentIndex();
  return cur.isValid() && cur.data(KindRole).toInt() == PresetNode;
}

QString TPresetCachePage::NewGroup() {
  std::string name;
  if (!host_.BrowsePrompts().AskText("New Preset Cache group", "Name of new group", name)) return {};
  // The settings file reads a value without the spaces around it, so the
  // group list would name another section than the one holding the entries.
  name = QString::fromStdString(name).trimmed().toStdString();
  // A cancelled prompt and a name of spaces only both end in an empty result without an error
  // message.
  if (name.empty()) return {};
  ConfigStore cs;
  TPresetCacheStore store(cs);
  // Names that differ only in case are refused too: the settings' section
  // names ignore case, so the two groups would share their entries.
  if (GroupItem(QString::fromStdString(name)) || !store.AddGroup(name)) {
    UserIO().Error("Group already exists");
    return {};
  }
  AddGroupNode(QString::fromStdString(name));
  return QString::fromStdString(name);
}

void TPresetCachePage::RemoveGroup() {
  const QModelIndex cur = tree_->currentIndex();
  if (!cur.isValid() || cur.data(KindRole).toInt() != GroupNode) return;
  // The name is read before the row goes, since cur must not be used after the removal and the
  // settings are addressed by name.
  const std::string name = cur.data(Qt::DisplayRole).toString().toStdString();
  model_->removeRow(cur.row());
  // Groups below the removed one moved up a row, so the keys are set to the row numbers again.
  for (int i = 0; i < model_->rowCount(); ++i) model_->item(i)->setData(i, KeyRole);
  ConfigStore cs;
  TPresetCacheStore(cs).RemoveGroup(name);
}

void TPresetCachePage::RemoveCachedPreset() {
  const QModelIndex cur = tree_->currentIndex();
  if (!FocusedIsPreset()) return;
  host_.BrowseStopPlayback();
  QStandardItem* group = model_->itemFromIndex(cur.parent());
  // Group and key are taken while cur still refers to the node.
  const int key = cur.data(KeyRole).toInt();
  ConfigStore cs;
  TPresetCacheStore(cs).RemoveEntry(group->text().toStdString(), key);
  group->removeRow(cur.row());
  // The later entries moved up one key.
  for (int j = 0; j < group->rowCount(); ++j) {
    QStandardItem* n = group->child(j);
    const int k = n->data(KeyRole).toInt();
    // Compares keys, not rows, because hidden entries leave gaps. With the keys 0, 2, 3, removing
    // key 2 leaves 0 alone and turns 3 into 2; without this the next removal would hit the wrong
    // stored entry.
    if (k > key) n->setData(k - 1, KeyRole);
  }
}

void TPresetCachePage::AddEntry(const QString& group, const TCacheEntry& e, const std::string& presetName) {
  QStandardItem* g = GroupItem(group);
  if (!g) return;
  ConfigStore cs;
  // The settings come first because they assign the key. A negative key means the entry was not
  // stored, and then no node is made.
  const int key = TPresetCacheStore(cs).AddEntry(group.toStdString(), e);
  if (key < 0) {
    UserIO().Error("The name of this file cannot be kept in the preset cache:\n" + e.Path);
    return;
  }
  AddPresetNode(g, e, key, presetName);
  tree_->expand(g->index());
}

void TPresetCachePage::Click(const QModelIndex& index) {
  if (filling_ || !index.isValid()) return;
  host_.BrowseStopPlayback();
  host_.SetBrowsing();
  const bool isPreset = index.data(KindRole).toInt() == PresetNode;
  emit Clicked(isPreset);
  if (!isPreset) return;
  const std::string path = index.data(PathRole).toString().toStdString();
  // Opening finishes later, when rows may have been added or removed; a persistent index follows
  // its row or becomes invalid.
  const QPersistentModelIndex keep(index);
  TSf2Riff* doc = host_.BrowseDocument();
  if (!FileExists(path) || (doc && SamePath(doc->FileName, path))) {
    // A file that has gone keeps the browse document as it is.
    opening_.clear();
    ShowCached(keep);
    return;
  }
  // This bank is already being opened, so no second open is started.
  if (opening_ == path) return;
  opening_ = path;
  QPointer<TPresetCachePage> self(this);
  TBankScanner::Instance().OpenDocument(path, [self, path, keep](std::unique_ptr<TSf2Riff> d, const std::string& err) {
    // The page may be gone by now, or another choice may have replaced or cleared opening_; a late
    // result is then discarded.
    if (!self || self->opening_ != path) return;
    self->opening_.clear();
    if (!d) {
      UserIO().Error(err.empty() ? "Cannot open file!\n" + path : err);
      return;
    }
    self->host_.SetBrowseDocument(std::move(d));
    // The document goes to the host in either case, but the preset is shown only if its row is
    // still the current one.
    if (keep.isValid() && self->tree_->currentIndex() == keep) self->ShowCached(keep);
  });
}

void TPresetCachePage::ShowCached(const QPersistentModelIndex& index) {
  TSf2Riff* doc = host_.BrowseDocument();
  if (!doc || !index.isValid()) return;
  host_.ShowBrowseFileInfo();
  // Stays null when the open document is another file or the bank has no such preset; the host is
  // then given the row's text without a preset.
  RPresetData* pd = nullptr;
  const std::string path = index.data(PathRole).toString().toStdString();
  if (SamePath(doc->FileName, path)) {
    const TCacheEntry e{path, index.data(BankRole).toInt(), index.data(PresetRole).toInt()};
    doc->GetRPresetData(static_cast<uint16_t>(e.Bank), static_cast<uint16_t>(e.Preset), false, false, pd);
    // The name comes from the bank as opened now: the list's may be from
    // before the file was saved with another preset under these numbers.
    if (pd) {
      const QString text = QString::fromStdString(CachedPresetText(e, "")) + FromDoc(pd->PresetName);
      // The text is set only when it differs, which spares the view a needless change.
      if (QStandardItem* n = model_->itemFromIndex(index); n && n->text() != text) n->setText(text);
    }
  }
  host_.ShowBrowsePreset(pd, index.data(Qt::DisplayRole).toString(), model_->rowCount(index.parent()), index.row(),
                         true);
}

bool TPresetCachePage::SelectSibling(int row) {
  const QModelIndex cur = tree_->currentIndex();
  if (!FocusedIsPreset()) return false;
  const QModelIndex to = cur.sibling(row, 0);
  if (!to.isValid()) return false;
  tree_->setCurrentIndex(to);
  // Called directly because the currentChanged connection calls Click only while the tree has the
  // focus.
  Click(to);
  return true;
}

}  // namespace zanit
