#pragma once
// The program's own file dialogs, used instead of the standard ones when
// "Use standard dialogs" is off: a base dialog (folder tree, file list with
// four views, address line, back/forward/up, favourite folders, file name
// with completion, file type) and its three variants. What they decide comes
// from FileDialogRules.h; the favourites are the program's one shared list
// (TFavouriteFolders), which the browse page shows as well.
#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileDialogRules.h"

class QAbstractItemView;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QMenu;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QTreeView;
class QModelIndex;
class QFrame;

namespace zanit {

class IPreviewHost;
class TFavouriteFolders;
class TKeyboardForm;
class TRender;
class TPreviewKeyboardHost;
class TSf2Riff;
struct RPresetData;
struct TBankSummary;

enum class TViewMode { LargeIcons, SmallIcons, List, Report };

class TfOpenSaveDialog : public QDialog {
  Q_OBJECT
 public:
  TfOpenSaveDialog(const std::string& folderHistory, bool saveMode, const std::string& defExt,
                   const QStringList& fileTypes, QWidget* parent = nullptr);
  ~TfOpenSaveDialog() override;

  // --- as the callers set and read them ---
  std::string FolderHistory;
  std::string DefPath;
  std::string DefExt;
  std::string Filename;
  std::vector<std::string> Files;  // listed names matching the filter (completion)
  bool SaveFileDlg = false;

  // Shows the file's folder (DefPath when it is missing), selects the file
  // and puts its name into the box.
  void SelectFile(const std::string& fileName);
  // Shows `folder` (false when it is not a folder); records it for Back.
  bool ShowFolder(const std::string& folder, bool record = true);
  std::string ShownFolder() const { return shown_; }
  void SetMultiSelect(bool many);
  // The chosen files after OK: the selected ones in the list (several), else
  // Filename.
  QStringList ChosenFiles() const;
  // The files selected in the list, in list order.
  QStringList SelectedFiles() const;
  // The file types of the "File type:" box; the first is chosen.
  void SetFileTypes(const QStringList& types);
  void SetViewMode(TViewMode m);
  TViewMode ViewMode() const { return view_; }

  // --- the controls, for the variants and the tests ---
  QLineEdit* edAddress = nullptr;
  QToolButton* btnBack = nullptr;
  QToolButton* btnForward = nullptr;
  QToolButton* btnUp = nullptr;
  QToolButton* btnView = nullptr;
  QToolButton* btnFavourites = nullptr;
  QMenu* mnuView = nullptr;
  QMenu* mnuFavourites = nullptr;
  QTreeView* tvFolders = nullptr;
  QListView* lvFiles = nullptr;     // large icons, small icons, list
  QTreeView* tvReport = nullptr;    // report
  QComboBox* cbFileName = nullptr;
  QListWidget* lbCompletion = nullptr;
  QComboBox* cbFileType = nullptr;
  QPushButton* btnOpen = nullptr;
  QPushButton* btnCancel = nullptr;
  QFileSystemModel* FolderModel() const { return dirModel_; }
  QFileSystemModel* FileModel() const { return fileModel_; }

  // The favourites menu is built as it opens; these are its steps.
  void RebuildFavouritesMenu();
  void AddCurrentFolderToFavourites();
  void ChooseFavourite(const std::string& folder);
  void NextFavouriteClicked();
  void ManageFavourites();
  TFavouriteFolders& Favourites() const;
  // Runs the dialogs this one opens (the favourites manager); default exec().
  std::function<int(QDialog&)> RunDialog;

  // The Open (or Save) button and Enter in the box.
  virtual void OpenClicked();
  // Text typed into the box (completion; preview in the SoundFont dialog).
  void FileNameEdited(const QString& text);
  // The file list's current item (click or keys).
  void FileSelected(const QString& name);
  // Double-click or Enter on an item of the file list.
  void FileActivated(const QString& name);
  void GoBack();
  void GoForward();
  void GoUp();
  void HideCompletion();

 signals:
  void FolderShown(const QString& folder);

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* obj, QEvent* ev) override;
  // For the variants: a selection in the list, the folder changed.
  virtual void OnFileSelected(const QString& name);
  virtual void OnFolderChanged() {}
  // In open mode: the box names an existing file of the shown folder.
  virtual void OnNameTyped(const std::string& path) { (void)path; }
  // In open mode, for the text the box now holds: an existing file is
  // selected in the list (one of the shown folder) and given to OnNameTyped.
  void FollowNameInBox(const QString& text);
  // The chosen file type's filter ("*.sf2;*.dls").
  virtual void ApplyFilter(const std::string& filterText);
  std::string FilterText() const { return filter_; }
  QString FileNameText() const;
  void SetFileNameText(const QString& t);
  QAbstractItemView* CurrentView() const;
  // The bottom panel, for the variants' additions.
  QWidget* bottomPanel_ = nullptr;
  QWidget* rightPanel_ = nullptr;
  QSplitter* splitter_ = nullptr;
  bool editingName_ = false;  // the box itself is being edited

 private:
  void BuildUi(const QStringList& fileTypes);
  void UpdateHistoryButtons();
  // Selects the shown folder in the tree, its branch opened.
  void RevealFolder();
  void ListFolderNames();
  void SelectInList(const QString& name);
  void ItemActivated(const QModelIndex& ix);
  void ShowCompletion(const std::vector<std::string>& names);
  void OnFileTypeChosen(int index);

  QFileSystemModel* dirModel_ = nullptr;
  QFileSystemModel* fileModel_ = nullptr;
  QStackedWidget* views_ = nullptr;
  QActionGroup* viewGroup_ = nullptr;
  TViewMode view_ = TViewMode::Report;
  std::string shown_;
  std::string filter_;
  std::vector<std::string> history_;
  int historyPos_ = -1;
  int favPosition_ = 0;
  QString pendingSelect_;
  int favSubscription_ = 0;
};

// The SoundFont open dialog: a preview of the presets of the file under the
// cursor, and a keyboard that plays the chosen one.
class TfOpenSf2Dlg : public TfOpenSaveDialog {
  Q_OBJECT
 public:
  explicit TfOpenSf2Dlg(QWidget* parent = nullptr);
  ~TfOpenSf2Dlg() override;
  // Set before showing; the previous caption comes back on closing.
  void SetCaption(const QString& caption);
  // The program's side of the preview (tabs, engine); none: no keyboard.
  void SetPreviewHost(IPreviewHost* host) { host_ = host; }
  // Previews `path` (the file under the cursor).
  void Preview(const std::string& path);
  // Chooses a line of the preset list.
  void ChoosePresetLine(int row);

  // The file type chosen at showing (1: SoundFonts only, for Import).
  int InitialType = 0;
  TSf2Riff* selSf2File = nullptr;
  bool free_it = false;
  uint8_t Bank = 0, Preset = 0;
  RPresetData* PreviewPreset() const { return previewPreset_; }
  std::string PreviewPath() const { return previewPath_; }

  QCheckBox* cbSortByName = nullptr;
  QCheckBox* cbShowPresets = nullptr;
  QListWidget* lbPresets = nullptr;
  QFrame* pnlKeyboard = nullptr;
  QLabel* lblNoKeyboard = nullptr;
  TKeyboardForm* Keyboard = nullptr;

  void done(int r) override;

 protected:
  void showEvent(QShowEvent* e) override;
  void OnFileSelected(const QString& name) override;
  void OnFolderChanged() override;
  void OnNameTyped(const std::string& path) override;

 private:
  friend class TPreviewKeyboardHost;
  void FillPresets();
  void SummaryReady(const QString& path);
  void ReleasePreview();
  // Nothing previewed and no preset lines.
  void ClearPreview();
  void ApplyChosenPreset();
  TRender* PlayEngine();

  IPreviewHost* host_ = nullptr;
  std::unique_ptr<TSf2Riff> owned_;
  std::unique_ptr<TPreviewKeyboardHost> kbHost_;
  std::vector<TBankPresetLine> lines_;
  std::string previewPath_;
  RPresetData* previewPreset_ = nullptr;
  bool havePreset_ = false;  // a line was chosen (applied when the document arrives)
  unsigned generation_ = 0;
  QString oldCaption_;
  QString caption_;
};

// The audio-file dialog: several WAV files, and whether an instrument and a
// preset are made of them.
class TfOpenWavDlg : public TfOpenSaveDialog {
  Q_OBJECT
 public:
  explicit TfOpenWavDlg(QWidget* parent = nullptr);
  QCheckBox* cbNewInstrument = nullptr;
  QLineEdit* edInstrument = nullptr;
  QCheckBox* cbNewPreset = nullptr;
  QLineEdit* edPreset = nullptr;

 protected:
  void OnFileSelected(const QString& name) override;
  void OnFolderChanged() override;
};

// The save dialog: a SoundFont (or, for the snapshot command, a snapshot
// file) to write; asks before writing over a file.
class TSaveDialog : public TfOpenSaveDialog {
  Q_OBJECT
 public:
  explicit TSaveDialog(QWidget* parent = nullptr);
  std::string Folder;
  // The snapshot command's file type while it asks; off: the SoundFont types.
  void SetSnapshotMode(bool on);
  void OpenClicked() override;

 protected:
  void showEvent(QShowEvent* e) override;
  void OnFileSelected(const QString& name) override;

 private:
  bool snapshot_ = false;
};

// "Manage favorite folders": the list and "Remove folder from list".
class TfFavFolders : public QDialog {
  Q_OBJECT
 public:
  TfFavFolders(const std::vector<std::string>& folders, int position, QWidget* parent = nullptr);
  std::vector<std::string> Folders() const;
  void RemoveSelected();
  QListWidget* lbFolders = nullptr;
  QPushButton* btnRemove = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
};

}  // namespace zanit
