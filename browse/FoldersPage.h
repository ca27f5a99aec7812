#pragma once
// "Folders, Files": the favourite SoundFont folders, the ".sf2" files in
// each and their presets. The files are listed at once; the presets come
// from the bank scanner's summaries as they arrive, so the GUI thread never
// reads a bank to fill the list. A clicked file becomes the browse document
// (opened on the scanner's worker).
#include <QPointer>
#include <QWidget>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BrowseRules.h"

class QStandardItem;
class QStandardItemModel;
class QTreeView;

namespace zanit {

class IBrowseHost;
class TSf2Riff;
struct TBankPresetLine;

class TFoldersPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kSection = "FolderHistory SF2";
  enum Roles { LevelRole = Qt::UserRole + 1, PathRole, BankRole, PresetRole };

  TFoldersPage(IBrowseHost& host, QWidget* parent = nullptr);
  ~TFoldersPage() override;

  // Builds the tree once (at the first show, or earlier when called).
  void BuildFolderTree();
  QTreeView* Tree() const { return tree_; }
  QStandardItemModel* Model() const { return model_; }
  // The folder nodes shown, in order.
  std::vector<std::string> ShownFolders() const;
  TFolderLevel FocusedLevel() const;
  // The file of a file or preset node.
  std::string NodePath(const QModelIndex& index) const;

  // Without favourites the page lists the open documents' folders: called
  // when documents open or close.
  void DocumentsChanged();

  // The commands.
  void AddFolder();
  void RemoveFolder();
  void CopyPreset();
  void OpenInEditor();
  void OpenInFreeTab();
  // A click on a node (also what the tree's own click runs).
  void Click(const QModelIndex& index);
  // Moves the focus to sibling `row` of the focused preset node and clicks
  // it ("Select preset:" while browsing); false when there is none.
  bool SelectSibling(int row);

 signals:
  // A click decided which buttons apply.
  void Clicked(TFolderLevel level);
  // A preset node was made current; the pager may pin it.
  void Opened();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void Rebuild();
  void AddFolderNode(const std::string& folder);
  void FillPresets(QStandardItem* file);
  // Brings the preset nodes of `path` in line with `doc`, that file as just
  // opened (the list may come from before the file was saved again).
  void SyncPresets(const std::string& path, const TSf2Riff& doc);
  QStandardItem* PresetNode(QStandardItem* file, const TBankPresetLine& p) const;
  void OnSummary(const std::string& path);
  // Opens `path` as the browse document unless it is that already, then
  // runs `then` (not when the open failed or another file was asked for
  // meanwhile).
  void OpenBrowse(const std::string& path, std::function<void()> then);
  void ShowPresetOf(const QModelIndex& index);
  QModelIndex FolderNodeOf(const std::string& folder) const;
  void Focus(const QModelIndex& index);

  IBrowseHost& host_;
  QTreeView* tree_ = nullptr;
  QStandardItemModel* model_ = nullptr;
  bool built_ = false;
  bool fromFavourites_ = false;
  int subscription_ = 0;
  // File nodes by path, for the summaries as they arrive.
  std::map<std::string, std::vector<QStandardItem*>> files_;
  std::string opening_;  // the file being opened for browsing
  // Summaries that arrived, filled in a few at a time so that a burst of
  // them does not hold up the GUI thread.
  std::vector<std::string> arrived_;
  bool fillQueued_ = false;
  void FillArrived();
};

}  // namespace zanit
