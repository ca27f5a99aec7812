/*
 * Shows the two browse pages in a tab widget above a tool bar and keeps the buttons in step with
 * what is focused. Clicks and page changes become a TBrowseButtons value through the functions of
 * BrowseRules.h, which also receive the present value from buttons_; Apply stores the result and
 * shows it on the actions. Playback is stopped before browsing begins. Pinning spans both pages:
 * it reads the node focused in the folders tree and adds entries to the cache page.
 */
#include "BrowsePager.h"

#include <QAction>
#include <QEvent>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <QListWidget>
#include <QMenu>

#include "AddToCacheForm.h"
#include "BankSummary.h"
#include "DocText.h"
#include "BrowseHost.h"
#include "FoldersPage.h"
#include "GuiPrompts.h"
#include "PresetCachePage.h"
#include "Sf2Model.h"
#include "UserIO.h"

namespace zanit {

TBrowsePager::TBrowsePager(IBrowseHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName("BrowsePager");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  pages_ = new QTabWidget(this);
  pages_->setObjectName("BottomPager");
  folders_ = new TFoldersPage(host, pages_);
  cache_ = new TPresetCachePage(host, pages_);
  pages_->addTab(folders_, "Folders, Files");
  pages_->addTab(cache_, "Preset Cache");
  l->addWidget(pages_, 1);
  bar_ = new QToolBar(this);
  bar_->setObjectName("BrowseToolBar");
  bar_->setIconSize(QSize(16, 16));
  l->addWidget(bar_);
  struct Btn {
    const char* hint;
    QStyle::StandardPixmap icon;
    const char* name;
  };
  // The hint is also the key by which Button() finds an action, so a text changed here must change
  // in the same way in the connections below and in Apply.
  const Btn btns[] = {
      {"Add a folder to list", QStyle::SP_FileDialogNewFolder, "btnAddFolder"},
      {"Remove folder from list", QStyle::SP_DialogDiscardButton, "btnRemoveFolder"},
      {"Copy preset", QStyle::SP_DialogSaveButton, "btnCopyPreset"},
      {"Open in editor", QStyle::SP_DialogOpenButton, "btnOpenInEditor"},
      {"Pin preset in cache", QStyle::SP_ArrowDown, "btnPinPreset"},
      {"Remove cached preset", QStyle::SP_TrashIcon, "btnRemoveCached"},
      {"Add cache group", QStyle::SP_FileDialogNewFolder, "btnAddGroup"},
  };
  for (const Btn& b : btns) {
    QAction* a = bar_->addAction(style()->standardIcon(b.icon), b.hint);
    a->setObjectName(b.name);
    a->setToolTip(b.hint);
    a->setEnabled(false);
  }
  connect(Button("Add a folder to list"), &QAction::triggered, folders_, &TFoldersPage::AddFolder);
  connect(Button("Remove folder from list"), &QAction::triggered, this, [this] {
    folders_->RemoveFolder();
    TBrowseButtons b = buttons_;
    b.RemoveFolder = b.CopyPreset = b.PinPreset = b.OpenInEditor = false;
    Apply(b);
  });
  connect(Button("Copy preset"), &QAction::triggered, folders_, &TFoldersPage::CopyPreset);
  connect(Button("Open in editor"), &QAction::triggered, this, [this] {
    if (pages_->currentIndex() == 0) {
      folders_->OpenInEditor();
    } else if (TSf2Riff* doc = host_.BrowseDocument()) {
      host_.BrowseStopPlayback();
      host_.OpenInTab(host_.ActiveTab(), doc->FileName);
    }
  });
  connect(Button("Pin preset in cache"), &QAction::triggered, this, &TBrowsePager::PinPreset);
  connect(Button("Remove cached preset"), &QAction::triggered, this, [this] {
    SetPage(TBrowsePage::Cache);
    cache_->RemoveCachedPreset();
    Apply(PageButtons(TBrowsePage::Cache, cache_->FocusedIsPreset(), buttons_));
  });
  connect(cache_->ContextMenu()->findChild<QAction*>("pmRemovePreset"), &QAction::triggered, this,
          [this] { Apply(PageButtons(TBrowsePage::Cache, cache_->FocusedIsPreset(), buttons_)); });
  connect(Button("Add cache group"), &QAction::triggered, cache_, &TPresetCachePage::NewGroup);
  connect(folders_, &TFoldersPage::Clicked, this,
          [this](TFolderLevel level) { Apply(FolderClickButtons(level, buttons_)); });
  connect(cache_, &TPresetCachePage::Clicked, this, [this](bool isPreset) {
    Apply(CacheClickButtons(isPreset, buttons_));
  });
  // Connected after both tabs were added: the first addTab already emits currentChanged, and
  // PageChanged would then run before the tool bar exists.
  connect(pages_, &QTabWidget::currentChanged, this, &TBrowsePager::PageChanged);
  for (QTreeView* t : {folders_->Tree(), cache_->Tree()}) t->installEventFilter(this);
  TBrowseButtons start;
  start.AddFolder = true;
  Apply(start);
}

QAction* TBrowsePager::Button(const QString& hint) const {
  for (QAction* a : bar_->actions())
    if (a->toolTip() == hint) return a;
  return nullptr;
}

// Button changes go through here so that buttons_, which the next rule function receives as `now`,
// matches what the tool bar shows.
void TBrowsePager::Apply(const TBrowseButtons& b) {
  buttons_ = b;
  Button("Add a folder to list")->setEnabled(b.AddFolder);
  Button("Remove folder from list")->setEnabled(b.RemoveFolder);
  Button("Copy preset")->setEnabled(b.CopyPreset);
  Button("Open in editor")->setEnabled(b.OpenInEditor);
  Button("Pin preset in cache")->setEnabled(b.PinPreset);
  Button("Remove cached preset")->setEnabled(b.RemoveCached);
  Button("Add cache group")->setEnabled(b.AddGroup);
}

// Index 0 is the folders page; any other index counts as the cache page. The cache tree is built
// before HasFocusedNode is asked about its nodes.
void TBrowsePager::PageChanged(int page) {
  host_.BrowseStopPlayback();
  host_.SetBrowsing();
  const auto p = page == 0 ? TBrowsePage::Folders : TBrowsePage::Cache;
  if (p == TBrowsePage::Cache) cache_->BuildPresetCacheTree();
  Apply(PageButtons(p, cache_->HasFocusedNode(), buttons_));
}

// The enum values are the tab indexes, so the tabs must be added in that order. On a real change
// PageChanged has already run when this returns; otherwise nothing happens.
void TBrowsePager::SetPage(TBrowsePage page) {
  if (pages_->currentIndex() != static_cast<int>(page)) pages_->setCurrentIndex(static_cast<int>(page));
}

// Watches both trees without consuming anything: the base class result lets the tree handle its
// focus event as usual.
bool TBrowsePager::eventFilter(QObject* obj, QEvent* ev) {
  // The pager taking the focus makes the browse document the one in use.
  if (ev->type() == QEvent::FocusIn && (obj == folders_->Tree() || obj == cache_->Tree())) {
    host_.BrowseStopPlayback();
    host_.SetBrowsing();
    host_.ShowBrowseFileInfo();
  }
  return QWidget::eventFilter(obj, ev);
}

// The form is made at first use and kept for later pins. Its NewGroup callback creates the group
// on the cache page and lists it in the form only when a name came back.
TAddToCacheForm* TBrowsePager::AddToCacheForm() {
  if (!addForm_) {
    addForm_ = new TAddToCacheForm(host_.DialogParent());
    addForm_->NewGroup = [this] {
      const QString g = cache_->NewGroup();
      if (!g.isEmpty()) addForm_->AddGroup(g);
      return g;
    };
  }
  return addForm_;
}

void TBrowsePager::PinPreset() {
  TSf2Riff* doc = host_.BrowseDocument();
  if (!doc) return;
  QTreeView* ft = folders_->Tree();
  const QModelIndex cur = ft->currentIndex();
  // The source is the node focused in the folders tree, whichever page is shown, so a pin can
  // start from the cache page too.
  if (!cur.isValid() || folders_->FocusedLevel() != TFolderLevel::Preset) {
    UserIO().Information("You need to select a preset in \"Folders, Files\" at first!");
    return;
  }
  if (host_.Recording()) return;
  // The node's own file and numbers: valid even when its preset is not in
  // the browse document any more. Taken now: while a dialog below is open the
  // folders tree may be listed anew (a document opened meanwhile), which
  // leaves `cur` pointing at nothing.
  const TCacheEntry e{folders_->NodePath(cur), cur.data(TFoldersPage::BankRole).toInt(),
                      cur.data(TFoldersPage::PresetRole).toInt()};
  const std::string name = PresetLineName(ToDoc(cur.data(Qt::DisplayRole).toString()));
  SetPage(TBrowsePage::Cache);
  // SetPage does nothing when the cache page is already shown, so the tree is built here before
  // the group names are asked for.
  cache_->BuildPresetCacheTree();
  TAddToCacheForm* form = AddToCacheForm();
  form->SetGroups(cache_->GroupNames());
  if (form->List()->count() == 0) {
    const QString g = cache_->NewGroup();
    if (g.isEmpty()) return;
    form->AddGroup(g);
  }
  // At the left of the window, at the height of the pager.
  if (QWidget* w = host_.DialogParent()) {
    // Only x comes from the window and only y from the pager: with the window's left edge at 100
    // on the screen and the pager's top at 600, the form goes to 120, 600.
    const QPoint at = mapToGlobal(QPoint(0, 0));
    form->move(w->mapToGlobal(QPoint(20, 0)).x(), at.y());
  }
  if (host_.BrowsePrompts().ExecDialog(*form) != QDialog::Accepted) return;
  for (const QString& g : form->SelectedGroups()) cache_->AddEntry(g, e, name);
}

bool TBrowsePager::SelectSibling(int row) {
  return pages_->currentIndex() == 0 ? folders_->SelectSibling(row) : cache_->SelectSibling(row);
}

}  // namespace zanit
