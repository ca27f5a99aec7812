#pragma once
// The reverb dialog "Reveeerb": amount, width and size of the reverberator
// and the switch that puts it in the output. The sliders act at once on the
// sound and are not stored; the switch is stored as "Use Reveeerb".
#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QSlider;

namespace zanit {

// Slider positions: amount and width in percent (0..100), size 0..5.
struct TReverbParams {
  int Amount = 50;
  int Width = 80;
  int Size = 3;
  bool operator==(const TReverbParams&) const = default;
};

class TReverbForm : public QDialog {
  Q_OBJECT
 public:
  explicit TReverbForm(QWidget* parent = nullptr);

  // The reverberator's present values, asked for each time the dialog is
  // shown; nullopt (or unset) while there is none: the sliders then keep
  // their positions.
  std::function<std::optional<TReverbParams>()> Current;
  // A slider moved: the new values for the reverberator (GUI thread).
  std::function<void(const TReverbParams&)> OnChanged;
  // "Use Reveeerb" clicked: whether the output goes through the reverb.
  std::function<void(bool on)> OnUseChanged;

  TReverbParams Params() const;
  bool UseReverb() const;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void SliderMoved();

  QSlider* amount_ = nullptr;
  QSlider* width_ = nullptr;
  QSlider* size_ = nullptr;
  QLabel* amountText_ = nullptr;
  QLabel* widthText_ = nullptr;
  QCheckBox* use_ = nullptr;
  bool loading_ = false;
};

// "Use Reveeerb" as stored (true when never set).
bool ReadUseReverb();

}  // namespace zanit
