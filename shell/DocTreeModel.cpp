/*
 * Presents one document to a Qt tree view as three fixed branches, for samples, instruments and
 * presets, with splits and layers as children of their instrument or preset. Rebuild copies the
 * document's structure into nodes that own their children, and each model index carries the
 * address of its node. The nodes hold plain pointers to the document's elements, so a rebuild has
 * to follow when elements are added, removed or reordered, before those pointers are used again.
 * The lookup methods turn an element pointer back into an index. Dragging a split changes nothing
 * here: the drop is checked and passed on as a signal.
 */
#include "DocTreeModel.h"

#include <QColor>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace zanit {

namespace {

// Small drawn icons: a filled shape for used elements, a hollow one for
// unused ones, so the difference shows without colour too.
QIcon MakeIcon(QColor color, bool filled, int shape) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(color.darker(140), 1.5));
  p.setBrush(filled ? QBrush(color) : Qt::NoBrush);
  if (shape == 0) p.drawEllipse(QRectF(3, 3, 10, 10));
  else if (shape == 1) p.drawRect(QRectF(3, 3, 10, 10));
  else p.drawPolygon(QPolygonF({QPointF(8, 2), QPointF(14, 13), QPointF(2, 13)}));
  return QIcon(pm);
}

// Node texts are kept in the Windows-1252 code page; reading them as UTF-8 without this conversion
// would garble accented letters.
QString Text(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }

}  // namespace

// The order samples, instruments, presets is fixed: the builders and lookups use roots_[0], [1]
// and [2] directly.
TDocTreeModel::TDocTreeModel(QObject* parent) : QAbstractItemModel(parent) {
  // Colour and shape go together by position: circle for samples, square for instruments, triangle
  // for presets.
  const QColor colors[3] = {QColor(60, 140, 220), QColor(70, 170, 90), QColor(220, 150, 40)};
  for (int i = 0; i < 3; ++i) {
    iconUsed_[i] = MakeIcon(colors[i], true, i);
    iconUnused_[i] = MakeIcon(colors[i], false, i);
  }
  // A split gets the sample's circle and a layer the instrument's square, the kind of element each
  // refers to, but in grey.
  iconZone_[0] = MakeIcon(QColor(120, 120, 120), true, 0);
  iconZone_[1] = MakeIcon(QColor(120, 120, 120), true, 1);
  const TNodeType kinds[3] = {TNodeType::nSamples, TNodeType::nInstruments, TNodeType::nPresets};
  for (int i = 0; i < 3; ++i) {
    roots_[i].Data.iType = kinds[i];
    roots_[i].Data.Name = kNodeCaptions[static_cast<int>(kinds[i])];
    roots_[i].Row = i;
  }
}

// The document is borrowed, and data() still reads it while the view paints. Passing null empties
// the branches, so do that before the document is freed.
void TDocTreeModel::SetDocument(TSf2Riff* doc) {
  doc_ = doc;
  Rebuild();
}

void TDocTreeModel::Rebuild() {
  // Clearing the branches frees nodes whose addresses are in existing indexes. The reset tells
  // views to drop theirs and makes persistent indexes invalid.
  beginResetModel();
  for (auto& r : roots_) r.Children.clear();
  if (doc_) {
    BuildSamples(roots_[0]);
    BuildInstruments(roots_[1]);
    BuildPresets(roots_[2]);
  }
  endResetModel();
}

void TDocTreeModel::BuildSamples(TNode& root) {
  for (size_t i = 0; i < doc_->AllSamples.size(); ++i) {
    auto n = std::make_unique<TNode>();
    // The number stored is the position in AllSamples, taken before sorting, so it can differ from
    // the node's row.
    n->Data = {TNodeType::nSample, SampleNodeText(*doc_->AllSamples[i]), static_cast<int>(i),
               doc_->AllSamples[i].get(), nullptr, nullptr};
    n->Parent = &root;
    root.Children.push_back(std::move(n));
  }
  // The stable sort keeps samples with equal texts in document order.
  if (alphaSort_)
    std::stable_sort(root.Children.begin(), root.Children.end(), [](auto& a, auto& b) {
      return CompareNodeTexts(a->Data.Name, b->Data.Name) < 0;
    });
  // Rows are numbered after sorting because IndexOf takes them from the node; an old number would
  // give an index that points to another place in the tree.
  for (size_t i = 0; i < root.Children.size(); ++i) root.Children[i]->Row = static_cast<int>(i);
}

void TDocTreeModel::BuildInstruments(TNode& root) {
  for (auto& id : doc_->AllInsts) {
    auto n = std::make_unique<TNode>();
    n->Data = {TNodeType::nInstrument, InstrumentNodeText(*id), -1, nullptr, id.get(), nullptr};
    n->Parent = &root;
    // Splits are not sorted, so a split's row is its number; IndexOfSplit relies on this.
    for (int s = 0; s < id->numSplits(); ++s) {
      auto c = std::make_unique<TNode>();
      c->Data = {TNodeType::nSplit, SplitNodeText(*id, s), s, id->SplitIGENs[s].Sample, id.get(), nullptr};
      c->Parent = n.get();
      c->Row = s;
      n->Children.push_back(std::move(c));
    }
    root.Children.push_back(std::move(n));
  }
  if (alphaSort_)
    std::stable_sort(root.Children.begin(), root.Children.end(), [](auto& a, auto& b) {
      return CompareNodeTexts(a->Data.Name, b->Data.Name) < 0;
    });
  for (size_t i = 0; i < root.Children.size(); ++i) root.Children[i]->Row = static_cast<int>(i);
}

void TDocTreeModel::BuildPresets(TNode& root) {
  for (auto& pd : doc_->AllPresets) {
    auto n = std::make_unique<TNode>();
    n->Data = {TNodeType::nPreset, PresetNodeText(*pd), -1, nullptr, nullptr, pd.get()};
    n->Parent = &root;
    for (int l = 0; l < pd->numLayers(); ++l) {
      // Layers without an instrument get no node, except layer 0. With layers 0, 1 and 2 where 1
      // has no instrument, rows 0 and 1 stand for layers 0 and 2.
      if (l > 0 && !pd->Layers[l].Instrument) continue;
      auto c = std::make_unique<TNode>();
      c->Data = {TNodeType::nLayer, LayerNodeText(*pd, l), l, nullptr, pd->Layers[l].Instrument, pd.get()};
      c->Parent = n.get();
      c->Row = static_cast<int>(n->Children.size());
      n->Children.push_back(std::move(c));
    }
    root.Children.push_back(std::move(n));
  }
  // Presets are sorted in either mode: by the whole text, or by what follows its first ten
  // characters. A text of ten characters or fewer then compares as empty.
  const bool byName = alphaSortPresets_;
  std::stable_sort(root.Children.begin(), root.Children.end(), [byName](auto& a, auto& b) {
    const std::string& x = a->Data.Name;
    const std::string& y = b->Data.Name;
    if (byName) return CompareNodeTexts(x.size() > 10 ? x.substr(10) : "", y.size() > 10 ? y.substr(10) : "") < 0;
    return CompareNodeTexts(x, y) < 0;
  });
  for (size_t i = 0; i < root.Children.size(); ++i) root.Children[i]->Row = static_cast<int>(i);
}

// The result points into the node and must not be kept across a Rebuild.
const TTreeData* TDocTreeModel::NodeData(const QModelIndex& index) const {
  if (!index.isValid()) return nullptr;
  return &static_cast<const TNode*>(index.internalPointer())->Data;
}

// Null gives the invalid index, which Qt takes for the top level; parent() depends on this for the
// three branches.
QModelIndex TDocTreeModel::IndexOf(const TNode* n) const {
  if (!n) return {};
  return createIndex(n->Row, 0, const_cast<TNode*>(n));
}

QModelIndex TDocTreeModel::RootIndex(TNodeType root) const {
  for (auto& r : roots_)
    if (r.Data.iType == root) return IndexOf(&r);
  return {};
}

// Compares addresses, not names, so samples with the same name are told apart.
QModelIndex TDocTreeModel::IndexOfSample(const RSampleData* sd) const {
  for (auto& n : roots_[0].Children)
    if (n->Data.SD == sd) return IndexOf(n.get());
  return {};
}

QModelIndex TDocTreeModel::IndexOfInstrument(const RInstData* id) const {
  for (auto& n : roots_[1].Children)
    if (n->Data.Inst == id) return IndexOf(n.get());
  return {};
}

QModelIndex TDocTreeModel::IndexOfSplit(const RInstData* id, int split) const {
  for (auto& n : roots_[1].Children)
    if (n->Data.Inst == id && split >= 0 && split < static_cast<int>(n->Children.size()))
      return IndexOf(n->Children[split].get());
  return {};
}

QModelIndex TDocTreeModel::IndexOfPreset(const RPresetData* pd) const {
  for (auto& n : roots_[2].Children)
    if (n->Data.Prst == pd) return IndexOf(n.get());
  return {};
}

// Searches by stored layer number, since skipped layers make rows and numbers differ.
QModelIndex TDocTreeModel::IndexOfLayer(const RPresetData* pd, int layer) const {
  for (auto& n : roots_[2].Children)
    if (n->Data.Prst == pd)
      for (auto& c : n->Children)
        if (c->Data.SLIndex == layer) return IndexOf(c.get());
  return {};
}

QModelIndex TDocTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (!parent.isValid()) return row < 3 ? IndexOf(&roots_[row]) : QModelIndex();
  auto* p = static_cast<TNode*>(parent.internalPointer());
  if (row >= static_cast<int>(p->Children.size())) return {};
  return IndexOf(p->Children[row].get());
}

QModelIndex TDocTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  auto* n = static_cast<TNode*>(child.internalPointer());
  return IndexOf(n->Parent);
}

// The three branches exist even without a document, matching the limit in index().
int TDocTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return 3;
  return static_cast<int>(static_cast<TNode*>(parent.internalPointer())->Children.size());
}

QVariant TDocTreeModel::data(const QModelIndex& index, int role) const {
  const TTreeData* d = NodeData(index);
  if (!d) return {};
  if (role == Qt::DisplayRole) return Text(d->Name);
  if (role == Qt::DecorationRole && doc_) {
    switch (d->iType) {
      // Use is worked out at each request, so a repaint shows the current state without a rebuild.
      case TNodeType::nSample: return SampleIsUsed(*doc_, d->SD) ? iconUsed_[0] : iconUnused_[0];
      case TNodeType::nInstrument: return InstrumentIsUsed(*doc_, d->Inst) ? iconUsed_[1] : iconUnused_[1];
      case TNodeType::nPreset: return iconUsed_[2];
      case TNodeType::nSplit: return iconZone_[0];
      case TNodeType::nLayer: return iconZone_[1];
      default: return {};
    }
  }
  return {};
}

Qt::ItemFlags TDocTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const TTreeData* d = NodeData(index);
  // Split 0 can be neither dragged nor dropped on; mimeData and canDropMimeData apply the same
  // rule.
  if (d->iType == TNodeType::nSplit && d->SLIndex > 0) f |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  return f;
}

namespace {
const char kSplitMime[] = "application/x-zanit-split";
}

QStringList TDocTreeModel::mimeTypes() const { return {kSplitMime}; }

QMimeData* TDocTreeModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.size() != 1) return nullptr;
  const TTreeData* d = NodeData(indexes.first());
  if (!d || d->iType != TNodeType::nSplit || d->SLIndex <= 0) return nullptr;
  // Split 2 of the instrument at position 3 is written as "3:2".
  auto* md = new QMimeData;
  // Within this process only: the instrument's position and the split.
  md->setData(kSplitMime, QByteArray::number(doc_ ? doc_->IndexOfInst(d->Inst) : -1) + ":" +
                              QByteArray::number(d->SLIndex));
  return md;
}

bool TDocTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                    const QModelIndex& parent) const {
  if (!doc_ || !data || !data->hasFormat(kSplitMime)) return false;
  const auto parts = data->data(kSplitMime).split(':');
  if (parts.size() != 2) return false;
  // The target is the item under the pointer. A drop between two splits arrives with the
  // instrument as parent and is refused.
  const TTreeData* target = NodeData(parent);
  if (!target || target->iType != TNodeType::nSplit || target->SLIndex <= 0) return false;
  // With "3:2", split 5 of instrument 3 accepts the drop; split 2 itself and any split of
  // instrument 4 refuse it.
  return doc_->IndexOfInst(target->Inst) == parts[0].toInt() && target->SLIndex != parts[1].toInt();
}

bool TDocTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                 const QModelIndex& parent) {
  // This check also guarantees the two parts read below.
  if (!canDropMimeData(data, action, row, column, parent)) return false;
  const TTreeData* target = NodeData(parent);
  const int from = data->data(kSplitMime).split(':')[1].toInt();
  // A directly connected receiver may rebuild the tree and free the target node, so nothing may
  // read it after this line.
  emit SplitDropped(target->Inst, from, target->SLIndex);
  return false;  // the window rebuilds the branch; nothing for the view to remove
}

}  // namespace zanit
