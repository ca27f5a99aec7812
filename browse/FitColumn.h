#pragma once
// The browse trees: one column as wide as its widest shown row, with the
// horizontal scroll bar following at once.
#include <QHeaderView>
#include <QTreeView>

namespace zanit {

inline void FitColumn(QTreeView* tree) {
  tree->header()->resizeSections(QHeaderView::ResizeToContents);
  // The scroll range follows only at the next layout otherwise.
  QMetaObject::invokeMethod(tree, "updateGeometries", Qt::QueuedConnection);
}

// A browse tree: one column without header, rows not edited in place, long
// names scrolling sideways instead of being cut off.
inline QTreeView* MakeBrowseTree(QWidget* parent, const char* name) {
  auto* tree = new QTreeView(parent);
  tree->setObjectName(name);
  tree->setHeaderHidden(true);
  tree->setUniformRowHeights(true);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->header()->setStretchLastSection(false);
  tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  for (auto sig : {&QTreeView::expanded, &QTreeView::collapsed})
    QObject::connect(tree, sig, tree, [tree] { FitColumn(tree); });
  return tree;
}

}  // namespace zanit
