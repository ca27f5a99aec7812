#pragma once
// "Preset Cache": named groups of pinned presets from any SoundFont file.
// The groups and entries are read from the settings at once; the preset
// names come from the bank scanner's summaries (no bank is opened on the GUI
// thread to build the list).
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "FileLists.h"

class QMenu;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

namespace zanit {

class IBrowseHost;

class TPresetCachePage : public QWidget {
  Q_OBJECT
 public:
  enum Roles { KindRole = Qt::UserRole + 1, KeyRole, PathRole, BankRole, PresetRole };
  enum Kind { GroupNode = 0, PresetNode = 1 };

  TPresetCachePage(IBrowseHost& host, QWidget* parent = nullptr);

  // Builds the tree from the settings (once).
  void BuildPresetCacheTree();
  QTreeView* Tree() const { return tree_; }
  QStandardItemModel* Model() const { return model_; }
  QMenu* ContextMenu() const { return menu_; }
  QStringList GroupNames() const;
  bool HasFocusedNode() const;
  bool FocusedIsPreset() const;

  // "New Preset Cache group": the new group's name, or empty.
  QString NewGroup();
  void RemoveGroup();
  void RemoveCachedPreset();
  // Pins `e` into `group` (a node after the group's others); `presetName`
  // in document text.
  void AddEntry(const QString& group, const TCacheEntry& e, const std::string& presetName);
  void Click(const QModelIndex& index);
  bool SelectSibling(int row);

 signals:
  void Clicked(bool isPreset);

 private:
  QStandardItem* GroupItem(const QString& name) const;
  QStandardItem* AddGroupNode(const QString& name);
  QStandardItem* AddPresetNode(QStandardItem* group, const TCacheEntry& e, int key, const std::string& presetName);
  void NameFromSummary(QStandardItem* node);
  void OnSummary(const std::string& path);
  void ShowCached(const QPersistentModelIndex& index);

  IBrowseHost& host_;
  QTreeView* tree_ = nullptr;
  QStandardItemModel* model_ = nullptr;
  QMenu* menu_ = nullptr;
  bool built_ = false;
  bool filling_ = false;
  std::string opening_;
};

}  // namespace zanit
