#pragma once
// The table behind the splits and layers grids: one row per parameter, one
// column per zone (the splits grid has the defaults column first). Cell
// texts come from GridText; typed values go through ZoneTools, so the
// grids, zanit-cli edit and the tests share every rule.
#include <QAbstractTableModel>
#include <QColor>
#include <QFontMetrics>
#include <QStyledItemDelegate>

class QTableView;

#include "ZoneTools.h"

namespace zanit {

class TZoneGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum class TKind { Splits, Layers };
  explicit TZoneGridModel(TKind kind, QObject* parent = nullptr);

  TKind Kind() const { return kind_; }
  // Shows `ID` (splits) or `PD` (layers); null shows an empty grid.
  void SetInstrument(RInstData* ID);
  void SetPreset(RPresetData* PD);
  RInstData* Instrument() const { return inst_; }
  RPresetData* Preset() const { return preset_; }
  // Re-reads every cell and header (after the zones changed elsewhere); the
  // view keeps its current cell unless the number of zones changed.
  void Refresh();

  // Zone shown in model column `col`, -1 for the defaults column.
  int ZoneOfColumn(int col) const;
  int ColumnOfZone(int zone) const;
  int ZoneCount() const;
  // Generator of row `row` (0-based: the first parameter row).
  int GenOfRow(int row) const;
  int RowOfGen(int gen) const;

  // The zone drawn in red.
  void SetSelectedZone(int zone);
  int SelectedZone() const { return selected_; }
  // The pixel width a header text may take before it breaks (column - 4).
  void SetHeaderWidth(int px);

  // The background of a parameter row (by row band).
  QColor RowColour(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Applies typed text as the grid does (see ApplySplitTexts); emits
  // valueApplied with the outcome.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 signals:
  void valueApplied(int zone, int gen, const zanit::TZoneEditResult& result);

 private:
  TKind kind_;
  RInstData* inst_ = nullptr;
  RPresetData* preset_ = nullptr;
  int selected_ = -1;
  int headerWidth_ = 120;
  int columns_ = 0;  // columns as last announced to the views
  // The texts as shown, read once per rebuild: painting asks for them often.
  void CacheTexts();
  QVector<QString> cells_;    // [row * columns + column]
  QVector<QString> headers_;  // broken into lines
};

// Paints the grids' cells plainly and quickly (row colour, red selected
// zone, right-aligned text, a frame around the current cell), and lets
// Shift+Left and Shift+Right leave a cell editor for the neighbouring column.
class TZoneGridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;
};

// A table view set up as the grids are: one cell selected at a time, edited
// by typing or a double click, fixed label column and row height, pixel
// scrolling, the grids' cell painter.
QTableView* NewZoneGrid(TZoneGridModel* model, const char* name, QWidget* parent);

// Column sizes of a grid in the widget's font: the label column fits the
// longest label, a zone column at least a full range "(100-127)".
int GridLabelWidth(const QFontMetrics& fm, const TZoneGridModel& m);
int GridMinColumnWidth(const QFontMetrics& fm);

// A header text broken into two lines the grids' way: at the last blank,
// "-" or "_" that fits when it lies beyond half the text, else after the
// last character that fits. `fits` measures a prefix.
template <class Fits>
QString BreakHeaderText(const QString& text, Fits&& fits) {
  if (fits(text)) return text;
  int n = 1;
  while (n < text.size() && fits(text.left(n + 1))) ++n;
  int cut = n;
  for (int i = n - 1; i > text.size() / 2; --i) {
    const QChar c = text[i];
    if (c == ' ' || c == '-' || c == '_') {
      cut = i + 1;
      break;
    }
  }
  return text.left(cut).trimmed() + '\n' + text.mid(cut).trimmed();
}

}  // namespace zanit

Q_DECLARE_METATYPE(zanit::TZoneEditResult)
