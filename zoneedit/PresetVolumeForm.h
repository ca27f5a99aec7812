#pragma once
// The preset volume panel of the Preset page: a pending volume offset in dB
// for all layers of the current preset, applied to their attenuation here
// or when the document is written.
#include <QWidget>

#include "Sf2Model.h"

class QLabel;
class QScrollBar;
class QToolButton;

namespace zanit {

class TfPresetVolume : public QWidget {
  Q_OBJECT

 public:
  explicit TfPresetVolume(QWidget* parent = nullptr);
  // The current preset (null: none); the panel shows its pending offset.
  void SetPreset(RPresetData* PD);
  // Scrolling to `p` dB (-96..96).
  void SetPosition(int p);
  void Reset() { SetPosition(0); }
  void Apply();
  // "Preset volume increase = %d dB (%s)".
  static QString StatusText(int p);
  QScrollBar* Bar() const { return bar_; }
  QLabel* ValueLabel() const { return value_; }

 signals:
  void statusText(const QString& text);
  // The offset was applied to the layers (the layers grid is rebuilt).
  void documentChanged();

 protected:
  void enterEvent(QEnterEvent* e) override;

 private:
  RPresetData* preset_ = nullptr;
  QScrollBar* bar_;
  QLabel* value_;
  bool updating_ = false;
};

}  // namespace zanit
