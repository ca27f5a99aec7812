#pragma once
// The bottom pager below the document trees: "Folders, Files" and "Preset
// Cache" with their tool bar. Talks to the main window only through
// IBrowseHost.
#include <QWidget>

#include "BrowseRules.h"

class QAction;
class QTabWidget;
class QToolBar;

namespace zanit {

class IBrowseHost;
class TFoldersPage;
class TPresetCachePage;
class TAddToCacheForm;

class TBrowsePager : public QWidget {
  Q_OBJECT
 public:
  TBrowsePager(IBrowseHost& host, QWidget* parent = nullptr);

  TFoldersPage* Folders() const { return folders_; }
  TPresetCachePage* Cache() const { return cache_; }
  QTabWidget* Pages() const { return pages_; }
  QToolBar* ToolBar() const { return bar_; }
  // A tool bar button by its hint ("Add a folder to list", ...).
  QAction* Button(const QString& hint) const;
  TBrowseButtons Buttons() const { return buttons_; }
  TAddToCacheForm* AddToCacheForm();

  void PinPreset();
  void SetPage(TBrowsePage page);
  // "Select preset:" while browsing: the sibling `row` of the focused preset
  // node of the page shown; false when there is none.
  bool SelectSibling(int row);

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  void Apply(const TBrowseButtons& b);
  void PageChanged(int page);

  IBrowseHost& host_;
  QTabWidget* pages_ = nullptr;
  QToolBar* bar_ = nullptr;
  TFoldersPage* folders_ = nullptr;
  TPresetCachePage* cache_ = nullptr;
  TAddToCacheForm* addForm_ = nullptr;
  TBrowseButtons buttons_;
};

}  // namespace zanit
