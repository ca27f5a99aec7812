#pragma once
// The tree of one document tab: the roots "Samples", "Instruments" and
// "Presets" with their branches, read straight from the document.
#include <QAbstractItemModel>
#include <QIcon>
#include <memory>
#include <vector>

#include "ShellRules.h"

namespace zanit {

class TDocTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  struct TNode {
    TTreeData Data;
    TNode* Parent = nullptr;
    int Row = 0;
    std::vector<std::unique_ptr<TNode>> Children;
  };

  explicit TDocTreeModel(QObject* parent = nullptr);

  // Shows `doc` (none: only the three empty roots). The model never owns it.
  void SetDocument(TSf2Riff* doc);
  TSf2Riff* Document() const { return doc_; }
  void SetAlphaSortSamplesAndInstruments(bool on) { alphaSort_ = on; }
  void SetAlphaSortPresets(bool on) { alphaSortPresets_ = on; }

  // Rebuild every branch from the document (after structural changes).
  void Rebuild();

  const TTreeData* NodeData(const QModelIndex& index) const;
  QModelIndex RootIndex(TNodeType root) const;
  // The node of an element, or an invalid index.
  QModelIndex IndexOfSample(const RSampleData* sd) const;
  QModelIndex IndexOfInstrument(const RInstData* id) const;
  QModelIndex IndexOfSplit(const RInstData* id, int split) const;
  QModelIndex IndexOfPreset(const RPresetData* pd) const;
  QModelIndex IndexOfLayer(const RPresetData* pd, int layer) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& = {}) const override { return 1; }
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Dragging a split above 0 onto another split above 0 of its instrument.
  Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
  Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

 signals:
  // The view asked to move split `from` of `id` to the place of split `to`.
  void SplitDropped(RInstData* id, int from, int to);

 private:
  QModelIndex IndexOf(const TNode* n) const;
  void BuildSamples(TNode& root);
  void BuildInstruments(TNode& root);
  void BuildPresets(TNode& root);
  TSf2Riff* doc_ = nullptr;
  bool alphaSort_ = true;
  bool alphaSortPresets_ = false;
  TNode roots_[3];
  QIcon iconUsed_[3], iconUnused_[3], iconZone_[2];
};

}  // namespace zanit
