/*
 * Builds and drives the window shared by the open and save variants, and the small dialog that
 * manages favorite folders. Folder changes from the address line, tree, history buttons and
 * favorites meet in ShowFolder, which updates shown_, the views, the history and the names in
 * Files, then calls OnFolderChanged. Selecting a row leads to OnFileSelected and typing to
 * OnNameTyped, where the variants join in. Opening leaves its result in Filename before accept.
 * The models read folders in the background, so Files is collected separately for the completion
 * and a selection may wait in pendingSelect_.
 */
#include "OpenSaveDialogs.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "BankScanner.h"
#include "ConfigStore.h"
#include "FileLists.h"
#include "KeyboardForm.h"
#include "PreviewHost.h"
#include "Render.h"
#include "Sf2File_IO_2.h"
#include "UserIO.h"

namespace fs = std::filesystem;

namespace zanit {

namespace {

// Empty paths and file system errors count as no folder. The favorites menu also gets this
// function as its test for folders that can be shown.
bool IsFolder(const std::string& p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}

bool IsFile(const std::string& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// "*.sf2" -> "*.[sS][fF]2": the file list ignores the case of extensions.
QStringList NameFilters(const std::string& filterText) {
  // Patterns are split at semicolons, so "*.sf2;*.dls" gives two filters. Digits, dots and stars
  // pass through unchanged.
  QStringList r;
  for (const QString& pat : QString::fromStdString(filterText).split(';', Qt::SkipEmptyParts)) {
    QString p;
    for (QChar c : pat.trimmed()) {
      if (c.isLetter()) p += QString("[%1%2]").arg(c.toLower(), c.toUpper());
      else p += c;
    }
    r << p;
  }
  return r;
}

std::string ProgramFolder() { return QCoreApplication::applicationDirPath().toStdString(); }

}  // namespace

// ============================================================== base dialog

TfOpenSaveDialog::TfOpenSaveDialog(const std::string& folderHistory, bool saveMode, const std::string& defExt,
                                   const QStringList& fileTypes, QWidget* parent)
    : QDialog(parent), FolderHistory(folderHistory), DefExt(defExt), SaveFileDlg(saveMode) {
  setWindowTitle("Save");
  setMinimumWidth(650);
  resize(820, 520);
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The documents folder may be missing; the program's own folder stands in for it.
  DefPath = IsFolder(docs.toStdString()) ? docs.toStdString() : ProgramFolder();
  // Must come before the favorites calls below, which fill a menu created in BuildUi.
  BuildUi(fileTypes);
  // The callback captures this dialog, so the destructor has to unsubscribe it.
  favSubscription_ = Favourites().Subscribe([this] { RebuildFavouritesMenu(); });
  RebuildFavouritesMenu();
}

// The completion list has no parent that would delete it, so it is deleted here. eventFilter tests
// both pointers, and nulling them makes it pass on whatever still arrives.
TfOpenSaveDialog::~TfOpenSaveDialog() {
  Favourites().Unsubscribe(favSubscription_);
  delete lbCompletion;
  lbCompletion = nullptr;
  cbFileName = nullptr;
}

// Dialogs built with the same history name share one list: opening and saving SoundFonts do, audio
// files have their own.
TFavouriteFolders& TfOpenSaveDialog::Favourites() const { return TFavouriteFolders::Shared(FolderHistory); }

// Creates the controls from top to bottom and connects them. The first file type and view mode are
// set at the very end, because those calls use the file model, both views and the view menu.
void TfOpenSaveDialog::BuildUi(const QStringList& fileTypes) {
  auto* main = new QVBoxLayout(this);

  // Address line and tool bar.
  auto* top = new QHBoxLayout;
  auto tool = [&](const QString& name, const QString& text, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(text);
    b->setIcon(style()->standardIcon(icon));
    b->setAutoRaise(true);
    return b;
  };
  btnBack = tool("btnBack", "Back", QStyle::SP_ArrowBack);
  btnForward = tool("btnForward", "Forward", QStyle::SP_ArrowForward);
  btnUp = tool("btnUp", "Go up", QStyle::SP_FileDialogToParent);
  edAddress = new QLineEdit(this);
  edAddress->setObjectName("edAddress");
  btnView = tool("btnView", "Views", QStyle::SP_FileDialogDetailedView);
  btnView->setToolTip("Cycle through view modes or select from dropdown list");
  btnView->setPopupMode(QToolButton::MenuButtonPopup);
  btnFavourites = tool("btnFavourites", "Favorites", QStyle::SP_DirLinkIcon);
  btnFavourites->setToolTip("Cycle through favorite folders or select from dropdown list");
  btnFavourites->setPopupMode(QToolButton::MenuButtonPopup);
  top->addWidget(btnBack);
  top->addWidget(btnForward);
  top->addWidget(btnUp);
  top->addWidget(edAddress, 1);
  top->addWidget(btnView);
  top->addWidget(btnFavourites);
  main->addLayout(top);

  mnuView = new QMenu(this);
  viewGroup_ = new QActionGroup(this);
  const std::pair<const char*, TViewMode> views[] = {{"Large icons", TViewMode::LargeIcons},
                                                     {"Small icons", TViewMode::SmallIcons},
                                                     {"List", TViewMode::List},
                                                     {"Report", TViewMode::Report}};
  for (const auto& [text, mode] : views) {
    QAction* a = mnuView->addAction(text);
    a->setCheckable(true);
    // SetViewMode compares this number to find the entry to tick.
    a->setData(static_cast<int>(mode));
    viewGroup_->addAction(a);
    // The mode is copied into its own capture because C++17 lambdas cannot capture a structured
    // binding.
    connect(a, &QAction::triggered, this, [this, m = mode] { SetViewMode(m); });
  }
  btnView->setMenu(mnuView);
  connect(btnView, &QToolButton::clicked, this, [this] {
    // Steps through the modes and relies on their values being 0 to 3: after 3, (3 + 1) % 4 starts
    // again at 0.
    SetViewMode(static_cast<TViewMode>((static_cast<int>(view_) + 1) % 4));
  });

  mnuFavourites = new QMenu(this);
  btnFavourites->setMenu(mnuFavourites);
  // Rebuilt at each opening, since the shown folder changes and stored folders may come and go on
  // disk.
  connect(mnuFavourites, &QMenu::aboutToShow, this, &TfOpenSaveDialog::RebuildFavouritesMenu);
  connect(btnFavourites, &QToolButton::clicked, this, &TfOpenSaveDialog::NextFavouriteClicked);

  connect(btnBack, &QToolButton::clicked, this, &TfOpenSaveDialog::GoBack);
  connect(btnForward, &QToolButton::clicked, this, &TfOpenSaveDialog::GoForward);
  connect(btnUp, &QToolButton::clicked, this, &TfOpenSaveDialog::GoUp);
  connect(edAddress, &QLineEdit::returnPressed, this, [this] {
    // An address that is no folder is replaced by the folder still shown.
    if (!ShowFolder(edAddress->text().toStdString())) edAddress->setText(QString::fromStdString(shown_));
  });

  // Folder tree | file list | (the variant's panel).
  splitter_ = new QSplitter(Qt::Horizontal, this);
  dirModel_ = new QFileSystemModel(this);
  dirModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  dirModel_->setRootPath("/");
  tvFolders = new QTreeView(splitter_);
  tvFolders->setObjectName("tvFolders");
  tvFolders->setModel(dirModel_);
  // Leaves just the name column of the model visible.
  for (int c = 1; c < dirModel_->columnCount(); ++c) tvFolders->hideColumn(c);
  tvFolders->setHeaderHidden(true);
  // The tree is read in the background: once the shown folder's branch is
  // there, it is selected and scrolled into view.
  connect(dirModel_, &QFileSystemModel::directoryLoaded, this, [this](const QString&) {
    // After the model's own delayed sorting, which moves the rows.
    QTimer::singleShot(50, this, &TfOpenSaveDialog::RevealFolder);
  });
  // Moving through the tree shows the folder at once. RevealFolder blocks this signal when it sets
  // the current row itself.
  connect(tvFolders->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& ix) {
            if (ix.isValid()) ShowFolder(dirModel_->filePath(ix).toStdString());
          });

  fileModel_ = new QFileSystemModel(this);
  // AllDirs keeps folders listed whatever the name filters say, so the user can still enter them.
  fileModel_->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
  // Files that do not match are hidden instead of greyed out.
  fileModel_->setNameFilterDisables(false);
  // Both views show the same model, and the stack displays one of them at a time.
  views_ = new QStackedWidget(splitter_);
  lvFiles = new QListView(views_);
  lvFiles->setObjectName("lvFiles");
  lvFiles->setModel(fileModel_);
  lvFiles->setResizeMode(QListView::Adjust);
  lvFiles->setWrapping(true);
  tvReport = new QTreeView(views_);
  tvReport->setObjectName("tvReport");
  tvReport->setModel(fileModel_);
  tvReport->setRootIsDecorated(false);
  // Folders are entered through ShowFolder, never unfolded in place, so the report stays a flat
  // list.
  tvReport->setItemsExpandable(false);
  tvReport->setSortingEnabled(true);
  tvReport->sortByColumn(0, Qt::AscendingOrder);
  tvReport->header()->resizeSection(0, 200);
  tvReport->header()->resizeSection(1, 80);
  views_->addWidget(lvFiles);
  views_->addWidget(tvReport);
  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(lvFiles), static_cast<QAbstractItemView*>(tvReport)}) {
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(v, &QAbstractItemView::activated, this, &TfOpenSaveDialog::ItemActivated);
    connect(v->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, v](const QModelIndex& ix) {
      // Each view has its own selection, so changes in the one not in use are ignored.
      if (v == CurrentView() && ix.isValid()) FileSelected(fileModel_->fileName(ix));
    });
    v->installEventFilter(this);
    // Mouse events arrive at the viewport and key events at the view itself, so both are watched.
    v->viewport()->installEventFilter(this);
  }
  // Files the list adds later (a file written while the dialog is open).
  connect(fileModel_, &QFileSystemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
    // The model can also insert rows for other folders it has read; their names do not belong in
    // Files.
    if (parent != lvFiles->rootIndex()) return;
    for (int r = first; r <= last; ++r) {
      const QModelIndex ix = fileModel_->index(r, 0, parent);
      if (!fileModel_->isDir(ix)) AddListedFile(Files, fileModel_->fileName(ix).toStdString(), filter_);
    }
  });
  connect(fileModel_, &QFileSystemModel::directoryLoaded, this, [this](const QString&) {
    // A file asked for before the folder was read is looked up again now.
    if (!pendingSelect_.isEmpty()) SelectInList(pendingSelect_);
  });
  rightPanel_ = new QWidget(splitter_);
  // Stays hidden unless a variant puts something into it.
  rightPanel_->hide();
  splitter_->setStretchFactor(0, 2);
  splitter_->setStretchFactor(1, 5);
  splitter_->setStretchFactor(2, 2);
  main->addWidget(splitter_, 1);

  // File name, file type, buttons.
  bottomPanel_ = new QWidget(this);
  // Lets eventFilter close the completion list on a click beside the controls.
  bottomPanel_->installEventFilter(this);
  auto* grid = new QGridLayout(bottomPanel_);
  grid->setContentsMargins(0, 0, 0, 0);
  cbFileName = new QComboBox(bottomPanel_);
  cbFileName->setObjectName("cbFileName");
  cbFileName->setEditable(true);
  // Neither Enter nor Qt's own completer may act on the box: names typed are not added to it, and
  // lbCompletion does the completing.
  cbFileName->setInsertPolicy(QComboBox::NoInsert);
  cbFileName->setCompleter(nullptr);
  cbFileName->lineEdit()->installEventFilter(this);
  connect(cbFileName->lineEdit(), &QLineEdit::textEdited, this, &TfOpenSaveDialog::FileNameEdited);
  cbFileType = new QComboBox(bottomPanel_);
  cbFileType->setObjectName("cbFileType");
  // Emitted for the user's choice but not for setCurrentIndex, so code that changes the type has
  // to call ApplyFilter itself.
  connect(cbFileType, &QComboBox::activated, this, &TfOpenSaveDialog::OnFileTypeChosen);
  btnOpen = new QPushButton(SaveFileDlg ? "Save" : "Open", bottomPanel_);
  btnOpen->setObjectName("btnOpen");
  btnCancel = new QPushButton("Cancel", bottomPanel_);
  btnCancel->setObjectName("btnCancel");
  // Enter belongs to the box and the list, not to a default button.
  btnOpen->setAutoDefault(false);
  btnCancel->setAutoDefault(false);
  connect(btnOpen, &QPushButton::clicked, this, [this] { OpenClicked(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* lblName = new QLabel("File name:", bottomPanel_);
  lblName->setBuddy(cbFileName);
  auto* lblType = new QLabel("File type:", bottomPanel_);
  lblType->setBuddy(cbFileType);
  grid->addWidget(lblName, 0, 0);
  grid->addWidget(cbFileName, 0, 1);
  grid->addWidget(btnOpen, 0, 2);
  grid->addWidget(lblType, 1, 0);
  grid->addWidget(cbFileType, 1, 1);
  grid->addWidget(btnCancel, 1, 2);
  grid->setColumnStretch(1, 1);
  main->addWidget(bottomPanel_);

  // The completion list: a window of its own below the box, which never
  // takes the focus from it.
  lbCompletion = new QListWidget;
  lbCompletion->setObjectName("lbCompletion");
  lbCompletion->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
  lbCompletion->setAttribute(Qt::WA_ShowWithoutActivating);
  lbCompletion->setFocusPolicy(Qt::NoFocus);
  connect(lbCompletion, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
    const QString name = it->text();
    // Set from code, so the box emits no textEdited and FileNameEdited does not run; the steps it
    // would take follow by hand below.
    SetFileNameText(name);
    HideCompletion();
    cbFileName->setFocus();
    // The box names another file now: the list and the preview follow it.
    editingName_ = true;
    FollowNameInBox(name);
    editingName_ = false;
  });

  SetFileTypes(fileTypes);
  SetViewMode(TViewMode::Report);
  UpdateHistoryButtons();
}

// Replaces the types and applies the first one. An empty list leaves the old filter in force.
void TfOpenSaveDialog::SetFileTypes(const QStringList& types) {
  cbFileType->clear();
  cbFileType->addItems(types);
  cbFileType->setCurrentIndex(0);
  if (!types.isEmpty()) ApplyFilter(FilterOfFileType(types.first().toStdString()));
}

void TfOpenSaveDialog::OnFileTypeChosen(int index) {
  if (index >= 0) ApplyFilter(FilterOfFileType(cbFileType->itemText(index).toStdString()));
}

// The model's list and the names for completion must use the same filter, so both are renewed
// here.
void TfOpenSaveDialog::ApplyFilter(const std::string& filterText) {
  filter_ = filterText;
  fileModel_->setNameFilters(NameFilters(filterText));
  ListFolderNames();
}

// Large icons, small icons and list are settings of one list view; the report is a separate tree
// view.
void TfOpenSaveDialog::SetViewMode(TViewMode m) {
  view_ = m;
  QAbstractItemView* before = CurrentView();
  const QModelIndex cur = before->currentIndex();
  switch (m) {
    case TViewMode::LargeIcons:
      lvFiles->setViewMode(QListView::IconMode);
      lvFiles->setIconSize(QSize(48, 48));
      lvFiles->setGridSize(QSize(110, 84));
      lvFiles->setFlow(QListView::LeftToRight);
      break;
    case TViewMode::SmallIcons:
      lvFiles->setViewMode(QListView::ListMode);
      lvFiles->setIconSize(QSize(16, 16));
      lvFiles->setGridSize(QSize(180, 22));
      lvFiles->setFlow(QListView::LeftToRight);
      break;
    case TViewMode::List:
      lvFiles->setViewMode(QListView::ListMode);
      lvFiles->setIconSize(QSize(16, 16));
      // An empty grid size lets each item take the space it needs, undoing the fixed grid of the
      // icon modes.
      lvFiles->setGridSize(QSize());
      lvFiles->setFlow(QListView::TopToBottom);
      break;
    case TViewMode::Report:
      break;
  }
  lvFiles->setWrapping(true);
  // Icon mode would otherwise let the user drag the items about.
  lvFiles->setMovement(QListView::Static);
  views_->setCurrentWidget(m == TViewMode::Report ? static_cast<QWidget*>(tvReport) : lvFiles);
  if (cur.isValid()) CurrentView()->setCurrentIndex(cur);
  // Needed when the mode was changed by the button or from code; the menu entry would otherwise
  // keep its old tick.
  for (QAction* a : viewGroup_->actions())
    if (a->data().toInt() == static_cast<int>(m)) a->setChecked(true);
}

QAbstractItemView* TfOpenSaveDialog::CurrentView() const {
  return view_ == TViewMode::Report ? static_cast<QAbstractItemView*>(tvReport) : lvFiles;
}

// Set on both views, so the behaviour stays the same when the view mode is changed.
void TfOpenSaveDialog::SetMultiSelect(bool many) {
  const auto mode = many ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
  lvFiles->setSelectionMode(mode);
  tvReport->setSelectionMode(mode);
}

QString TfOpenSaveDialog::FileNameText() const { return cbFileName->currentText(); }

void TfOpenSaveDialog::SetFileNameText(const QString& t) { cbFileName->setEditText(t); }

// The one way to change folders. Returns false and changes nothing if the path is no folder. With
// record false the history stays as it is, which Back and Forward rely on.
bool TfOpenSaveDialog::ShowFolder(const std::string& folder, bool record) {
  if (!IsFolder(folder)) return false;
  std::error_code ec;
  // Resolves links and dots, so "/a/b/../c" is shown as "/a/c" when no links are involved, and the
  // same folder compares equal in the test below. If that fails, the path is used as given.
  std::string f = fs::weakly_canonical(folder, ec).string();
  if (ec || f.empty()) f = folder;
  f = NormalFolder(f);
  const bool changed = f != shown_;
  shown_ = f;
  edAddress->setText(QString::fromStdString(f));
  // Starts reading the folder in the background; the index is valid for the views at once, the
  // rows come later.
  const QModelIndex root = fileModel_->setRootPath(QString::fromStdString(f));
  lvFiles->setRootIndex(root);
  tvReport->setRootIndex(root);
  RevealFolder();
  if (record && changed) {
    // Showing a new folder after going back drops the entries ahead: with A, B, C and position 0,
    // showing D leaves A, D and position 1.
    if (historyPos_ + 1 < static_cast<int>(history_.size())) history_.resize(static_cast<size_t>(historyPos_ + 1));
    history_.push_back(f);
    historyPos_ = static_cast<int>(history_.size()) - 1;
  }
  UpdateHistoryButtons();
  if (changed && !SaveFileDlg && isVisible()) HideCompletion();
  ListFolderNames();
  // Called last, when shown_ and Files are up to date. Showing the same folder again skips it, so
  // a variant does not lose its name or preview for nothing.
  if (changed) OnFolderChanged();
  emit FolderShown(QString::fromStdString(f));
  return true;
}

// Called again whenever the tree has loaded a folder, since the index may not be valid yet or the
// branch may still be growing.
void TfOpenSaveDialog::RevealFolder() {
  const QModelIndex ix = dirModel_->index(QString::fromStdString(shown_));
  if (!ix.isValid()) return;
  // Opens each folder above the shown one, so that its row can be seen.
  for (QModelIndex p = ix.parent(); p.isValid(); p = p.parent()) tvFolders->expand(p);
  // Without the blocker, setting the current row would call ShowFolder from within ShowFolder.
  const QSignalBlocker b(tvFolders->selectionModel());
  tvFolders->setCurrentIndex(ix);
  tvFolders->scrollTo(ix, QAbstractItemView::PositionAtCenter);
}

// Also runs while the dialog is being built, when no folder is shown and Files just stays empty.
void TfOpenSaveDialog::ListFolderNames() {
  // The names are collected at once (names only, nothing is read), so the
  // completion works before the list has painted.
  Files.clear();
  if (shown_.empty()) return;
  const QDir d(QString::fromStdString(shown_));
  // Hidden files are included, so they can be completed by typing although the file list does not
  // ask for them.
  for (const QString& n : d.entryList(QDir::Files | QDir::Hidden, QDir::Name))
    AddListedFile(Files, n.toStdString(), filter_);
}

// Back needs an entry before the current one, Forward one after it: with three entries and
// position 1 both are enabled, at position 2 just Back.
void TfOpenSaveDialog::UpdateHistoryButtons() {
  btnBack->setEnabled(historyPos_ > 0);
  btnForward->setEnabled(historyPos_ >= 0 && historyPos_ + 1 < static_cast<int>(history_.size()));
  btnUp->setEnabled(!shown_.empty() && shown_ != "/");
}

// The position moves first because ShowFolder sets the history buttons from it.
void TfOpenSaveDialog::GoBack() {
  if (historyPos_ <= 0) return;
  --historyPos_;
  ShowFolder(history_[static_cast<size_t>(historyPos_)], false);
}

void TfOpenSaveDialog::GoForward() {
  if (historyPos_ + 1 >= static_cast<int>(history_.size())) return;
  ++historyPos_;
  ShowFolder(history_[static_cast<size_t>(historyPos_)], false);
}

void TfOpenSaveDialog::GoUp() {
  if (shown_.empty() || shown_ == "/") return;
  // Counts as an ordinary folder change, so Back returns to the folder left here.
  ShowFolder(fs::path(shown_).parent_path().string());
}

// Makes a given file the current choice. If its folder cannot be shown, DefPath is shown instead,
// while the name still goes into the box.
void TfOpenSaveDialog::SelectFile(const std::string& fileName) {
  Filename = fileName;
  const fs::path p(fileName);
  if (!ShowFolder(p.parent_path().string())) ShowFolder(DefPath);
  const QString name = QString::fromStdString(p.filename().string());
  SelectInList(name);
  // Set last, because showing the folder or selecting the row may have let a variant change or
  // empty the box.
  SetFileNameText(name);
}

void TfOpenSaveDialog::SelectInList(const QString& name) {
  // The list is read in the background: a file not listed yet is selected
  // when the folder has been read.
  const QModelIndex root = lvFiles->rootIndex();
  // Compares without regard to case, so a name spelled differently from the listed one still finds
  // its row.
  for (int r = 0; r < fileModel_->rowCount(root); ++r) {
    const QModelIndex ix = fileModel_->index(r, 0, root);
    if (fileModel_->fileName(ix).compare(name, Qt::CaseInsensitive) == 0) {
      // Cleared before the row is set, so later loads do not pull the selection back to this file.
      pendingSelect_.clear();
      QAbstractItemView* v = CurrentView();
      // Making the row current leads through FileSelected to the variant, just as a click does.
      v->setCurrentIndex(ix);
      v->scrollTo(ix);
      return;
    }
  }
  // Kept until a later load finds the name or another call replaces it.
  pendingSelect_ = name;
}

void TfOpenSaveDialog::ItemActivated(const QModelIndex& ix) {
  if (ix.isValid()) FileActivated(fileModel_->fileName(ix));
}

// Enter or a double click on a row. A folder is entered; a file is accepted at once when opening,
// but saving goes through OpenClicked, so that the overwrite question is not skipped.
void TfOpenSaveDialog::FileActivated(const QString& name) {
  const std::string path = JoinFolder(shown_, name.toStdString());
  if (IsFolder(path)) {
    ShowFolder(path);
    return;
  }
  Filename = path;
  if (!SaveFileDlg) {
    HideCompletion();
    accept();
  } else {
    OpenClicked();
  }
}

// A choice in the list ends the completion before the variant reacts to the new row.
void TfOpenSaveDialog::FileSelected(const QString& name) {
  HideCompletion();
  OnFileSelected(name);
}

// Does nothing by itself; the variants decide here which names go into the box.
void TfOpenSaveDialog::OnFileSelected(const QString&) {}

// Runs for the user's typing. The flag is set while the list follows the text, so a variant can
// tell such a selection from a click and leave the box alone.
void TfOpenSaveDialog::FileNameEdited(const QString& text) {
  cbFileName->hidePopup();
  editingName_ = true;
  const std::vector<std::string> names = CompletionMatches(Files, text.toStdString());
  // Hidden as soon as nothing matches, so an old list never stands below a new text.
  if (names.empty()) HideCompletion();
  else ShowCompletion(names);
  FollowNameInBox(text);
  editingName_ = false;
}

// Brings list and preview in line with a name that is complete, meaning that it is an existing
// file. Partial names do nothing, and when saving, a typed name has nothing to preview.
void TfOpenSaveDialog::FollowNameInBox(const QString& text) {
  if (SaveFileDlg || text.isEmpty()) return;
  const std::string path = JoinFolder(shown_, text.toStdString());
  if (!IsFile(path)) return;
  // Only a name of the shown folder is selected in its list: a path to
  // another folder must not pick the shown folder's file of that name.
  if (!text.contains('/')) SelectInList(text);
  // Also called for a file in another folder, which can be previewed although no row is selected
  // for it.
  OnNameTyped(path);
}

// Expects at least one name, since the height is taken from the first row.
void TfOpenSaveDialog::ShowCompletion(const std::vector<std::string>& names) {
  lbCompletion->clear();
  for (const std::string& n : names) lbCompletion->addItem(QString::fromStdString(n));
  lbCompletion->setCurrentRow(0);
  const int rows = std::min<int>(static_cast<int>(names.size()), 8);
  // At most eight rows are shown, the rest scroll. With 20 names, rows of 18 pixels and a frame of
  // 1, the height is 8 * 18 + 2 + 2 = 148.
  const int h = rows * lbCompletion->sizeHintForRow(0) + 2 * lbCompletion->frameWidth() + 2;
  lbCompletion->resize(cbFileName->width(), h);
  // The list is a top-level window, so it needs screen coordinates.
  lbCompletion->move(cbFileName->mapToGlobal(QPoint(0, cbFileName->height())));
  lbCompletion->show();
  lbCompletion->raise();
  cbFileName->setFocus();
}

void TfOpenSaveDialog::HideCompletion() { lbCompletion->hide(); }

// Decides by the text in the box, not by the selected row. The dialog closes just for an accepted
// file; a folder is entered, and an error leaves the dialog open.
void TfOpenSaveDialog::OpenClicked() {
  HideCompletion();
  const std::string text = FileNameText().toStdString();
  // Several files selected in the list, the box showing one of them.
  const QStringList selected = SelectedFiles();
  // Filename gets the file named in the box, and ChosenFiles later returns the whole selection
  // because it contains that file. Any other text is handled as a single name below.
  if (selected.size() > 1)
    for (const QString& c : selected)
      if (QFileInfo(c).fileName().toStdString() == text) {
        Filename = c.toStdString();
        accept();
        return;
      }
  const TDlgAction a = OpenButtonAction(shown_, text, DefExt, TFileProbe::System());
  switch (a.Step) {
    case TDlgStep::Accept:
      Filename = a.Path;
      accept();
      break;
    case TDlgStep::ShowFolder:
      // The box is emptied, as its text named the folder that has now been entered.
      ShowFolder(a.Path);
      SetFileNameText({});
      break;
    case TDlgStep::InvalidName: UserIO().Error("Invalid file name"); break;
    case TDlgStep::NotExist:
      UserIO().Error("File does not exist");
      // The caller must not find an earlier choice here after this failure.
      Filename.clear();
      break;
    default: break;
  }
}

QStringList TfOpenSaveDialog::SelectedFiles() const {
  QStringList selected;
  QAbstractItemView* v = CurrentView();
  QModelIndexList rows = v->selectionModel()->selectedRows(0);
  // Rows are reported in the order of selection; sorting gives the order seen in the list.
  std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  // Folders in the selection are left out.
  for (const QModelIndex& ix : rows)
    if (!fileModel_->isDir(ix)) selected << fileModel_->filePath(ix);
  return selected;
}

// What the caller gets after accepting. The selection counts only if it has several files and
// Filename is one of them: with a.wav and b.wav selected but c.wav typed, just c.wav is returned.
// An empty Filename gives an empty list.
QStringList TfOpenSaveDialog::ChosenFiles() const {
  const QStringList selected = SelectedFiles();
  const QString chosen = QString::fromStdString(Filename);
  if (selected.size() > 1 && selected.contains(chosen)) return selected;
  return chosen.isEmpty() ? QStringList() : QStringList{chosen};
}

void TfOpenSaveDialog::showEvent(QShowEvent* e) {
  // Just for the first showing; later ones keep the folder shown last.
  if (shown_.empty()) ShowFolder(DefPath);
  // A Filename set beforehand is selected, unless the view already has a current row.
  if (IsFile(Filename) && !CurrentView()->currentIndex().isValid()) SelectFile(Filename);
  CurrentView()->setFocus();
  if (QWidget* p = parentWidget()) move(p->geometry().center() - rect().center());
  QDialog::showEvent(e);
}

// Handles keys in the name box and closes the completion list on actions elsewhere. Returning true
// swallows the event; the rest goes on to QDialog.
bool TfOpenSaveDialog::eventFilter(QObject* obj, QEvent* ev) {
  // Events arrive while the controls are being built.
  if (!cbFileName || !lbCompletion) return QDialog::eventFilter(obj, ev);
  const auto type = ev->type();
  if (obj == cbFileName->lineEdit() && type == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(ev);
    if (lbCompletion->isVisible() && (k->key() == Qt::Key_Down || k->key() == Qt::Key_Up)) {
      const int n = lbCompletion->count();
      const int step = k->key() == Qt::Key_Down ? 1 : -1;
      // Wraps at both ends: with 5 names, Up from row 0 gives (0 - 1 + 5) % 5 = 4, and Down from
      // row 4 gives 0. Adding n keeps the left side from going negative, and the list is shown
      // only with names in it, so n is not 0.
      lbCompletion->setCurrentRow((lbCompletion->currentRow() + step + n) % n);
      return true;
    }
    // Neither button is a default button, so Enter in the box has to be handled here.
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      OpenClicked();
      return true;
    }
    // The first Escape closes the completion list; with the list gone, the key reaches QDialog and
    // cancels the dialog.
    if (k->key() == Qt::Key_Escape && lbCompletion->isVisible()) {
      HideCompletion();
      return true;
    }
  }
  if ((obj == bottomPanel_ && type == QEvent::MouseButtonPress) ||
      ((obj == lvFiles || obj == tvReport || obj == lvFiles->viewport() || obj == tvReport->viewport()) &&
       (type == QEvent::MouseButtonPress || type == QEvent::KeyPress)))
    HideCompletion();
  // The click or key that closed the list is passed on, so it still has its usual effect.
  return QDialog::eventFilter(obj, ev);
}

// --------------------------------------------------------------- favourites

void TfOpenSaveDialog::RebuildFavouritesMenu() {
  // Deletes the old entries too, as the menu owns them, so their connections go with them.
  mnuFavourites->clear();
  const TFavMenu m = FavouritesMenu(Favourites().Folders(), shown_, IsFolder);
  QAction* add = mnuFavourites->addAction("Add current folder to favorites list");
  add->setObjectName("actAddFavourite");
  add->setEnabled(m.AddEnabled);
  connect(add, &QAction::triggered, this, &TfOpenSaveDialog::AddCurrentFolderToFavourites);
  mnuFavourites->addSeparator();
  // The group makes the ticks exclusive, so choosing one folder unticks the other.
  auto* group = new QActionGroup(mnuFavourites);
  for (size_t i = 0; i < m.Items.size(); ++i) {
    QAction* a = mnuFavourites->addAction(QString::fromStdString(m.Items[i].Folder));
    a->setCheckable(true);
    a->setChecked(m.Items[i].Checked);
    group->addAction(a);
    // Keeps the position for the favorites button in step with the shown folder. If no entry is
    // ticked, the old position stays.
    if (m.Items[i].Checked) favPosition_ = static_cast<int>(i);
    // The folder is copied into the handler because the menu data is local to this method.
    connect(a, &QAction::triggered, this, [this, f = m.Items[i].Folder] { ChooseFavourite(f); });
  }
  if (m.ShowRemove) {
    mnuFavourites->addSeparator();
    QAction* rem = mnuFavourites->addAction("Remove folders from the favorites list");
    rem->setObjectName("actRemoveFavourites");
    connect(rem, &QAction::triggered, this, &TfOpenSaveDialog::ManageFavourites);
  }
  // The list may have become shorter than the position, for example after folders were removed.
  if (favPosition_ >= static_cast<int>(m.Items.size())) favPosition_ = 0;
}

void TfOpenSaveDialog::AddCurrentFolderToFavourites() {
  if (shown_.empty()) return;
  ConfigStore cs;
  // Written at once; the browse page and the other dialogs follow.
  Favourites().Add(cs, shown_);
}

void TfOpenSaveDialog::ChooseFavourite(const std::string& folder) {
  // A folder that cannot be shown now stays stored (its drive may come back);
  // the menu hides it.
  if (!ShowFolder(folder)) {
    RebuildFavouritesMenu();
    return;
  }
  // Worked out again after ShowFolder, since the tick depends on the folder now shown.
  const TFavMenu m = FavouritesMenu(Favourites().Folders(), shown_, IsFolder);
  for (size_t i = 0; i < m.Items.size(); ++i)
    if (m.Items[i].Checked) favPosition_ = static_cast<int>(i);
}

// Each click goes to the next folder that the menu offers; a negative result means there is none
// to go to.
void TfOpenSaveDialog::NextFavouriteClicked() {
  const TFavMenu m = FavouritesMenu(Favourites().Folders(), shown_, IsFolder);
  const int next = NextFavourite(m, favPosition_);
  if (next < 0) return;
  // Stored before the folder is shown, so the next click goes on from here even if this folder
  // fails to open.
  favPosition_ = next;
  ShowFolder(m.Items[static_cast<size_t>(next)].Folder);
}

// The dialog works on a copy, so cancelling leaves the stored folders untouched.
void TfOpenSaveDialog::ManageFavourites() {
  const std::vector<std::string> before = Favourites().Folders();
  TfFavFolders dlg(before, favPosition_, this);
  // If RunDialog is set, it runs the dialog in place of exec and supplies the result.
  if ((RunDialog ? RunDialog(dlg) : dlg.exec()) != QDialog::Accepted) return;
  const std::vector<std::string> after = dlg.Folders();
  // Folders can be removed there but not added or renamed, so an equal count means nothing was
  // changed.
  if (after.size() == before.size()) return;
  ConfigStore cs;
  Favourites().SetAll(cs, after);
  // Old positions no longer fit the shortened list.
  favPosition_ = 0;
}

// ================================================================ manage dialog

TfFavFolders::TfFavFolders(const std::vector<std::string>& folders, int position, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle("Manage favorite folders");
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel("Favorite folders", this));
  lbFolders = new QListWidget(this);
  lbFolders->setObjectName("lbFolders");
  for (const std::string& f : folders) lbFolders->addItem(QString::fromStdString(f));
  // A position outside the list selects nothing.
  if (position >= 0 && position < lbFolders->count()) lbFolders->setCurrentRow(position);
  lay->addWidget(lbFolders, 1);
  auto* row = new QHBoxLayout;
  btnRemove = new QPushButton("Remove folder from list", this);
  btnOK = new QPushButton("OK", this);
  btnCancel = new QPushButton("Cancel", this);
  row->addWidget(btnRemove);
  row->addStretch(1);
  row->addWidget(btnOK);
  row->addWidget(btnCancel);
  lay->addLayout(row);
  connect(btnRemove, &QPushButton::clicked, this, &TfFavFolders::RemoveSelected);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(480, 300);
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

// Changes just the list on screen; the caller stores the result after OK. Without a current row
// nothing happens.
void TfFavFolders::RemoveSelected() {
  const int row = lbFolders->currentRow();
  if (row < 0) return;
  // Worked out from the count before removal, while row still refers to the entry.
  const int next = SelectionAfterRemove(lbFolders->count(), row);
  // takeItem hands the item over to the caller, so it must be deleted here.
  delete lbFolders->takeItem(row);
  lbFolders->setCurrentRow(next);
}

// Reads the remaining folders back from the list in their displayed order.
std::vector<std::string> TfFavFolders::Folders() const {
  std::vector<std::string> r;
  for (int i = 0; i < lbFolders->count(); ++i) r.push_back(lbFolders->item(i)->text().toStdString());
  return r;
}

}  // namespace zanit
