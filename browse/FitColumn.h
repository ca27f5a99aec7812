#pragma once
// The browse trees' one column as wide as its widest shown row, with the
// horizontal scroll bar following at once.
#include <QHeaderView>
#include <QTreeView>

namespace zanit {

inline void FitColumn(QTreeView* tree) {
  tree->header()->resizeSections(QHeaderView::ResizeToContents);
  // The scroll range follows only at the next layout otherwise.
  QMetaObject::invokeMethod(tree, "updateGeometries", Qt::QueuedConnection);
}

}  // namespace zanit
