/*
 * Builds a modal dialog offering sixteen modulator transfer curves in a grid, four curve types
 * down and four direction and polarity pairs across. A click on a picture or on the radio button
 * under it ends in Choose(), which writes T, D and P at once, so the caller finds the choice there
 * after exec() however the dialog was closed. DrawCurvePicture() plots from ModCurveValue() and
 * uses no state of the dialog.
 */
#include "ModulCurvesForm.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

#include "ModulatorText.h"

namespace zanit {

namespace {

// Columns: positive unipolar, negative unipolar, positive bipolar, negative
// bipolar.
constexpr int kDir[4] = {0, 1, 0, 1};
// The column is direction + 2 * polarity, so direction 1 with polarity 1 is column 3. exec()
// relies on that sum to get back from D and P to a column.
constexpr int kPol[4] = {0, 0, 1, 1};

class TCurvePicture : public QWidget {
 public:
  TCurvePicture(int type, int column, std::function<void()> onClick, QWidget* parent)
      : QWidget(parent), type_(type), column_(column), onClick_(std::move(onClick)) {
    setFixedSize(100, 80);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    DrawCurvePicture(p, width(), height(), type_, kDir[column_], kPol[column_]);
  }
  void mousePressEvent(QMouseEvent*) override { onClick_(); }

 private:
  int type_, column_;
  std::function<void()> onClick_;
};

}  // namespace

void DrawCurvePicture(QPainter& p, int w, int h, int type, int direction, int polarity) {
  p.fillRect(0, 0, w, h, Qt::white);
  p.setPen(Qt::black);
  p.drawRect(0, 0, w - 1, h - 1);
  p.setPen(Qt::gray);
  if (polarity) {
    p.drawLine(w / 2, h - 10, w / 2, 10);
    p.drawLine(10, h / 2, w - 10, h / 2);
  } else {
    p.drawLine(10, h - 10, 10, 10);
    p.drawLine(10, h - 10, w - 10, h - 10);
  }
  p.setPen(QPen(Qt::blue, 2));
  // Maps a curve point into the frame with a margin of 10 pixels and y growing upwards: at 100 by
  // 80, (0, 0) lands on (10, 70) and (1, 1) on (90, 10).
  auto at = [&](double x) {
    const double y = ModCurveValue(type, direction, polarity, x);
    return QPoint(10 + static_cast<int>(std::nearbyint(x * (w - 20))), h - 10 - static_cast<int>(std::nearbyint(y * (h - 20))));
  };
  const int first = (type == 1 && polarity) ? 0 : 1;
  QPoint last = at(first / 127.0);
  for (int i = first + 1; i <= 127; ++i) {
    const QPoint q = at(i / 127.0);
    p.drawLine(last, q);
    last = q;
  }
}

TfrmModulCurves::TfrmModulCurves(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Modulator curve types (Response vs Controller value)");
  auto* g = new QGridLayout;
  const char* columns[4] = {"Positive Unipolar", "Negative Unipolar", "Positive Bipolar", "Negative Bipolar"};
  const char* rows[4] = {"Linear curves:", "\"Concave\" curves:", "\"Convex\" curves:", "Switch curves:"};
  for (int c = 0; c < 4; ++c) g->addWidget(new QLabel(columns[c], this), 0, c + 1, Qt::AlignCenter);
  for (int t = 0; t < 4; ++t) {
    g->addWidget(new QLabel(rows[t], this), 1 + 2 * t, 0);
    for (int c = 0; c < 4; ++c) {
      auto* pic = new TCurvePicture(t, c, [this, t, c] { Choose(t, c); }, this);
      auto* radio = new QRadioButton(this);
      // The index must stay the one Radio() computes. All the buttons have the dialog as parent,
      // so Qt keeps one checked across the whole grid, not one per row.
      radios_[static_cast<size_t>(t * 4 + c)] = radio;
      connect(radio, &QRadioButton::clicked, this, [this, t, c] { Choose(t, c); });
      g->addWidget(pic, 1 + 2 * t, c + 1);
      g->addWidget(radio, 2 + 2 * t, c + 1, Qt::AlignCenter);
    }
  }
  auto* close = new QPushButton("Close", this);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* v = new QVBoxLayout(this);
  v->addLayout(g);
  v->addWidget(close, 0, Qt::AlignRight);
}

void TfrmModulCurves::Choose(int type, int column) {
  T = type;
  D = kDir[column];
  P = kPol[column];
  // setChecked() does not emit clicked, so marking the button after a picture click does not come
  // back into Choose().
  Radio(type, column)->setChecked(true);
}

int TfrmModulCurves::exec() {
  if (T >= 0 && T <= 3) Radio(T, (D & 1) + 2 * (P & 1))->setChecked(true);
  return QDialog::exec();
}

}  // namespace zanit
