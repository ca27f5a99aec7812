/*
 * Serves the splits of an instrument or the layers of a preset as a table, with kind_ choosing
 * between the two throughout. CacheTexts renders the cell and header texts in advance, and data
 * and headerData hand them out, so the cache must be rebuilt after a change to the zones. columns_
 * is the column count last announced to the views and also the row stride of the cache; Refresh
 * compares it with the live count to choose between a reset and a repaint. An edit runs from the
 * delegate's editor to setData, then to ZoneTools, back through the cache and out as valueApplied.
 */
#include "ZoneGridModel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>
#include <QKeyEvent>
#include <QPainter>

#include "DocText.h"
#include "GridText.h"
#include "Sf2Generators.h"

namespace zanit {

namespace {

// RowColour picks by band index: seven limits select the first seven colours, and the eighth takes
// the rows after the last limit.
const QColor kBandColours[] = {
    {253, 255, 232}, {252, 255, 213}, {240, 223, 217}, {205, 254, 253},
    {255, 225, 198}, {255, 232, 253}, {234, 241, 255}, {228, 232, 227},
};
// The last row (1-based) of each band but the last.
const int kSplitBands[] = {4, 9, 11, 19, 29, 34, 37};
const int kLayerBands[] = {4, 8, 10, 18, 28, 33, 36};

QString Trimmed(const std::string& s) { return FromDoc(s).trimmed(); }

}  // namespace

TZoneGridModel::TZoneGridModel(TKind kind, QObject* parent) : QAbstractTableModel(parent), kind_(kind) {
  // Registering the type lets valueApplied carry its result through a queued connection.
  qRegisterMetaType<TZoneEditResult>();
}

// The new pointer, the column count and the texts all change between begin and end of the reset,
// so no view sees a new count with old texts. The instrument is borrowed: call this again, with
// null if need be, before it is deleted.
void TZoneGridModel::SetInstrument(RInstData* ID) {
  beginResetModel();
  inst_ = ID;
  columns_ = columnCount();
  CacheTexts();
  endResetModel();
}

void TZoneGridModel::SetPreset(RPresetData* PD) {
  beginResetModel();
  preset_ = PD;
  columns_ = columnCount();
  CacheTexts();
  endResetModel();
}

// No signal is sent from here, so the new line breaks appear when the view next paints its header.
void TZoneGridModel::SetHeaderWidth(int px) {
  if (px == headerWidth_) return;
  headerWidth_ = px;
  CacheTexts();
}

// The cells are stored row by row with the live column count, while data() reads them with
// columns_. The two must agree, which is why the callers that see a changed count set columns_
// first.
void TZoneGridModel::CacheTexts() {
  const int cols = columnCount(), rows = rowCount();
  cells_.resize(rows * cols);
  headers_.resize(cols);
  const QFontMetrics fm(QApplication::font());
  for (int c = 0; c < cols; ++c) {
    const int zone = ZoneOfColumn(c);
    QString text;
    // Testing for the defaults column first also guards the pointers below: with a null instrument
    // it is the only column, and with a null preset there are no columns at all.
    if (zone < 0)
      text = "Default";
    else if (kind_ == TKind::Splits)
      text = FromDoc(SplitHeader(*inst_, zone));
    else
      text = FromDoc(LayerHeader(*preset_, zone));
    // With room for nine characters, "Strings_C4" breaks after the underscore at position 7, which
    // lies beyond half of its ten characters, giving "Strings_" and "C4".
    QString h = BreakHeaderText(text, [&](const QString& s) { return fm.horizontalAdvance(s) <= headerWidth_; });
    // Two lines at most: a second line that is still too long is cut short.
    const int nl = static_cast<int>(h.indexOf('\n'));
    if (nl >= 0) h = h.left(nl + 1) + fm.elidedText(h.mid(nl + 1), Qt::ElideRight, headerWidth_);
    headers_[c] = h;
    for (int r = 0; r < rows; ++r) {
      const int gen = GenOfRow(r);
      std::string t = zone < 0                    ? DefaultCellText(gen)
                      : kind_ == TKind::Splits    ? SplitCellText(*inst_, zone, gen)
                                                  : LayerCellText(*preset_, zone, gen);
      cells_[r * cols + c] = FromDoc(t).trimmed();
    }
  }
}

// A changed number of zones makes the views' indexes stale, so it needs a full reset, which also
// drops the current cell. With the same number, announcing changed data is enough and the cursor
// stays.
void TZoneGridModel::Refresh() {
  if (columnCount() != columns_) {
    beginResetModel();
    columns_ = columnCount();
    CacheTexts();
    endResetModel();
    return;
  }
  CacheTexts();
  // A layers grid can have no columns, and there would be no last cell to name in the signals. The
  // splits grid has at least its defaults column.
  if (columns_ == 0) return;
  emit dataChanged(index(0, 0), index(rowCount() - 1, columns_ - 1));
  emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

int TZoneGridModel::ZoneCount() const {
  if (kind_ == TKind::Splits) return inst_ ? inst_->numSplits() : 0;
  return preset_ ? preset_->numLayers() : 0;
}

// In the splits grid column 0 gives -1 and column 1 gives split 0; in the layers grid column and
// layer numbers are the same.
int TZoneGridModel::ZoneOfColumn(int col) const { return kind_ == TKind::Splits ? col - 1 : col; }
int TZoneGridModel::ColumnOfZone(int zone) const { return kind_ == TKind::Splits ? zone + 1 : zone; }

int TZoneGridModel::GenOfRow(int row) const {
  if (row < 0) return -1;
  if (kind_ == TKind::Splits) return row < kNumSplitRows ? kSplitRowGens[row] : -1;
  return row < kNumLayerRows ? kLayerRowGens[row] : -1;
}

int TZoneGridModel::RowOfGen(int gen) const {
  // The row lookups count from 1 and the model's rows from 0.
  return (kind_ == TKind::Splits ? SplitRowOf(gen) : LayerRowOf(gen)) - 1;
}

// The whole grid is announced because two columns change, the one losing the red and the one
// gaining it. The role hint tells views that only the text colour differs.
void TZoneGridModel::SetSelectedZone(int zone) {
  if (zone == selected_) return;
  selected_ = zone;
  if (columnCount() > 0) {
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::ForegroundRole});
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
  }
}

// The limits are 1-based, hence the added one. Row 8 counts as 9: in the splits grid that meets
// the limit 9 and gives band 1, in the layers grid it passes 8 and gives band 2.
QColor TZoneGridModel::RowColour(int row) const {
  const int* bands = kind_ == TKind::Splits ? kSplitBands : kLayerBands;
  for (int b = 0; b < 7; ++b)
    if (row + 1 <= bands[b]) return kBandColours[b];
  return kBandColours[7];
}

int TZoneGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return kind_ == TKind::Splits ? kNumSplitRows : kNumLayerRows;
}

int TZoneGridModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return kind_ == TKind::Splits ? 1 + ZoneCount() : ZoneCount();
}

QVariant TZoneGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int gen = GenOfRow(index.row());
  const int zone = ZoneOfColumn(index.column());
  switch (role) {
    case Qt::DisplayRole: {
      const int at = index.row() * columns_ + index.column();
      // An index beyond the cache gives an empty text instead of an access out of range.
      return at < cells_.size() ? cells_[at] : QString();
    }
    case Qt::EditRole:
      // A split cell opens on its text; a layer cell opens empty.
      if (kind_ == TKind::Layers || zone < 0 || !inst_) return QString();
      // The parentheses belong to the display only: a cell showing (100-127) opens as 100-127.
      // setData compares against this same text to recognise an unchanged edit.
      return Trimmed(SplitCellText(*inst_, zone, gen)).remove('(').remove(')');
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
      return RowColour(index.row());
    case Qt::ForegroundRole:
      // Without the test for zone >= 0 the defaults column, whose zone is -1, would turn red
      // whenever no zone is selected.
      return zone >= 0 && zone == selected_ ? QColor(Qt::red) : QColor(Qt::black);
    case Qt::StatusTipRole:
    case Qt::ToolTipRole:
      return QString::fromLatin1(GenStatusText(gen));
    default:
      return {};
  }
}

QVariant TZoneGridModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o == Qt::Vertical) {
    const int gen = GenOfRow(section);
    switch (role) {
      case Qt::DisplayRole:
        if (gen < 0) return {};
        return kind_ == TKind::Splits ? QString::fromLatin1(GenTable[gen].Label)
                                      : QString::fromStdString(LayerLabel(gen));
      case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
      case Qt::BackgroundRole:
        return RowColour(section);
      case Qt::StatusTipRole:
      case Qt::ToolTipRole:
        return QString::fromLatin1(GenStatusText(gen));
      default:
        return {};
    }
  }
  const int zone = ZoneOfColumn(section);
  switch (role) {
    case Qt::DisplayRole:
      return section < headers_.size() ? headers_[section] : QString();
    case Qt::ForegroundRole:
      // An empty value leaves the header its own colour from the style.
      return zone >= 0 && zone == selected_ ? QColor(Qt::red) : QVariant();
    default:
      return {};
  }
}

Qt::ItemFlags TZoneGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (ZoneOfColumn(index.column()) >= 0) f |= Qt::ItemIsEditable;
  return f;
}

bool TZoneGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  const int zone = ZoneOfColumn(index.column());
  const int gen = GenOfRow(index.row());
  if (zone < 0 || gen < 0) return false;
  // A split cell's editor opens on the value's text, which may show the
  // amount only rounded: closing it unchanged writes nothing.
  if (kind_ == TKind::Splits && value.toString().trimmed() == data(index, Qt::EditRole).toString()) {
    // The signal still goes out, with an empty result, so listeners hear of every edit of a split
    // cell that ends here.
    emit valueApplied(zone, gen, TZoneEditResult{});
    return false;
  }
  const std::vector<TGenTextEdit> edits{{gen, ToDoc(value.toString())}};
  const TZoneEditResult r = kind_ == TKind::Splits ? ApplySplitTexts(inst_, zone, edits)
                                                   : ApplyLayerTexts(preset_, zone, edits);
  // The full row is announced, so a change the edit made to the same parameter in other zones is
  // repainted too.
  if (r.Changed()) {
    CacheTexts();
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
  }
  // This comes after the cache is current, so a slot that reads the model sees the new texts. It
  // is sent for edits that changed nothing as well; the result tells them apart.
  emit valueApplied(zone, gen, r);
  return r.Changed();
}

// The parent owns the grid and the grid owns its delegate, but setModel takes no ownership: the
// model must be kept alive by its creator.
QTableView* NewZoneGrid(TZoneGridModel* model, const char* name, QWidget* parent) {
  auto* grid = new QTableView(parent);
  grid->setObjectName(name);
  grid->setModel(model);
  grid->setItemDelegate(new TZoneGridDelegate(grid));
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                        QAbstractItemView::EditKeyPressed);
  // Without tracking, mouse moves arrive only while a button is down, and the status tips would
  // not follow the pointer.
  grid->setMouseTracking(true);
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  // The width is measured once, which is enough because the row labels depend on the model's kind
  // and not on the zones shown.
  grid->verticalHeader()->setFixedWidth(GridLabelWidth(grid->fontMetrics(), *model));
  grid->verticalHeader()->setDefaultSectionSize(18);
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  return grid;
}

int GridLabelWidth(const QFontMetrics& fm, const TZoneGridModel& m) {
  int w = 120;
  for (int r = 0; r < m.rowCount(); ++r)
    w = std::max(w, fm.horizontalAdvance(m.headerData(r, Qt::Vertical, Qt::DisplayRole).toString()) + 10);
  return w;
}

// A sample text 50 pixels wide gives 58; one of 30 would give 38 and is raised to 45.
int GridMinColumnWidth(const QFontMetrics& fm) { return std::max(45, fm.horizontalAdvance("(100-127)") + 8); }

void TZoneGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const bool current = option.state & QStyle::State_HasFocus;
  const bool selected = option.state & QStyle::State_Selected;
  p->fillRect(option.rect, selected ? option.palette.highlight().color() : index.data(Qt::BackgroundRole).value<QColor>());
  QColor fg = index.data(Qt::ForegroundRole).value<QColor>();
  // The selected zone keeps its red text even in the highlighted cell; other text switches to the
  // highlight's own colour to stay readable.
  if (selected && fg != Qt::red) fg = option.palette.highlightedText().color();
  p->setPen(fg);
  p->drawText(option.rect.adjusted(2, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, index.data().toString());
  if (current) {
    p->setPen(QPen(Qt::darkGreen, 1));
    // A one-pixel outline is drawn one pixel past the rectangle's width and height, so it is
    // shrunk to stay inside the cell.
    p->drawRect(option.rect.adjusted(0, 0, -1, -1));
  }
}

// The view installs the delegate as event filter on each editor, so obj is the open editor. Left
// to itself, a line edit would use Shift with an arrow to extend its text selection.
bool TZoneGridDelegate::eventFilter(QObject* obj, QEvent* ev) {
  if (ev->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(ev);
    if ((k->modifiers() & Qt::ShiftModifier) && (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right)) {
      auto* editor = qobject_cast<QWidget*>(obj);
      // The text must be committed before closeEditor, which ends the editor and moves on with the
      // hint. Returning true keeps the key from reaching the editor as well.
      emit commitData(editor);
      emit closeEditor(editor, k->key() == Qt::Key_Left ? EditPreviousItem : EditNextItem);
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(obj, ev);
}

}  // namespace zanit
