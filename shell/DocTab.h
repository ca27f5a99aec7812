#pragma once
// One document slot of the main window (a tab or the browse slot): the
// document and all the window keeps about it.
#include <QPersistentModelIndex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EditorHost.h"
#include "Sf2Model.h"

class QTreeView;

namespace zanit {

class TDocTreeModel;

struct TDocTab {
  std::unique_ptr<TSf2Riff> Doc;
  // Tells documents apart across close and reopen (copy items remember it).
  uint64_t Serial = 0;
  // Saving must ask for a name (new documents, DLS and snapshots).
  bool SaveAs = false;
  // The number of undo states when the document last matched its file, -1
  // when it never did (new, or a snapshot of unsaved changes); a change made
  // without an undo state since then also rules out "unchanged" after undo.
  int CleanDepth = 0;
  bool ChangedWithoutUndo = false;
  // A snapshot holds the changes; SnapshotMark is the change mark it saw.
  bool SnapshotSaved = false;
  uint64_t SnapshotMark = 0;
  std::string SnapshotName;
  // Tabs only (the browse slot has no tree of its own).
  std::vector<QPersistentModelIndex> History;
  TCurrentSelection Selection;
  QTreeView* Tree = nullptr;
  TDocTreeModel* Model = nullptr;
};

}  // namespace zanit
