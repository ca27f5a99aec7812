#pragma once
// The curve chooser: the 16 modulator transfer curves as pictures drawn
// from their formulas, one radio button under each.
#include <QDialog>
#include <array>

class QRadioButton;

namespace zanit {

class TfrmModulCurves : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmModulCurves(QWidget* parent = nullptr);
  // The choice: type (0 linear, 1 concave, 2 convex, 3 switch), direction
  // (1 negative), polarity (1 bipolar). Set before exec(); read after.
  int T = 0, D = 0, P = 0;
  int exec() override;
  QRadioButton* Radio(int type, int column) const { return radios_[static_cast<size_t>(type * 4 + column)]; }

 private:
  void Choose(int type, int column);
  std::array<QRadioButton*, 16> radios_{};
};

// Draws one curve picture (w × h) the chooser's way.
void DrawCurvePicture(class QPainter& p, int w, int h, int type, int direction, int polarity);

}  // namespace zanit
