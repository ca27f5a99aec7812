#pragma once
// The main window: four document tabs plus the browse slot, the trees, the
// editor pages and the commands that work on them.
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DocTreeModel.h"

class QAction;
class QLabel;
class QListWidget;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QTreeView;
class QPushButton;
class QToolButton;
class QMenu;
class QStatusBar;

namespace zanit {

// The program-wide selection the editors work on. Every pointer belongs to
// the active document; closing or replacing a document clears them first.
struct TCurrentSelection {
  RPresetData* CurrentPreset = nullptr;
  RInstData* CurrentInstrument = nullptr;
  RSampleData* CurrentSample = nullptr;
};

class TCorvatForm : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int kTabs = 4;
  static constexpr int kBrowseSlot = 4;

  explicit TCorvatForm(QWidget* parent = nullptr);
  ~TCorvatForm() override;

  // --- documents ---
  // Opens `path` into tab `tab` (the active tab when -1); false when refused.
  bool OpenSoundFont(const std::string& path, int tab = -1);
  // Frees the document of `tab` (no questions asked here).
  void CloseTab(int tab);
  // "Save SoundFont?" for a changed document; false when the user cancelled
  // or the save failed (the document then stays open and changed).
  bool AskSaveChanges(int tab);
  // The commands: Close asks first; Save and Save As write through the core.
  bool CloseCommand(int tab);
  int SaveCommand();
  int SaveAsCommand();
  // Chooses the target of a save-as; tests replace it.
  std::function<bool(std::string&)> ChooseSaveTarget;
  TSf2Riff* GetCurrSf2() const;
  bool CheckIfSoundFontExists(int slot) const;
  int ActiveTab() const { return activeTab_; }
  void SelectTab(int tab);
  void NextTab();

  // --- selection and navigation ---
  const TCurrentSelection& Selection() const { return sel_; }
  void GotoPreset(int bank, int preset);
  void GotoInstrument(RInstData* id, bool back);
  void GotoSample(RSampleData* sd, bool back);
  void GotoInstruSplit(int split);
  void GotoPresetLayer(int layer);
  void AddNavHistory();
  void GoBack();
  void GotoLink();
  void PreviousPreset();
  void NextPreset();
  void StepPreset(int step);
  // Moves split `from` of the instrument to the position of split `to`.
  bool DropSplit(RInstData* id, int from, int to);

  void Sf2HasChanged();
  QTreeView* Tree(int tab) const { return trees_[tab]; }
  TDocTreeModel* Model(int tab) const { return models_[tab]; }
  QTabWidget* Pages() const { return pages_; }
  QAction* Action(const QString& name) const;
  QString DocumentListRow(int tab) const;

  // Reads and writes the window's own settings.
  void RestoreSettings();
  void SaveSettings();
  // Handles a command line (from this start or a second one).
  void HandleArguments(const QStringList& args);

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  void BuildActions();
  void BuildMenus();
  void BuildToolBars();
  void BuildCentral();
  void BuildTreeMenu();
  QAction* Add(const QString& objName, const QString& text, const QKeySequence& key = {});
  void OnTreeClicked(const QModelIndex& index);
  void FocusNode(const QModelIndex& index);
  void ShowFileInfo();
  void ShowStatistics();
  void SaveFileInfo();
  void EnableCommands(bool on);
  void UpdateDocumentList();
  void ValidateSelection();
  void OnOpen();
  void OnAbout();
  void OnHelpFile();
  void SetTreeShortcutsActive(bool treeHasFocus);
  void ApplyTheme(const QString& name);

  std::array<std::unique_ptr<TSf2Riff>, 5> docs_;
  std::array<QTreeView*, kTabs> trees_{};
  std::array<TDocTreeModel*, kTabs> models_{};
  std::array<std::vector<QPersistentModelIndex>, kTabs> history_;
  std::array<TCurrentSelection, kTabs> tabSel_{};
  std::array<std::string, kTabs> snapshotName_{};
  int activeTab_ = 0;
  bool browsing_ = false;
  bool inSelect_ = false;
  TCurrentSelection sel_;

  QListWidget* docList_ = nullptr;
  QStackedWidget* treeStack_ = nullptr;
  QWidget* treePane_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QTableWidget* infoGrid_ = nullptr;
  QTableWidget* statsGrid_ = nullptr;
  QPushButton* saveInfo_ = nullptr;
  QLabel* presetLabel_ = nullptr;
  QLabel* instLabel_ = nullptr;
  QListWidget* usedBy_ = nullptr;
  QLabel* sampleLabel_ = nullptr;
  QStatusBar* infoStatus_ = nullptr;
  std::array<QLabel*, 3> statusPanels_{};
  QMenu* treeMenu_ = nullptr;
  QMenu* themesMenu_ = nullptr;
  std::vector<std::pair<QAction*, QKeySequence>> treeOverridden_;
  bool treeShortcutsActive_ = false;
};

}  // namespace zanit
